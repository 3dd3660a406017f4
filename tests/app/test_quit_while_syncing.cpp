#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include "services/cloud/api_service.h"
#include "services/shell/preferences.h"
#include "services/shell/sync_selection.h"
#include "services/tally/tally_service.h"
#include "support/core/await_task.h"
#include "support/core/sim_process.h"
#include "support/services/cloud_fixture.h"
#include "support/services/sim_admin.h"
#include "support/ui/screen_fixture.h"

namespace {
const QString program = QStringLiteral(ZK_BRIDGE_PROGRAM);

// Everything the program wrote to its log files under this folder.
QString logsUnder(const QString& folder)
{
    QString text;
    QDirIterator files(folder, {QStringLiteral("*.log"), QStringLiteral("*.txt")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

int requestsOfKind(const SimAdmin& tally, const QString& kind)
{
    return tally.get(QStringLiteral("/__admin/state"))
        .value(QStringLiteral("requests"))
        .toObject()
        .value(kind)
        .toInt();
}
} // namespace

// The program as a person runs it, quit from outside (as its tray menu's
// Quit does) while a sync waits for TallyPrime's answer.
class TestQuitWhileSyncing : public QObject
{
    Q_OBJECT

private slots:
    void quitAbandonsTheSyncWithoutMovingACheckpoint()
    {
        SimProcess tally(QStringLiteral("tally-sim"),
                         {"--port", "0", "--companies", "1", "--vouchers", "200"});
        QVERIFY2(tally.start(), qPrintable(tally.output()));
        ScreenFixture fixture(QStringLiteral("http://127.0.0.1:1"), tally.baseUrl());
        fixture.host.hide();
        CloudFixture cloud;
        QVERIFY2(cloud.start(), qPrintable(cloud.output()));
        fixture.env().set("ZENTRIK_API_BASE_URL", cloud.baseUrl().toUtf8());
        const auto companies = awaitTask(TallyService(tally.baseUrl()).fetchAllCompanies(), 10000);
        QVERIFY(companies.ok() && !companies.value->isEmpty());
        const QString company = companies.value->first().name;

        // A session as the program stores it after sign-in and setup.
        Preferences& preferences = Preferences::instance();
        preferences.set(QStringLiteral("account_id"), CloudFixture::demoAccount);
        preferences.set(QStringLiteral("bridge_id"), ApiService::bridgeId.value_or(QString()));
        preferences.set(QStringLiteral("pc_name"), QStringLiteral("Quit Test PC"));
        QVERIFY(awaitTask(SyncSelection::instance().setAll({company}), 5000).ok());

        const SimAdmin tallyAdmin(tally.baseUrl());
        const int holdMs = 30000;
        tallyAdmin.post(QStringLiteral("/__admin/fault"),
                        {{QStringLiteral("kind"), QStringLiteral("delay")},
                         {QStringLiteral("ms"), holdMs},
                         {QStringLiteral("match"), QStringLiteral("ZK_VoucherReport")}});

        QProcess bridge;
        bridge.setProgram(program);
        bridge.setProcessChannelMode(QProcess::MergedChannels);
        bridge.start();
        QVERIFY2(bridge.waitForStarted(10000), qPrintable(bridge.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(
            logsUnder(fixture.env().path()).contains(QStringLiteral("Relay link started")), 20000);

        // The phone asks for the latest vouchers; the sync waits at TallyPrime.
        const int reportsBefore = requestsOfKind(tallyAdmin, QStringLiteral("addon_report"));
        const qint64 job = cloud.enqueueRelayJob(company, QStringLiteral("syncVouchers"),
                                                 QStringLiteral("Refresh from the phone"), QString());
        QVERIFY(job > 0);
        nlohmann::ordered_json result;
        QVERIFY(cloud.waitForRelayResult(job, result, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(requestsOfKind(tallyAdmin, QStringLiteral("addon_report")) > reportsBefore,
                                 20000);

        QElapsedTimer quitting;
        quitting.start();
        QCOMPARE(QProcess::execute(program, {QStringLiteral("--quit")}), 0);
        QVERIFY2(bridge.waitForFinished(15000), "the program did not end");
        QVERIFY2(quitting.elapsed() < holdMs - 5000, "the program waited for the sync");
        QCOMPARE(bridge.exitStatus(), QProcess::NormalExit);
        QVERIFY2(bridge.exitCode() == 0, bridge.readAll().constData());
        QVERIFY(logsUnder(fixture.env().path()).contains(QStringLiteral("Quit: stopping the bridge.")));

        const auto checkpoint =
            awaitTask(ApiService::getCheckpoint(company, QStringLiteral("vouchers")), 10000);
        QVERIFY(checkpoint.ok());
        QCOMPARE(*checkpoint.value, qint64(0));
        const auto uploads = cloud.admin("GET", QStringLiteral("/__admin/requests?path=/api/sync/vouchers"))
                                 .value("data", nlohmann::ordered_json::array());
        QCOMPARE(int(uploads.size()), 0);
    }
};

QTEST_MAIN(TestQuitWhileSyncing)
#include "test_quit_while_syncing.moc"
