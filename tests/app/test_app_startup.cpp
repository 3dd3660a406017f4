/*
 * Tests startup and window behaviour. It checks which first screen the stored token and PC name
 * choose, and that a restored session sets the bridge id and logs it. It also checks that an
 * unreadable preference store falls back to sign-in, and that session hooks do nothing without a
 * window but leave one login page and two toasts with one. Further cases cover the error panel for
 * a page that throws while built, the stop question on close, and the window's size.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "app/app_startup.h"
#include "app/corvane_app.h"
#include "app/session_hooks.h"
#include "screens/company_setup_screen.h"
#include "screens/home_screen.h"
#include "screens/login_screen.h"
#include "services/cloud/api_service.h"
#include "services/shell/file_logger.h"
#include "services/shell/preferences.h"
#include "support/core/await_task.h"
#include "support/services/api_service_test_access.h"
#include "support/ui/screen_fixture.h"
#include "ui/zk_toast.h"

namespace {
AppStartup::FirstScreen chooseFirst()
{
    // If the task yields no value, the fallback is companySetup with placeholder fields, so the
    // comparisons fail rather than reading an empty value.
    auto outcome = awaitTask(AppStartup::chooseFirstScreen(), 10000);
    return outcome.value.value_or(AppStartup::FirstScreen{AppStartup::Screen::companySetup, "not", "run"});
}

QString logText()
{
    QFile file(FileLogger::instance()->logFilePath());
    // An unreadable log reads as empty text, which makes the contains checks fail.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The log file of the program, opened in the test's private home.
struct OpenLog
{
    // The logger is started for each test and reset when the test ends.
    OpenLog() { QVERIFY(awaitTask(FileLogger::init(), 10000).ok()); }
    ~OpenLog() { FileLogger::resetForTesting(); }
};
} // namespace

class TestAppStartup : public QObject
{
    Q_OBJECT

private slots:
    // A token with a PC name leads home, and a token alone leads to company setup. Without a token
    // the result is sign-in even when a PC name is stored.
    void firstScreenFollowsWhatWasStored_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("pcName");
        QTest::addColumn<int>("screen");
        QTest::newRow("token and PC name") << "tok"
                                           << "Shop PC" << int(AppStartup::Screen::home);
        QTest::newRow("token alone") << "tok"
                                     << "" << int(AppStartup::Screen::companySetup);
        QTest::newRow("no token") << ""
                                  << "Shop PC" << int(AppStartup::Screen::signIn);
    }

    void firstScreenFollowsWhatWasStored()
    {
        QFETCH(QString, token);
        QFETCH(QString, pcName);
        QFETCH(int, screen);
        ScreenFixture fixture;
        OpenLog log;
        // The account id is set in every row so the restore log line can name acc-5.
        Preferences::instance().set(QStringLiteral("account_id"), QStringLiteral("acc-5"));
        if (!pcName.isEmpty())
            Preferences::instance().set(QStringLiteral("pc_name"), pcName);
        if (!token.isEmpty())
            ApiServiceTestAccess::holdToken(token);

        const AppStartup::FirstScreen first = chooseFirst();
        QCOMPARE(int(first.screen), screen);
        // On sign-in, no bridge id may be set and no restore line may be logged.
        if (first.screen == AppStartup::Screen::signIn) {
            QVERIFY(!ApiService::bridgeId);
            QVERIFY(!logText().contains(QStringLiteral("OTP session restored")));
            return;
        }
        QVERIFY(!first.bridgeId.isEmpty());
        QCOMPARE(ApiService::bridgeId, std::optional<QString>(first.bridgeId));
        QVERIFY(logText().contains(
            QStringLiteral("OTP session restored: bridge_id %1 (account acc-5)").arg(first.bridgeId)));

        // Building the chosen screen checks factoryOf. Home must get the stored PC name and not be
        // a first run.
        fixture.host.replaceAll(AppStartup::factoryOf(first));
        if (first.screen == AppStartup::Screen::home) {
            auto* home = fixture.page<BridgeHomeScreen>();
            QVERIFY(home);
            QCOMPARE(home->pcName(), pcName);
            QVERIFY(!home->firstRun());
        } else {
            QVERIFY(fixture.page<CompanySetupScreen>());
        }
    }

    void restoreFailureLeadsToSignIn()
    {
        ScreenFixture fixture;
        OpenLog log;
        ApiServiceTestAccess::holdToken(QStringLiteral("tok"));
        // A store that cannot be read: its file is a folder.
        Preferences::resetForTesting();
        QDir(fixture.env().path()).mkpath(QStringLiteral("broken/preferences.ini"));
        // The environment variable points the store at the "broken" folder, where preferences.ini
        // is a directory.
        fixture.env().set("ZENTRIK_PREFS_DIR", (fixture.env().path() + QStringLiteral("/broken")).toUtf8());
        const AppStartup::FirstScreen first = chooseFirst();
        QCOMPARE(int(first.screen), int(AppStartup::Screen::signIn));
        QVERIFY2(logText().contains(
                     QStringLiteral("OTP session restore failed: Exception: Preference store cannot "
                                    "be read")),
                 qPrintable(logText()));
        // The failure line also has to say that login is shown next.
        QVERIFY(logText().contains(QStringLiteral(" — showing login")));
    }

    void sessionHookBeforeTheWindowDoesNothing()
    {
        // With no window and so no root PageHost, an expired-session hook must leave things as
        // they are.
        ScreenFixture::resetProcessState();
        QVERIFY(!PageHost::root());
        SessionHooks::install();
        ApiService::onSessionExpired();
        QVERIFY(!PageHost::root());
    }

    void sessionHookTwiceLeavesOneSignInPage()
    {
        ScreenFixture::resetProcessState();
        CorvaneApp window([] { return new CompanySetupScreen; });
        window.show();
        window.host()->push([] { return new QWidget; });
        SessionHooks::install();
        // The spy records every text the window's toast shows.
        QSignalSpy toasts(ZkToast::of(&window), &ZkToast::shown);

        ApiService::onSessionSuperseded();
        ApiService::onSessionExpired();
        // Two session events in a row replace the stack with a single LoginScreen and show one
        // toast each, in order.
        QCOMPARE(window.host()->count(), 1);
        QVERIFY(qobject_cast<LoginScreen*>(window.host()->top()));
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts.at(0).at(0).toString(),
                 QStringLiteral("Signed out — this account signed in on another PC."));
        QCOMPARE(toasts.at(1).at(0).toString(), QStringLiteral("Session expired — please sign in again."));
        QVERIFY(ZkToast::of(&window)->isVisible());
        ScreenFixture::resetProcessState();
    }

    void pageThatThrowsWhileBuiltShowsTheErrorPanel()
    {
        PageHost host;
        // A page factory that throws is replaced by the error panel, whose text carries the
        // exception's message.
        host.replaceAll([]() -> QWidget* { throw std::runtime_error("layout broke"); });
        QCOMPARE(host.top()->objectName(), QStringLiteral("pageErrorPanel"));
        const auto* text = host.top()->findChild<QLabel*>(QStringLiteral("pageErrorText"));
        QCOMPARE(text->text(),
                 QStringLiteral("Something on this screen failed to show. Please send the log file "
                                "(Troubleshoot › Open log file) to Zentrik support.\n\nException: "
                                "layout broke"));
    }

    void closingTheRunningBridgeWithoutATrayAsksFirst()
    {
        ScreenFixture fixture;
        CorvaneApp window(
            [] { return new BridgeHomeScreen(QStringLiteral("br-1"), QStringLiteral("PC"), false); });
        window.show();
        // The stubbed dialog answers no, so the close is refused and the window stays open.
        fixture.dialogs.confirm = false;
        window.close();
        QTRY_COMPARE(fixture.dialogs.asked.size(), 1);
        QCOMPARE(fixture.dialogs.asked.first().title, QStringLiteral("Stop the Bridge?"));
        QVERIFY(window.isVisible());
        // Before a session runs, closing just closes.
        CorvaneApp setup([] { return new QWidget; });
        setup.show();
        QVERIFY(setup.close());
        QVERIFY(!setup.isVisible());
    }

    void windowOpensAtTheProgramSize()
    {
        ScreenFixture::resetProcessState();
        CorvaneApp window([] { return new QWidget; });
        QCOMPARE(window.windowTitle(), QStringLiteral("Zentrik Bridge"));
        // The window opens at 920×620 with a minimum of 760×520, and its host becomes the PageHost
        // root.
        QCOMPARE(window.size(), QSize(920, 620));
        QCOMPARE(window.minimumSize(), QSize(760, 520));
        QCOMPARE(PageHost::root(), window.host());
    }
};

QTEST_MAIN(TestAppStartup)
#include "test_app_startup.moc"
