#include <QTest>

#include "app/corvane_app.h"
#include "app/session_hooks.h"
#include "app/tray_icon.h"
#include "screens/home_screen.h"
#include "screens/login_screen.h"
#include "support/ui/screen_fixture.h"
#include "ui/desktop_notifier.h"
#include "ui/zk_toast.h"

// The window around the screens: its tray icon following the home screen,
// and the notes it gives where there is no tray (the offscreen platform).
class TestCorvaneApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { BridgeHomeScreen::timing.scale = 0.05; }

    void trayFollowsTheHomeScreenAndForgetsItAtSignOut()
    {
        ScreenFixture fixture;
        CorvaneApp window(
            [] { return new BridgeHomeScreen(QStringLiteral("br-1"), QStringLiteral("Shop PC"), false); });
        window.show();
        TrayIcon* tray = window.tray();
        QCOMPARE(tray->status().kind, TrayStatus::Kind::plain);
        QCOMPARE(tray->status().toolTip, QStringLiteral("Zentrik Bridge — Starting up…"));
        // Neither TallyPrime nor the cloud answers here.
        QTRY_COMPARE_WITH_TIMEOUT(tray->status().toolTip,
                                  QStringLiteral("Zentrik Bridge — TallyPrime is closed"), 15000);
        QCOMPARE(tray->status().kind, TrayStatus::Kind::attention);

        window.host()->replaceAll([] { return new LoginScreen; });
        QCOMPARE(tray->status(), TrayStatus());
        QVERIFY(!window.home());
    }

    void withoutATrayTheNotesGoToTheWindow()
    {
        ScreenFixture fixture;
        CorvaneApp window([] { return new LoginScreen; });
        window.show();
        QCOMPARE(&DesktopNotifier::instance(), static_cast<DesktopNotifier*>(window.tray()));
        SessionHooks::install();
        ApiService::onSessionSuperseded();
        QCOMPARE(ZkToast::of(&window)->text(), QString::fromUtf8(SessionHooks::supersededText));
        DesktopNotifier::instance().notify(QStringLiteral("Title"), QStringLiteral("The text alone."));
        QCOMPARE(ZkToast::of(&window)->text(), QStringLiteral("The text alone."));
    }
};

QTEST_MAIN(TestCorvaneApp)
#include "test_corvane_app.moc"
