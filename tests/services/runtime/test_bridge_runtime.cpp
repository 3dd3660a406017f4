#include <QSignalSpy>
#include <QTest>

#include "services/cloud/api_service.h"
#include "services/runtime/bridge_manager.h"
#include "services/shell/preferences.h"
#include "services/shell/sync_selection.h"
#include "support/core/await_task.h"
#include "support/services/cloud_fixture.h"
#include "support/services/fake_http_peer.h"
#include "support/services/loopback.h"
#include "support/services/temp_environment.h"

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

const QByteArray xml = "text/xml; charset=utf-8";

QByteArray companies(const QStringList& names)
{
    QByteArray answer = "<ENVELOPE><BODY><DATA><COLLECTION>";
    for (const QString& name : names)
        answer += "<COMPANY NAME=\"" + name.toUtf8() + "\"><NAME>" + name.toUtf8() + "</NAME></COMPANY>";
    return answer + "</COLLECTION></DATA></BODY></ENVELOPE>";
}

QByteArray onDisk(const QStringList& names)
{
    QByteArray answer = "<ENVELOPE>";
    for (const QString& name : names)
        answer += "<COMPANYONDISK><NAME>" + name.toUtf8() + "</NAME></COMPANYONDISK>";
    return answer + "</ENVELOPE>";
}

QString importOf(const QString& marker)
{
    return QStringLiteral(
               "<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA>"
               "<REQUESTDATA><TALLYMESSAGE><VOUCHER REMOTEID=\"%1\" ACTION=\"Create\">"
               "<NARRATION>%1</NARRATION></VOUCHER></TALLYMESSAGE></REQUESTDATA></IMPORTDATA></BODY>"
               "</ENVELOPE>")
        .arg(marker);
}

QByteArray counters(int created, int errors = 0, int exceptions = 0, const QByteArray& lineError = {})
{
    return "<RESPONSE><CREATED>" + QByteArray::number(created) +
           "</CREATED><ALTERED>0</ALTERED><DELETED>0</DELETED><LASTVCHID>0</LASTVCHID><LASTMID>0</LASTMID>"
           "<COMBINED>0</COMBINED><IGNORED>0</IGNORED><ERRORS>" +
           QByteArray::number(errors) + "</ERRORS><CANCELLED>0</CANCELLED><EXCEPTIONS>" +
           QByteArray::number(exceptions) + "</EXCEPTIONS>" +
           (lineError.isEmpty() ? QByteArray() : "<LINEERROR>" + lineError + "</LINEERROR>") + "</RESPONSE>";
}

// Waits long enough, for everything the timers do here, only where a
// scenario ends with nothing happening.
RuntimeTiming quickTiming(double scale = 0.001)
{
    RuntimeTiming timing;
    timing.scale = scale;
    // Rounds that would mirror against the stand-in TallyPrime are kept out.
    timing.periodicSync = std::chrono::hours(1000);
    timing.statusRound = std::chrono::hours(1000);
    timing.jitterMs = [] { return 0; };
    return timing;
}

} // namespace

