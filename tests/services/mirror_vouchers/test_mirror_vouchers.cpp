#include "core/bulk_sync_buffer.h"
#include "core/financial_year.h"
#include "services/api_service.h"
#include "services/mirror_service.h"
#include "services/preferences.h"
#include "services/tally_service.h"
#include "support/await_task.h"
#include "support/cloud_fixture.h"
#include "support/temp_environment.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {

// Stands in for TallyPrime's add-on report: answers every request with the
// answer set last, and keeps the request bodies.
class FakeVoucherReport : public QObject
{
public:
    FakeVoucherReport()
    {
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                auto* received = new QByteArray;
                connect(socket, &QTcpSocket::disconnected, socket, [socket, received] {
                    delete received;
                    socket->deleteLater();
                });
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                    received->append(socket->readAll());
                    const qsizetype headEnd = received->indexOf("\r\n\r\n");
                    if (headEnd < 0)
                        return;
                    const QByteArray head = received->left(headEnd).toLower();
                    const qsizetype lengthAt = head.indexOf("content-length:");
                    const qsizetype length =
                        lengthAt < 0 ? 0 : head.mid(lengthAt + 15, head.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toLongLong();
                    if (received->size() < headEnd + 4 + length)
                        return;
                    requests << QString::fromUtf8(received->mid(headEnd + 4, length));
                    received->clear();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
                                  + QByteArray::number(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }

    QByteArray answer;
    QStringList requests;

private:
    QTcpServer _server;
};

QByteArray answerOf(const QList<QPair<QByteArray, int>>& vouchers)
{
    QByteArray xml = "<ENVELOPE>\r\n";
    for (const auto& [guid, alterId] : vouchers)
        xml += " <VOUCHER>\r\n  <GUID>" + guid + "</GUID>\r\n  <ALTER_ID> " + QByteArray::number(alterId)
               + "</ALTER_ID>\r\n  <TYPE>Sales</TYPE>\r\n  <LED_NAMES>Customer^Sales</LED_NAMES>\r\n"
                 "  <LED_AMTS>-100^100</LED_AMTS>\r\n  <LED_IS_PARTY>Yes^No</LED_IS_PARTY>\r\n </VOUCHER>\r\n";
    return xml + "</ENVELOPE>\r\n";
}

QList<QPair<QByteArray, int>> numbered(int count, int firstAlterId)
{
    QList<QPair<QByteArray, int>> vouchers;
    for (int i = 0; i < count; ++i)
        vouchers.append({"guid-" + QByteArray::number(firstAlterId + i), firstAlterId + i});
    return vouchers;
}

} // namespace

class TestMirrorVouchers : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempEnvironment> _env;
    std::unique_ptr<CloudFixture> _cloud;
    std::unique_ptr<FakeVoucherReport> _tally;
    QStringList _logged;

    MirrorService mirror()
    {
        return MirrorService(TallyService(_tally->url()), [this](const QString& line) { _logged << line; });
    }

    Json companyDump(const QString& company) const
    {
        const Json dump = _cloud->dump();
        const auto found = dump.find(company.toStdString());
        return found == dump.end() ? Json::object() : *found;
    }

    QStringList uploadedGuids(const QString& company) const
    {
        QStringList guids;
        const Json held = companyDump(company);
        if (held.contains("tables") && held["tables"].contains("vouchers"))
            for (const Json& record : held["tables"]["vouchers"])
                guids << QString::fromStdString(record.value("tally_guid", std::string()));
        return guids;
    }

    qint64 checkpointOf(const QString& company) const
    {
        const Json held = companyDump(company);
        if (!held.contains("checkpoints") || !held["checkpoints"].contains("vouchers"))
            return -1;
        return held["checkpoints"]["vouchers"].get<qint64>();
    }

private slots:
    void initTestCase()
    {
        _env = std::make_unique<TempEnvironment>();
        Preferences::resetForTesting();
        _cloud = std::make_unique<CloudFixture>();
        QVERIFY2(_cloud->start(), qPrintable(_cloud->output()));
        _tally = std::make_unique<FakeVoucherReport>();
    }
    void cleanupTestCase()
    {
        _cloud.reset();
        _tally.reset();
        Preferences::resetForTesting();
        _env.reset();
    }
    void init()
    {
        _logged.clear();
        _tally->requests.clear();
        _cloud->clearFaults();
    }

