/*
 * Runs BridgeHomeScreen against tally-sim and a CloudFixture, with screen timings scaled down, and
 * checks its status card, first-run syncing, desktop notes on repeated failures, and turning a
 * company on while the relay is down. Outcomes are read from activity log lines, the bridge
 * manager's sync status and the cloud's request log. LogRecorder and NoteRecorder hook into the
 * activity log and the desktop notifier only for their own lifetime, so each is created before the
 * screen whose output it records.
 */
#include <QTest>

#include "screens/home_screen.h"
#include "screens/status_card.h"
#include "services/cloud/api_service.h"
#include "services/runtime/activity_log.h"
#include "services/runtime/bridge_manager.h"
#include "services/shell/sync_selection.h"
#include "support/core/await_task.h"
#include "support/core/sim_process.h"
#include "support/services/api_service_test_access.h"
#include "support/services/cloud_fixture.h"
#include "support/services/fake_http_peer.h"
#include "support/ui/screen_fixture.h"
#include "ui/desktop_notifier.h"
#include "ui/zk_button.h"

namespace {
// Every activity line added while it lives (the log itself keeps only the
// newest 200, which a slow full sync scrolls past).
struct LogRecorder
{
    LogRecorder()
    {
        // Keeps the first line of every update, so lines stay countable after the log has dropped
        // them.
        connection = QObject::connect(&ActivityLog::instance(), &ActivityLog::linesChanged,
                                      [this](const QStringList& lines) {
                                          if (!lines.isEmpty())
                                              seen << lines.first();
                                      });
    }
    // Disconnects so the lambda, which captures this, is not called after the recorder is gone.
    ~LogRecorder() { QObject::disconnect(connection); }
    int holding(const QString& text) const
    {
        int count = 0;
        for (const QString& line : seen)
            count += line.contains(text) ? 1 : 0;
        return count;
    }
    QStringList seen;
    QMetaObject::Connection connection;
};

// Counts only the lines the log still holds, unlike LogRecorder.
int linesHolding(const QString& text)
{
    int count = 0;
    for (const QString& line : ActivityLog::instance().lines())
        count += line.contains(text) ? 1 : 0;
    return count;
}

// Copies the manager's open companies into a QStringList, so tests can use size() and first().
QStringList openCompanies(BridgeHomeScreen* home)
{
    QStringList names;
    for (const QString& name : home->manager()->openCompanies())
        names << name;
    return names;
}

// The desktop notes given while it is in use.
struct NoteRecorder : DesktopNotifier
{
    // Installs itself as the notifier for its lifetime.
    NoteRecorder() { DesktopNotifier::use(this); }
    ~NoteRecorder() override { DesktopNotifier::use(nullptr); }
    void notify(const QString& title, const QString& text) override
    {
        notes << title + QStringLiteral(" | ") + text;
    }
    QStringList notes;
};

BridgeHomeScreen* openHome(ScreenFixture& fixture, bool firstRun)
{
    // Uses the bridge id already set on ApiService, or br-test when there is none.
    const QString bridgeId = ApiService::bridgeId.value_or(QStringLiteral("br-test"));
    fixture.host.replaceAll(
        [bridgeId, firstRun] { return new BridgeHomeScreen(bridgeId, "Test PC", firstRun); });
    return fixture.page<BridgeHomeScreen>();
}
} // namespace

class TestHomeScreen : public QObject
{
    Q_OBJECT

private slots:
    // Scales every screen timing down to 5% for all tests in the class.
    void initTestCase() { BridgeHomeScreen::timing.scale = 0.05; }

    void tallyClosedOffersCheckAgain()
    {
        ScreenFixture fixture;
        CloudFixture cloud;
        QVERIFY2(cloud.start(), qPrintable(cloud.output()));
        BridgeHomeScreen* home = openHome(fixture, false);
        QTRY_VERIFY_WITH_TIMEOUT(home->ready(), 15000);
        auto* card = fixture.find<StatusCard>(QStringLiteral("statusCard"));
        // With no tally-sim running, the card settles on the closed title, offering Check again
        // and hiding Sync all.
        QTRY_COMPARE_WITH_TIMEOUT(card->title(), QStringLiteral("TallyPrime is closed"), 15000);
        QVERIFY(card->checkAgainButton()->isVisible());
        QVERIFY(!card->syncAllButton()->isVisible());
    }