// The running bridge against cloud-sim, with a scripted TallyPrime: relay
// commands from enqueue to result, both transports and the switches between
// them, and the manager's start, discovery and choice of sync.
class TestBridgeRuntime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        _env = std::make_unique<TempEnvironment>();
        _env->set("ZENTRIK_PREFS_DIR", _env->path().toUtf8());
        _cloud = std::make_unique<CloudFixture>();
        QVERIFY2(_cloud->start(), qPrintable(_cloud->output()));
    }

    void init()
    {
        _lines.clear();
        _entryFailures.clear();
        _syncsFinished.clear();
        _cloud->clearFaults();
        _cloud->admin("POST", "/__admin/realtime", Json{{"enabled", true}});
        QVERIFY(_cloud->signIn());
        SyncSelection::resetForTesting();
        _tally = std::make_unique<FakeHttpPeer>();
        _tally->script({{200, "<RESPONSE>TallyPrime Server is Running</RESPONSE>", xml}});
        _tally->answerHolding("List of Companies", {200, companies({"Acme", "Other Co"}), xml});
        _tally->answerHolding("Hostcmpondisk", {200, onDisk({"Acme", "Other Co", "Closed Co"}), xml});
    }

    void cleanup()
    {
        _manager.reset();
        // Deferred deletions of the relay's channels happen here.
        QTest::qWait(50);
        _tally.reset();
    }

    void cleanupTestCase()
    {
        _cloud.reset();
        _env.reset();
    }

    void importReachesTallyOnceAndIsReported()
    {
        _tally->answerHolding("<NARRATION>good</NARRATION>", {200, counters(1), xml});
        QVERIFY(_start(quickTiming()));
        const qint64 id = _cloud->enqueueRelayJob("Acme", "voucher", "test", importOf("good"));
        Json job;
        QVERIFY(_cloud->waitForRelayResult(id, job));
        QCOMPARE(QString::fromStdString(job.value("result_status", "")), QStringLiteral("done"));
        QCOMPARE(QByteArray::fromStdString(job.value("result_xml", "")), counters(1));
        QCOMPARE(_tally->bodiesHolding("<NARRATION>good</NARRATION>").size(), 1);
        QVERIFY(_logged(QStringLiteral("[Relay] Tally saved command %1").arg(id)));
        QTRY_VERIFY(_logged(QStringLiteral("[Relay] Running post-import full sync for Acme…")));
        QTRY_VERIFY(_logged(QStringLiteral("[Relay] Result posted for command %1: done").arg(id)));
        QVERIFY(_entryFailures.isEmpty());
    }

    void refusalsAreReportedWithAdvice_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown ledger")
            << counters(0, 1, 0, "Could not find Ledger: Cash Sales!")
            << "Tally has no ledger named \"Cash Sales\". Create it in Tally (or pick "
               "another), then retry.";
        QTest::newRow("kept as an exception") << counters(0, 0, 1)
                                              << "TallyPrime may have kept this entry as an exception. Check "
                                                 "Exceptions in TallyPrime before entering "
                                                 "it again.";
    }
    void refusalsAreReportedWithAdvice()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        _tally->answerHolding("<NARRATION>refused</NARRATION>", {200, answer, xml});
        QVERIFY(_start(quickTiming()));
        const qint64 id = _cloud->enqueueRelayJob("Acme", "voucher", "test", importOf("refused"));
        Json job;
        QVERIFY(_cloud->waitForRelayResult(id, job));
        QCOMPARE(QString::fromStdString(job.value("result_status", "")), QStringLiteral("failed"));
        QCOMPARE(QString::fromStdString(job.value("result_error", "")), error);
        QVERIFY(_logged(QStringLiteral("[Relay] Tally did NOT save command %1: %2").arg(id).arg(error)));
        QVERIFY(!_loggedStart(QStringLiteral("[Relay] Running post-import")));
        QCOMPARE(_entryFailures, QStringList{QStringLiteral("Acme: ") + error});
    }

    // A result lost on the way is posted again; the import is not repeated.
    void lostResultIsPostedAgain()
    {
        _tally->answerHolding("<NARRATION>retry</NARRATION>", {200, counters(1), xml});
        _cloud->fault(Json{{"path", "/api/relay/*"}, {"method", "PUT"}, {"status", 503}, {"times", 2}});
        QVERIFY(_start(quickTiming()));
        const qint64 id = _cloud->enqueueRelayJob("Acme", "voucher", "test", importOf("retry"));
        Json job;
        QVERIFY(_cloud->waitForRelayResult(id, job));
        QCOMPARE(QString::fromStdString(job.value("result_status", "")), QStringLiteral("done"));
        QVERIFY(_loggedStart(QStringLiteral("[Relay] Failed to post result for %1: ").arg(id)));
        QTRY_VERIFY(_logged(QStringLiteral("[Relay] Result posted for command %1: done").arg(id)));
        QCOMPARE(_tally->bodiesHolding("<NARRATION>retry</NARRATION>").size(), 1);
    }

    void commandsReachTallyOneAfterAnother()
    {
        _tally->answerHolding("<NARRATION>q", {200, counters(1), xml});
        _tally->setAnswerDelayMs(100);
        RuntimeTiming timing = quickTiming();
        timing.relayQueueGap = 200'000ms; // 200 ms once scaled
        QVERIFY(_start(timing));
        const qint64 first = _cloud->enqueueRelayJob("Acme", "voucher", "test", importOf("q1"));
        const qint64 second = _cloud->enqueueRelayJob("Acme", "voucher", "test", importOf("q2"));
        Json firstJob;
        Json secondJob;
        QVERIFY(_cloud->waitForRelayResult(first, firstJob));
        QVERIFY(_cloud->waitForRelayResult(second, secondJob));
        QList<qint64> arrivals;
        for (const FakeHttpPeer::Request& request : _tally->requests())
            if (request.body.contains("Import Data"))
                arrivals << request.arrivedMs;
        QCOMPARE(arrivals.size(), 2);
        // The second waits for the first answer (100 ms) and 200 ms more.
        QVERIFY2(arrivals[1] - arrivals[0] >= 300, qPrintable(QString::number(arrivals[1] - arrivals[0])));
    }

    void commandsRefusedBeforeTally_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<bool>("tallyDown");
        QTest::addColumn<QString>("error");
        QTest::newRow("not on this PC") << "Elsewhere Ltd" << false << "Company not on this bridge machine";
        QTest::newRow("turned off") << "Other Co" << false
                                    << "This company is not synced from the Zentrik Bridge on this PC";
        QTest::newRow("TallyPrime closed") << "Acme" << true << "Tally is not running on this machine";
    }
    void commandsRefusedBeforeTally()
    {
        QFETCH(QString, company);
        QFETCH(bool, tallyDown);
        QVERIFY(awaitTask(SyncSelection::instance().set("Other Co", false, {"Acme", "Other Co", "Closed Co"}))
                    .ok());
        QVERIFY(_start(quickTiming(), tallyDown ? Loopback::closedPortUrl() : _tally->baseUrl()));
        const qint64 id = _cloud->enqueueRelayJob(company, "voucher", "test", importOf("never"));
        Json job;
        QVERIFY(_cloud->waitForRelayResult(id, job));
        QCOMPARE(QString::fromStdString(job.value("result_status", "")), QStringLiteral("failed"));
        QTEST(QString::fromStdString(job.value("result_error", "")), "error");
        QVERIFY(_tally->bodiesHolding("Import Data").isEmpty());
    }

    void syncTriggerIsDoneBeforeTheSync()
    {
        QVERIFY(_start(quickTiming()));
        const qint64 id = _cloud->enqueueRelayJob("Acme", "syncLedgers", "test", importOf("trigger"));
        Json job;
        QVERIFY(_cloud->waitForRelayResult(id, job));
        QCOMPARE(QString::fromStdString(job.value("result_status", "")), QStringLiteral("done"));
        QCOMPARE(QString::fromStdString(job.value("result_xml", "")), QStringLiteral("<OK/>"));
        QTRY_VERIFY(_loggedStart(QStringLiteral("[Relay] Masters sync done")) ||
                    _loggedStart(QStringLiteral("[Relay] Mirror sync error: ")));
        QVERIFY(_tally->bodiesHolding("Import Data").isEmpty());
    }

    void jobAnnouncedTwiceIsClaimedOnce()
    {
        _tally->answerHolding("<NARRATION>once</NARRATION>", {200, counters(1), xml});
        QVERIFY(_start(quickTiming()));
        const qint64 id = _cloud->enqueueRelayJob("Acme", "voucher", "test", importOf("once"));
        Json job;
        QVERIFY(_cloud->waitForRelayResult(id, job));
        // Pending checks every 60 ms (scaled) announce nothing new; a
        // reconnect announces what is still waiting.
        QTest::qWait(300);
        const Json requests = _cloud->admin("GET", "/__admin/requests?path=/api/relay/")["data"];
        int claims = 0;
        for (const Json& request : requests)
            if (request.value("path", "") == "/api/relay/" + std::to_string(id) + "/claim")
                ++claims;
        QCOMPARE(claims, 1);
        QCOMPARE(_tally->bodiesHolding("<NARRATION>once</NARRATION>").size(), 1);
    }

    void realtimeSwitchedOffUsesTheEventStream()
    {
        _cloud->admin("POST", "/__admin/realtime", Json{{"enabled", false}});
        _tally->answerHolding("<NARRATION>sse</NARRATION>", {200, counters(1), xml});
        QVERIFY(_start(quickTiming()));
        QTRY_VERIFY(_logged(QStringLiteral("[Realtime] Switched off on the server — using the SSE stream.")));
        QTRY_VERIFY(_logged(QStringLiteral("[Relay] ✅ SSE stream connected.")));
        const qint64 id = _cloud->enqueueRelayJob("Acme", "voucher", "test", importOf("sse"));
        Json job;
        QVERIFY(_cloud->waitForRelayResult(id, job));
        QCOMPARE(QString::fromStdString(job.value("result_status", "")), QStringLiteral("done"));
        QVERIFY(_loggedStart(QStringLiteral("[Relay] ⚡ Command %1: ").arg(id)));
    }

    void threeRealtimeFailuresThenTheEventStreamThenRealtimeAgain()
    {
        _cloud->fault(Json{{"path", "/api/realtime/token"}, {"status", 500}, {"times", 3}});
        QVERIFY(_start(quickTiming()));
        QTRY_VERIFY_WITH_TIMEOUT(
            _logged(QStringLiteral("[Realtime] 3 failed attempts — using the SSE stream for now.")), 10000);
        QTRY_VERIFY(_logged(QStringLiteral("[Relay] ✅ SSE stream connected.")));
        // 900 s later (0.9 s here) the realtime channel is tried again and,
        // once confirmed, the event stream goes.
        QTRY_VERIFY_WITH_TIMEOUT(_logged(QStringLiteral("[Realtime] ✅ Connected.")), 10000);
        QTRY_VERIFY(_logged(QStringLiteral("[Relay] SSE stream stopped.")));
        QVERIFY(_relayStates.contains(true));
    }

    void supersededEventStreamEndsTheSession()
    {
        _cloud->admin("POST", "/__admin/realtime", Json{{"enabled", false}});
        _cloud->fault(Json{
            {"path", "/api/relay/stream"},
            {"status", 401},
            {"body", R"({"success":false,"message":"signed in elsewhere","code":"SESSION_SUPERSEDED"})"}});
        int superseded = 0;
        ApiService::onSessionSuperseded = [&superseded] { ++superseded; };
        QVERIFY(_start(quickTiming()));
        QTRY_VERIFY(
            _logged(QStringLiteral("[Relay] Session superseded — signed in on another PC. Stopping.")));
        QTRY_COMPARE(superseded, 1);
        QTRY_VERIFY(!ApiService::hasJwt());
        ApiService::onSessionSuperseded = nullptr;
    }

    void startWithTallyClosed()
    {
        QList<bool> tallyStates;
        QVERIFY(_start(quickTiming(), Loopback::closedPortUrl(), &tallyStates));
        QVERIFY(tallyStates.isEmpty());
        QVERIFY(_logged(QStringLiteral("Tally Local: Still failing to connect...")));
        const Json beats =
            _cloud->admin("GET", "/__admin/heartbeats?account_id=" + CloudFixture::demoAccount)["data"];
        QVERIFY(!beats.empty());
        const Json& last = beats.back();
        QCOMPARE(last.value("tally_connected", true), false);
        QVERIFY(last.value("active_companies", Json::array()).empty());
    }

    void secondOpenCompanyIsNoticedByTheQuickCheck()
    {
        _tally->clear();
        _tally->answerHolding("List of Companies", {200, companies({"Acme"}), xml});
        _tally->answerHolding("Hostcmpondisk", {200, onDisk({"Acme", "Other Co"}), xml});
        QVERIFY(_start(quickTiming(0.01)));
        QCOMPARE(_manager->openCompanies(), QStringList{"Acme"});
        _tally->clear();
        _tally->answerHolding("List of Companies", {200, companies({"Acme", "Other Co"}), xml});
        _tally->answerHolding("Hostcmpondisk", {200, onDisk({"Acme", "Other Co"}), xml});
        QTRY_COMPARE_WITH_TIMEOUT(_manager->openCompanies(), (QStringList{"Acme", "Other Co"}), 5000);
    }

    void manualSyncChoosesByTheLedgersCheckpoint_data()
    {
        QTest::addColumn<qint64>("checkpoint");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing in the cloud")
            << qint64(0) << "Starting FULL sync for %1 (bulk mode — single upload)";
        QTest::newRow("ledgers at 57") << qint64(57) << "[%1] Checkpoint found (ledgers: 57) → smart sync";
    }
    void manualSyncChoosesByTheLedgersCheckpoint()
    {
        QFETCH(qint64, checkpoint);
        QFETCH(QString, line);
        const QString company = QStringLiteral("Choice %1").arg(checkpoint);
        if (checkpoint > 0)
            QVERIFY(awaitTask(ApiService::updateCheckpoint(company, "ledgers", checkpoint, 1)).ok());
        QVERIFY(_start(quickTiming()));
        QVERIFY(awaitTask(_manager->syncCompanyToCloud("bridge-1", company), 60000).ok());
        QVERIFY2(_logged(line.arg(company)), qPrintable(_lines.join('\n')));
        QVERIFY(!_manager->syncStatus().value(company).isSyncing);
        // One end reported, whichever it was.
        QCOMPARE(_syncsFinished.size(), 1);
        QVERIFY(_syncsFinished.first().startsWith(company + QLatin1Char(' ')));
    }

