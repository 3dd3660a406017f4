// bridge-cli's sync and run commands against both emulators: the exit status
// says whether the books reached the cloud, a failure deep in a sync ends the
// process normally, and a stop lets an entry already at TallyPrime finish.
#include <memory>

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "support/core/sim_process.h"
#include "support/services/json_records.h"
#include "support/services/temp_environment.h"

class TestBridgeCliBooks : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir _home;
    std::unique_ptr<SimProcess> _tally;
    std::unique_ptr<SimProcess> _cloud;
    std::unique_ptr<TempEnvironment> _env;
    QString _company;

    struct Run
    {
        QProcess::ExitStatus status = QProcess::CrashExit;
        int exitCode = -1;
        QString out;
        QString err;
    };

    static Run cli(const QStringList& arguments)
    {
        QProcess process;
        process.start(SimProcess::toolPath(QStringLiteral("bridge-cli")), arguments);
        process.waitForStarted(5000);
        process.closeWriteChannel();
        process.waitForFinished(180000);
        return {process.exitStatus(), process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    static void arm(const SimProcess& sim, const char* path, const JsonRecords::Json& fault)
    {
        JsonRecords::call(sim.baseUrl(), "POST", QString::fromLatin1(path), fault);
    }

private slots:
    void initTestCase()
    {
        _tally = std::make_unique<SimProcess>(
            QStringLiteral("tally-sim"),
            QStringList{"--port", "0", "--companies", "1", "--vouchers", "200", "--years", "1"});
        _cloud = std::make_unique<SimProcess>(QStringLiteral("cloud-sim"),
                                              QStringList{"--port", "0", "--otp", "123456", "--db",
                                                          _home.filePath(QStringLiteral("cloud.db"))});
        QVERIFY2(_tally->start(), qPrintable(_tally->output()));
        QVERIFY2(_cloud->start(), qPrintable(_cloud->output()));
        _env = std::make_unique<TempEnvironment>();
        for (const char* name : {"HOME", "USERPROFILE"})
            _env->set(name, _home.path().toUtf8());
        _env->set("ZENTRIK_PREFS_DIR", _home.filePath(QStringLiteral("prefs")).toUtf8());
        _env->set("ZENTRIK_TALLY_URL", _tally->baseUrl().toUtf8());
        _env->set("ZENTRIK_API_BASE_URL", _cloud->baseUrl().toUtf8());
        _env->unset("ZENTRIK_SETTINGS");
        _env->unset("DBUS_SESSION_BUS_ADDRESS");
        const Run signIn = cli({"sign-in", "--phone", "9999999999", "--code", "123456"});
        QVERIFY2(signIn.exitCode == 0, qPrintable(signIn.err));
        const Run discover = cli({"discover"});
        _company = discover.out.section(QLatin1Char('\t'), 0, 0).trimmed();
        QVERIFY2(!_company.isEmpty(), qPrintable(discover.out + discover.err));
    }
    void cleanupTestCase()
    {
        _env.reset();
        _tally.reset();
        _cloud.reset();
    }
    void cleanup()
    {
        JsonRecords::call(_tally->baseUrl(), "POST", QStringLiteral("/__admin/fault/clear"),
                          JsonRecords::Json::object());
        JsonRecords::call(_cloud->baseUrl(), "DELETE", QStringLiteral("/__admin/faults"),
                          JsonRecords::Json());
    }

    void theExitStatusSaysWhetherTheBooksArrived_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QString>("tallyFault"); // JSON, or empty
        QTest::addColumn<QString>("cloudFault"); // JSON, or empty
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("a clean full sync")
            << QStringList{"--full"} << QString() << QString() << 0 << "Done in";
        QTest::newRow("a smart sync") << QStringList{} << QString() << QString() << 0 << "Done in";
        QTest::newRow("the cloud refuses the upload")
            << QStringList{"--full"} << QString()
            << R"({"path":"/api/sync/bulk-import","status":502,"times":1})" << 1
            << "Sync failed: ApiException[502]";
        QTest::newRow("TallyPrime fails the stock items twice")
            << QStringList{"--full"} << R"({"kind":"http500","count":2,"match":"StockItemCollection"})"
            << QString() << 1 << "Sync failed";
        QTest::newRow("the checkpoint cannot be read")
            << QStringList{} << QString() << R"({"path":"/api/sync/checkpoint","status":500,"times":1})" << 1
            << "Sync failed";
    }
    void theExitStatusSaysWhetherTheBooksArrived()
    {
        QFETCH(QStringList, flags);
        QFETCH(QString, tallyFault);
        QFETCH(QString, cloudFault);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        if (!tallyFault.isEmpty())
            arm(*_tally, "/__admin/fault", JsonRecords::Json::parse(tallyFault.toStdString()));
        if (!cloudFault.isEmpty())
            arm(*_cloud, "/__admin/faults", JsonRecords::Json::parse(cloudFault.toStdString()));
        const Run run = cli(QStringList{"sync", _company} + flags);
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.out.right(2000) + run.err));
        QVERIFY2((run.out + run.err).contains(message), qPrintable(run.err));
    }

    // The bridge is asked to stop while TallyPrime is still saving an entry
    // from the phone: it waits for TallyPrime's answer and reports it, or
    // the entry would be in the books with the phone never told.
    void aStopLetsAnEntryAtTallyPrimeFinish()
    {
        const QString entry =
            QStringLiteral(
                "<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA>"
                "<REQUESTDESC><REPORTNAME>Vouchers</REPORTNAME><STATICVARIABLES><SVCURRENTCOMPANY>%1"
                "</SVCURRENTCOMPANY></STATICVARIABLES></REQUESTDESC><REQUESTDATA><TALLYMESSAGE>"
                "<VOUCHER REMOTEID=\"stop-test-1\" VCHTYPE=\"Contra\" ACTION=\"Create\"><DATE>%2</DATE>"
                "<VOUCHERTYPENAME>Contra</VOUCHERTYPENAME><ALLLEDGERENTRIES.LIST><LEDGERNAME>Cash</"
                "LEDGERNAME>"
                "<ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE><AMOUNT>-100.00</AMOUNT></ALLLEDGERENTRIES.LIST>"
                "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Cash</LEDGERNAME><ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>"
                "<AMOUNT>100.00</AMOUNT></ALLLEDGERENTRIES.LIST></VOUCHER></TALLYMESSAGE></REQUESTDATA>"
                "</IMPORTDATA></BODY></ENVELOPE>")
                .arg(_company.toHtmlEscaped(), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        arm(*_tally, "/__admin/fault", {{"kind", "delay"}, {"ms", 3000}, {"count", 1}, {"match", "Import"}});
        const JsonRecords::Json queued =
            JsonRecords::call(_cloud->baseUrl(), "POST", QStringLiteral("/__admin/relay/enqueue"),
                              {{"account_id", "acc-demo-1"},
                               {"company_name", _company.toStdString()},
                               {"type", "voucher"},
                               {"label", "Contra from the phone"},
                               {"command", ""},
                               {"xml_payload", entry.toStdString()}});
        const qint64 id = queued.value("data", JsonRecords::Json::object()).value("id", qint64(-1));
        QVERIFY2(id > 0, queued.dump().c_str());

        // The re-mirror a saved entry starts may still run when the bridge
        // exits; its coroutine frames go with the process, which
        // LeakSanitizer would report as leaks.
        const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
        qputenv("ASAN_OPTIONS", sanitizer + (sanitizer.isEmpty() ? "" : ":") + "detect_leaks=0");
        const Run run = cli({"run", "--for", "1.5"});
        qputenv("ASAN_OPTIONS", sanitizer);
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err.right(3000)));
        const JsonRecords::Json jobs = JsonRecords::call(
            _cloud->baseUrl(), "GET", QStringLiteral("/__admin/relay/jobs?account_id=acc-demo-1"))["data"];
        const JsonRecords::Json* job = JsonRecords::find(jobs, "id", id);
        QVERIFY(job);
        QVERIFY2(!job->value("result_status", std::string()).empty(), qPrintable(run.out.right(3000)));
    }
};

QTEST_GUILESS_MAIN(TestBridgeCliBooks)
#include "test_bridge_cli_books.moc"