    void currentYearUploadsOnlyNewerVouchers()
    {
        const QString company = QStringLiteral("Newer & Co");
        QVERIFY(awaitTask(ApiService::updateCheckpoint(company, "vouchers", 120, 7)).ok());
        _tally->answer = answerOf({{"old", 100}, {"new-1", 130}, {"new-2", 125}});
        MirrorService service = mirror();
        const auto outcome = awaitTask(service.mirrorCurrentFYVouchers(company), 60000);
        QVERIFY2(outcome.ok(), qPrintable(outcome.errorText() + "\n" + _logged.join('\n')));

        QCOMPARE(_tally->requests.size(), 1);
        const QString request = _tally->requests.first();
        QVERIFY(request.contains("<SVCURRENTCOMPANY>Newer &amp; Co</SVCURRENTCOMPANY>"));
        QVERIFY(request.contains("<SVFROMDATE TYPE=\"Date\">" + FinancialYear::_currentFyFrom() + "</SVFROMDATE>"));
        QVERIFY(request.contains("<SVTODATE TYPE=\"Date\">" + FinancialYear::_currentFyTo() + "</SVTODATE>"));
        QVERIFY(request.contains("<ZKFROMALTID>120</ZKFROMALTID>"));

        QCOMPARE(uploadedGuids(company), QStringList({"new-1", "new-2"}));
        QCOMPARE(checkpointOf(company), qint64(130));
        QCOMPARE(_logged.first(), "Current FY voucher sync for " + company);
        QVERIFY(_logged.contains("Current FY: found 3 <VOUCHER> elements in parsed doc"));
        QVERIFY(_logged.contains("Current FY: 2 vouchers collected"));
        QCOMPARE(_logged.last(), QStringLiteral("Current FY: 2 vouchers synced [OK]"));
    }

    void logsBothPreviews()
    {
        _tally->answer = answerOf(numbered(1, 5));
        MirrorService service = mirror();
        const auto outcome =
            awaitTask(service._fetchAndUploadVouchers("Preview Co", "20240401", "20250331", "FY 2024-25", 0), 60000);
        QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
        const QString sent = _logged.at(0);
        QVERIFY(sent.startsWith("FY 2024-25: TDL bytes="));
        const QString sentPreview = sent.mid(sent.indexOf(" | sent_preview: ") + 17);
        QCOMPARE(sentPreview.size(), 300);
        QVERIFY(sentPreview.startsWith("<ENVELOPE>   <HEADER>     <VERSION>1</VERSION>"));
        const QString expectedAnswer = QString::fromUtf8(_tally->answer.left(120)).replace('\r', ' ').replace('\n', ' ');
        QCOMPARE(_logged.at(1), QStringLiteral("FY 2024-25: response %1 bytes | preview: %2")
                                    .arg(_tally->answer.size())
                                    .arg(expectedAnswer));
    }