    void firstRunSyncsEveryActiveCompanyOnce()
    {
        // Three companies on disk leave two open, the two the first run should sync.
        SimProcess tally(QStringLiteral("tally-sim"),
                         {"--port", "0", "--companies", "3", "--vouchers", "30"});
        QVERIFY2(tally.start(), qPrintable(tally.output()));
        ScreenFixture fixture(QStringLiteral("http://127.0.0.1:1"), tally.baseUrl());
        CloudFixture cloud;
        QVERIFY2(cloud.start(), qPrintable(cloud.output()));
        LogRecorder log;
        BridgeHomeScreen* home = openHome(fixture, true);
        QTRY_VERIFY_WITH_TIMEOUT(log.holding(QStringLiteral("Smart sync for ")) == 2 && !home->syncingAll(),
                                 90000);
        // Later reports of the companies do not start it again.
        QTest::qWait(2500);
        // The 2.5 s wait gives any repeat a chance to appear; the first-run line and each smart
        // sync must still be counted exactly once.
        QCOMPARE(log.holding(QStringLiteral("First run: starting the first sync of every open company.")), 1);
        QCOMPARE(log.holding(QStringLiteral("Smart sync for ")), 2);
        QCOMPARE(home->activeCompanies().size(), 2);
        for (const QString& name : home->activeCompanies())
            QVERIFY2(home->manager()->syncStatus().value(name).hasEverSynced, qPrintable(name));
    }

    void aCompanyFailingTwiceIsToldOnceOnTheDesktop()
    {
        SimProcess tally(QStringLiteral("tally-sim"),
                         {"--port", "0", "--companies", "1", "--vouchers", "30"});
        QVERIFY2(tally.start(), qPrintable(tally.output()));
        ScreenFixture fixture(QStringLiteral("http://127.0.0.1:1"), tally.baseUrl());
        CloudFixture cloud;
        QVERIFY2(cloud.start(), qPrintable(cloud.output()));
        // The cloud cannot say where the company's books stand.
        cloud.fault({{"path", "/api/sync/checkpoint"}, {"method", "GET"}, {"status", 500}});
        NoteRecorder desktop;
        BridgeHomeScreen* home = openHome(fixture, false);
        QTRY_VERIFY_WITH_TIMEOUT(openCompanies(home).size() == 1 && home->ready(), 15000);
        const QString name = openCompanies(home).first();
        // Only this company is selected, so each syncAll tries it alone.
        QVERIFY(awaitTask(SyncSelection::instance().setAll({name}), 5000).ok());
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QVERIFY(awaitTask(home->syncAll(), 30000).ok());
            QCOMPARE(home->manager()->syncStatus().value(name).message, QStringLiteral("Sync failed"));
            // The first failure gives no note; the second and third are one streak, so the count
            // stays at one.
            QCOMPARE(desktop.notes.size(), attempt < 2 ? 0 : 1);
        }
        QVERIFY2(desktop.notes.first().contains(name), qPrintable(desktop.notes.first()));
    }

    void turningOnWhileTheRelayIsDownSavesAndTellsTheCloudOnly()
    {
        SimProcess tally(QStringLiteral("tally-sim"),
                         {"--port", "0", "--companies", "3", "--vouchers", "30"});
        QVERIFY2(tally.start(), qPrintable(tally.output()));
        ScreenFixture fixture(QStringLiteral("http://127.0.0.1:1"), tally.baseUrl());
        CloudFixture cloud;
        QVERIFY2(cloud.start(), qPrintable(cloud.output()));
        // Neither relay channel gets through.
        cloud.fault({{"path", "/api/realtime/*"}, {"status", 503}});
        cloud.fault({{"path", "/api/relay/stream"}, {"status", 503}});
        // An empty selection starts the company off, so setSync below really turns it on.
        QVERIFY(awaitTask(SyncSelection::instance().setAll({}), 5000).ok());
        BridgeHomeScreen* home = openHome(fixture, false);
        QTRY_VERIFY_WITH_TIMEOUT(openCompanies(home).size() == 2 && home->ready(), 15000);
        const QString name = openCompanies(home).first();
        // Counts the heartbeat requests the cloud has recorded.
        const auto heartbeats = [&cloud] {
            return cloud.admin("GET", QStringLiteral("/__admin/requests?path=/api/machines/heartbeat"))
                .value("data", nlohmann::ordered_json::array())
                .size();
        };
        const size_t before = heartbeats();
        const int syncs = linesHolding(QStringLiteral("Smart sync for ") + name);
        QVERIFY(awaitTask(home->setSync(name, true), 5000).ok());
        QVERIFY(SyncSelection::instance().isOn(name));
        QVERIFY(linesHolding(QStringLiteral("Sync turned on for ") + name) > 0);
        // Turning a company on is followed by a heartbeat, which is how the cloud hears of it.
        QTRY_VERIFY_WITH_TIMEOUT(heartbeats() > before, 5000);
        QTest::qWait(300);
        // Another 300 ms later the company's smart-sync count is unchanged, so turning it on
        // started no sync while the relay was down.
        QCOMPARE(linesHolding(QStringLiteral("Smart sync for ") + name), syncs);
    }
};

QTEST_MAIN(TestHomeScreen)
#include "test_home_screen.moc"
