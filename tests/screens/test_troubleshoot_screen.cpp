#include <QComboBox>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include "screens/troubleshoot_screen.h"
#include "services/runtime/activity_log.h"
#include "support/ui/screen_fixture.h"
#include "ui/zk_toast.h"

namespace {
struct Page
{
    Page(const QStringList& companies, std::function<bool(const QString&)> isSyncing = {})
    {
        TroubleshootScreen::Actions actions;
        actions.isSyncing = std::move(isSyncing);
        actions.lookAgain = []() -> QCoro::Task<void> { co_return; };
        actions.fullResync = [this](const QString& name) { resynced << name; };
        fixture.host.replaceAll(
            [companies, actions] { return new TroubleshootScreen("Shop PC", companies, actions); });
    }
    ScreenFixture fixture;
    QStringList resynced;
};
} // namespace

class TestTroubleshootScreen : public QObject
{
    Q_OBJECT

private slots:
    void noActiveCompanyOffersNoCopy()
    {
        Page page({});
        QVERIFY(page.fixture.find(QStringLiteral("noCompanyText")));
        QVERIFY(!page.fixture.find(QStringLiteral("copyAgainButton")));
    }

    void copyAgainOnASyncingCompanyOnlySaysSo()
    {
        Page page({QStringLiteral("Kapoor & Sons"), QStringLiteral("Iyer Traders")},
                  [](const QString& name) { return name == QLatin1String("Iyer Traders"); });
        QSignalSpy toasts(ZkToast::of(page.fixture.host.window()), &ZkToast::shown);
        page.fixture.find<QComboBox>(QStringLiteral("companyChoice"))->setCurrentIndex(1);
        page.fixture.find<QAbstractButton>(QStringLiteral("copyAgainButton"))->click();
        QTRY_COMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(),
                 QStringLiteral("Iyer Traders is syncing right now — try again when it finishes."));
        QVERIFY(page.fixture.dialogs.asked.isEmpty());
        QVERIFY(page.resynced.isEmpty());

        // The other one asks first, then starts.
        page.fixture.dialogs.confirm = true;
        page.fixture.find<QComboBox>(QStringLiteral("companyChoice"))->setCurrentIndex(0);
        page.fixture.find<QAbstractButton>(QStringLiteral("copyAgainButton"))->click();
        QTRY_COMPARE(page.resynced, QStringList{"Kapoor & Sons"});
        QCOMPARE(page.fixture.dialogs.asked.first().title, QStringLiteral("Copy this company again?"));
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("Started — watch its progress on Home."));
    }

    void amberLinesFollowTheCaseSensitiveRule_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("amber");
        QTest::newRow("Error") << "Sync Error in ledgers" << true;
        QTest::newRow("error") << "network error" << true;
        QTest::newRow("FAIL") << "[FAIL] upload" << true;
        QTest::newRow("FAILED") << "FAILED to claim" << true;
        QTest::newRow("failed") << "sync failed" << true;
        QTest::newRow("Failed") << "Failed to connect" << true;
        QTest::newRow("ERROR only") << "ERROR in capitals" << false;
        QTest::newRow("plain") << "Smart sync for Kapoor & Sons..." << false;
    }

    void amberLinesFollowTheCaseSensitiveRule()
    {
        QFETCH(QString, line);
        QFETCH(bool, amber);
        QCOMPARE(TroubleshootScreen::isWarningLine(line), amber);
    }

    void logFollowsNewLines()
    {
        Page page({});
        auto* log = page.fixture.find<QListWidget>(QStringLiteral("activityLog"));
        const int before = log->count();
        ActivityLog::instance().add(QStringLiteral("A new line for the log"));
        QVERIFY(log->count() >= qMax(before, 1));
        QVERIFY(log->item(0)->text().endsWith(QStringLiteral("  A new line for the log")));
    }
};

QTEST_MAIN(TestTroubleshootScreen)
#include "test_troubleshoot_screen.moc"