    // A broken answer counts nothing and moves no checkpoint, with or
    // without a bulk buffer.
    void malformedAnswerIsLogged_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("withBuffer");
        const QByteArray good = answerOf(numbered(3, 500));
        QTest::newRow("cut off, incremental") << good.left(good.size() - 20) << false;
        QTest::newRow("cut off, full sync") << good.left(good.size() - 20) << true;
        QTest::newRow("crossed tags in the last voucher")
            << QByteArray(good).replace("<TYPE>Sales</TYPE>\r\n  <LED_NAMES>Customer^Sales</LED_NAMES>\r\n  <LED_AMTS>-100^100</LED_AMTS>\r\n  <LED_IS_PARTY>Yes^No</LED_IS_PARTY>\r\n </VOUCHER>\r\n</ENVELOPE>",
                                        "<TYPE>Sales</LED_NAMES></VOUCHER></ENVELOPE>")
            << true;
        QTest::newRow("not XML at all") << QByteArray("Tally could not process the request") << false;
    }
    void malformedAnswerIsLogged()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, withBuffer);
        const QString company = QStringLiteral("Broken Co %1").arg(QTest::currentDataTag());
        QVERIFY(awaitTask(ApiService::updateCheckpoint(company, "vouchers", 10, 1)).ok());
        _tally->answer = answer;
        MirrorService service = mirror();
        BulkSyncBuffer buffer("bridge-1", company);
        const auto outcome = awaitTask(service._fetchAndUploadVouchers(company, "20240401", "20250331", "FY 2024-25",
                                                                       withBuffer ? 0 : 10, nullptr,
                                                                       withBuffer ? &buffer : nullptr),
                                       60000);
        QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
        QCOMPARE(*outcome.value, qint64(0));
        QVERIFY2(_logged.last().startsWith("FY 2024-25: XML parse error — "), qPrintable(_logged.join('\n')));
        QCOMPARE(buffer.summary(), QString());
        QVERIFY(!buffer.checkpoint("vouchers"));
        QVERIFY(uploadedGuids(company).isEmpty());
        QCOMPARE(checkpointOf(company), qint64(10));
    }

    void emptyAnswerHasNoVouchers()
    {
        _tally->answer = "<ENVELOPE>\r\n</ENVELOPE>\r\n";
        MirrorService service = mirror();
        BulkSyncBuffer buffer("bridge-1", "Empty Co");
        const auto outcome = awaitTask(
            service._fetchAndUploadVouchers("Empty Co", "20240401", "20250331", "FY 2024-25", 0, nullptr, &buffer),
            60000);
        QCOMPARE(*outcome.value, qint64(0));
        QCOMPARE(_logged.last(), QStringLiteral("FY 2024-25: no vouchers"));
        QCOMPARE(buffer.summary(), QString());
        QVERIFY(!buffer.checkpoint("vouchers"));
    }

    // Each year stages its vouchers; the last year's highest AlterID is the
    // checkpoint even when an earlier year's was higher.
    void fullSyncStagesEveryYear()
    {
        MirrorService service = mirror();
        BulkSyncBuffer buffer("bridge-1", "Years Co");
        _tally->answer = answerOf(numbered(3000, 1000));
        const auto first = awaitTask(
            service._fetchAndUploadVouchers("Years Co", "20230401", "20240331", "FY 2023-24", 0, nullptr, &buffer),
            60000);
        QCOMPARE(*first.value, qint64(3000));
        _tally->answer = answerOf(numbered(2, 200));
        const auto second = awaitTask(
            service._fetchAndUploadVouchers("Years Co", "20240401", "20250331", "FY 2024-25", 0, nullptr, &buffer),
            60000);
        QCOMPARE(*second.value, qint64(2));
        QVERIFY(!_tally->requests.last().contains("<ZKFROMALTID>"));
        QCOMPARE(buffer.recordCount("vouchers"), qsizetype(3002));
        QCOMPARE(*buffer.checkpoint("vouchers"), qint64(201));
        QVERIFY(_logged.contains("FY 2023-24: 3000 vouchers collected"));
        QVERIFY(_logged.contains("FY 2024-25: 2 vouchers collected"));
    }

    void uploadsInBatchesOfFifty()
    {
        const QString company = QStringLiteral("Batch Co");
        _tally->answer = answerOf(numbered(120, 1));
        MirrorService service = mirror();
        QStringList progress;
        const auto outcome = awaitTask(service._fetchAndUploadVouchers(
                                           company, "20240401", "20250331", "Current FY", 0,
                                           [&](const QString& text, double) { progress << text; }),
                                       60000);
        QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
        QCOMPARE(*outcome.value, qint64(120));
        QCOMPARE(progress, QStringList({"Current FY (33%)...", "Current FY (66%)...", "Current FY (100%)..."}));
        QCOMPARE(uploadedGuids(company).size(), 120);
        QCOMPARE(checkpointOf(company), qint64(120));
    }

    void uploadFailureKeepsTheCheckpoint()
    {
        const QString company = QStringLiteral("Refused Co");
        QVERIFY(awaitTask(ApiService::updateCheckpoint(company, "vouchers", 3, 1)).ok());
        _cloud->fault({{"path", "/api/sync/vouchers"}, {"status", 500}});
        _tally->answer = answerOf(numbered(2, 10));
        MirrorService service = mirror();
        const auto outcome = awaitTask(service.mirrorCurrentFYVouchers(company), 60000);
        QVERIFY(outcome.error);
        _cloud->clearFaults();
        QCOMPARE(checkpointOf(company), qint64(3));
    }

    // The byte-level exchange keeps the text gateway's attempts and waits,
    // and its answers read as the text gateway would have decoded them.
    void byteAnswersKeepTheGatewayRules_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QList<int>>("waits");
        QTest::newRow("export is tried three times") << QString("<ENVELOPE><HEADER><TALLYREQUEST>Export</TALLYREQUEST></HEADER></ENVELOPE>")
                                                     << QList<int>{2000, 5000};
        QTest::newRow("import is tried once") << QString("<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER></ENVELOPE>")
                                              << QList<int>{};
    }
    void byteAnswersKeepTheGatewayRules()
    {
        QFETCH(QString, request);
        QFETCH(QList<int>, waits);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        QList<int> slept;
        TallyService refused(QStringLiteral("http://127.0.0.1:%1").arg(port));
        refused.setSleeper([&slept](std::chrono::milliseconds wait) -> QCoro::Task<void> {
            slept << int(wait.count());
            co_return;
        });
        const auto failed = awaitTask(refused.sendRequestBytes(request), 30000);
        QVERIFY(failed.error);
        QVERIFY2(failed.errorText().contains("Failed to connect to Tally: "), qPrintable(failed.errorText()));
        QCOMPARE(slept, waits);

        _tally->answer = "<ENVELOPE><NAME>Soci\xE9t\xE9 \x80</NAME></ENVELOPE>";
        TallyService gateway(_tally->url());
        const auto answered = awaitTask(gateway.sendRequestBytes(request), 30000);
        QVERIFY2(answered.ok(), qPrintable(answered.errorText()));
        QCOMPARE(QString::fromUtf8(*answered.value), QString::fromLatin1(_tally->answer));
    }
};

QTEST_GUILESS_MAIN(TestMirrorVouchers)
#include "test_mirror_vouchers.moc"