private:
    bool _start(const RuntimeTiming& timing, const QString& tallyUrl = QString(),
                QList<bool>* tallyStates = nullptr)
    {
        BridgeManager::Callbacks callbacks;
        callbacks.onLog = [this](const QString& line) { _lines << line; };
        callbacks.onTallyStatus = [tallyStates](bool up) {
            if (tallyStates)
                *tallyStates << up;
        };
        callbacks.onRelayStatus = [this](bool up) { _relayStates << up; };
        callbacks.onEntryFailed = [this](const RelayCommand& command, const QString& reason) {
            _entryFailures << command.companyName + QStringLiteral(": ") + reason;
        };
        callbacks.onSyncFinished = [this](const QString& company, bool ok) {
            _syncsFinished << company + (ok ? QStringLiteral(" ok") : QStringLiteral(" failed"));
        };
        TallyService tally(tallyUrl.isEmpty() ? _tally->baseUrl() : tallyUrl);
        tally.setSleeper([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
        _manager = std::make_unique<BridgeManager>(callbacks, tally, timing);
        const auto started = awaitTask(_manager->start("bridge-1", "Test PC"), 30000);
        return started.finished && !started.error;
    }

    bool _logged(const QString& line) const { return _lines.contains(line); }
    bool _loggedStart(const QString& start) const
    {
        return std::any_of(_lines.begin(), _lines.end(),
                           [&](const QString& line) { return line.startsWith(start); });
    }

    std::unique_ptr<TempEnvironment> _env;
    std::unique_ptr<CloudFixture> _cloud;
    std::unique_ptr<FakeHttpPeer> _tally;
    std::unique_ptr<BridgeManager> _manager;
    QStringList _lines;
    QList<bool> _relayStates;
    QStringList _entryFailures;
    QStringList _syncsFinished;
};

QTEST_GUILESS_MAIN(TestBridgeRuntime)
#include "test_bridge_runtime.moc"
