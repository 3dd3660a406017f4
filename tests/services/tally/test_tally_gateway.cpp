#include <QElapsedTimer>
#include <QJsonObject>
#include <QTest>

#include "core/base/bridge_error.h"
#include "core/tally/requests/tally_payloads.h"
#include "services/shell/diag_print.h"
#include "services/tally/tally_service.h"
#include "support/core/await_task.h"
#include "support/core/sim_process.h"
#include "support/services/fake_http_peer.h"
#include "support/services/loopback.h"
#include "support/services/sim_admin.h"

using namespace std::chrono_literals;

namespace {
const QString exportRequest = TallyPayloads::listOfCompanies();
const QString importRequest = "<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Import Data</TALLYREQUEST>"
                              "</HEADER><BODY></BODY></ENVELOPE>";

QString failureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const BridgeError& bridgeError) {
        return bridgeError.message();
    } catch (...) {
        return "not a BridgeError";
    }
}

int requestsSeen(const SimAdmin& admin)
{
    return admin.get("/__admin/state").value("requests_total").toInt();
}
} // namespace

Q_DECLARE_METATYPE(FakeHttpPeer::RawScript)

class TestTallyGateway : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimProcess> _sim;
    std::vector<std::chrono::milliseconds> _waits;

    TallyService service(const QString& endpoint)
    {
        TallyService tally(endpoint);
        tally.setSleeper([this](std::chrono::milliseconds wait) -> QCoro::Task<void> {
            _waits.push_back(wait);
            co_return;
        });
        return tally;
    }

    void addFault(const QJsonObject& fault) { SimAdmin(_sim->baseUrl()).post("/__admin/fault", fault); }

private slots:
    void initTestCase()
    {
        _sim = std::make_unique<SimProcess>("tally-sim", QStringList{"--port", "0", "--companies", "3"});
        QVERIFY2(_sim->start(), qPrintable(_sim->output()));
    }
    void init()
    {
        _waits.clear();
        SimAdmin(_sim->baseUrl()).post("/__admin/fault/clear");
    }

    void retriesRefusedExportsButNeverImports_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<std::vector<std::chrono::milliseconds>>("expectedWaits");
        QTest::newRow("export: three attempts, 2 s then 5 s")
            << exportRequest << std::vector<std::chrono::milliseconds>{2000ms, 5000ms};
        QTest::newRow("import: one attempt") << importRequest << std::vector<std::chrono::milliseconds>{};
        QTest::newRow("import spelled otherwise counts as export")
            << QString(importRequest).replace("Import Data", "IMPORT DATA")
            << std::vector<std::chrono::milliseconds>{2000ms, 5000ms};
    }
    void retriesRefusedExportsButNeverImports()
    {
        QFETCH(QString, request);
        QFETCH(std::vector<std::chrono::milliseconds>, expectedWaits);
        QStringList logged;
        auto previous = setDiagPrintHandler([&](const QString& line) { logged << line; });
        TallyService tally = service(Loopback::closedPortUrl());
        const auto outcome = awaitTask(tally.sendRequest(request, 5s));
        setDiagPrintHandler(previous);
        QVERIFY(outcome.error);
        QVERIFY2(failureText(outcome.error).startsWith("Failed to connect to Tally: "),
                 qPrintable(failureText(outcome.error)));
        QCOMPARE(_waits, expectedWaits);
        if (!expectedWaits.empty())
            QCOMPARE(logged,
                     QStringList({"Tally retry attempt 1 after 2s...", "Tally retry attempt 2 after 5s..."}));
    }

    void answersAndFailuresFromTheServer_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<int>("expectedRequests");
        QTest::addColumn<QString>("expectedFailure"); // empty: success
        QTest::newRow("500 on export: no retry")
            << exportRequest << QJsonObject{{"kind", "http500"}, {"remaining", 5}} << 1
            << "Tally returned HTTP 500";
        QTest::newRow("500 on import") << importRequest << QJsonObject{{"kind", "http500"}, {"remaining", 5}}
                                       << 1 << "Tally returned HTTP 500";
        QTest::newRow("closed before the head: export retried")
            << exportRequest << QJsonObject{{"kind", "refuse"}, {"remaining", 2}} << 3 << "";
        QTest::newRow("closed before the head: import once")
            << importRequest << QJsonObject{{"kind", "refuse"}, {"remaining", 2}} << 1
            << "Failed to connect to Tally: ";
        QTest::newRow("reset mid-body: export retried")
            << exportRequest << QJsonObject{{"kind", "reset"}, {"remaining", 5}, {"bytes", 20}} << 3
            << "Failed to connect to Tally: Connection reset";
        QTest::newRow("reset mid-body once: the retry brings the answer")
            << exportRequest << QJsonObject{{"kind", "reset"}, {"remaining", 1}, {"bytes", 20}} << 2 << "";
        QTest::newRow("reset mid-body: import once")
            << importRequest << QJsonObject{{"kind", "reset"}, {"remaining", 5}, {"bytes", 20}} << 1
            << "Failed to connect to Tally: Connection reset";
        QTest::newRow("head too slow: export retried")
            << exportRequest << QJsonObject{{"kind", "delay"}, {"remaining", 1}, {"milliseconds", 1500}} << -1
            << "";
    }
    void answersAndFailuresFromTheServer()
    {
        QFETCH(QString, request);
        QFETCH(QJsonObject, fault);
        QFETCH(int, expectedRequests);
        QFETCH(QString, expectedFailure);
        SimAdmin admin(_sim->baseUrl());
        const int before = requestsSeen(admin);
        addFault(fault);
        TallyService tally = service(_sim->baseUrl());
        const auto outcome = awaitTask(tally.sendRequest(request, 500ms), 20000);
        QVERIFY(!outcome.timedOut);
        if (expectedFailure.isEmpty()) {
            QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
            QVERIFY(outcome.value->contains("<ENVELOPE>") || outcome.value->contains("<RESPONSE>"));
        } else {
            QVERIFY(outcome.error);
            QVERIFY2(failureText(outcome.error).startsWith(expectedFailure),
                     qPrintable(failureText(outcome.error)));
        }
        // The admin call itself is not counted by the emulator. A delayed
        // answer is counted only once the emulator has sent it: the success
        // after a head time-out of 0.5 s already shows the second attempt.
        if (expectedRequests >= 0)
            QCOMPARE(requestsSeen(admin) - before, expectedRequests);
    }

    // Answers the emulator does not give, played by hand.
    void endsBrokenAnswers_data()
    {
        QTest::addColumn<FakeHttpPeer::RawScript>("script");
        QTest::addColumn<int>("expectedRequests");
        QTest::addColumn<QString>("expectedFailure");
        QTest::newRow("cut short by a close: not retried")
            << FakeHttpPeer::RawScript{{0, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<ENVELOPE>"},
                                       {10, "CLOSE"}}
            << 1 << "Failed to connect to Tally: Connection closed before the whole answer arrived";
        // The failure is known from the status line: the body, however
        // long or slow, is not waited for.
        QTest::newRow("an error answer that never ends: closed at once")
            << FakeHttpPeer::RawScript{{0, "HTTP/1.1 500 Internal Server Error\r\n\r\n<html>"}, {0, "HANG"}}
            << 1 << "Tally returned HTTP 500";
    }
    void endsBrokenAnswers()
    {
        QFETCH(FakeHttpPeer::RawScript, script);
        QFETCH(int, expectedRequests);
        QFETCH(QString, expectedFailure);
        FakeHttpPeer peer;
        peer.playRaw(script);
        TallyService tally = service(peer.baseUrl());
        const auto outcome = awaitTask(tally.sendRequest(exportRequest, 2s), 10000);
        QVERIFY(!outcome.timedOut);
        QVERIFY(outcome.error);
        QCOMPARE(failureText(outcome.error), expectedFailure);
        QCOMPARE(peer.received().count("POST / HTTP/1.1"), expectedRequests);
    }

    void decodesSingleByteAnswersAsLatin1()
    {
        addFault({{"kind", "latin1"}, {"remaining", 1}});
        TallyService tally = service(_sim->baseUrl());
        const auto outcome = awaitTask(tally.sendRequest(exportRequest));
        QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
        QVERIFY2(outcome.value->contains(QChar(0xE9)), qPrintable(*outcome.value));
    }

    // TallyPrime writes UTF-16 when asked, and many installations' answers
    // come that way; the same answer must read the same in every encoding.
    void decodesUtf16Answers()
    {
        const auto plain = awaitTask(service(_sim->baseUrl()).sendRequest(exportRequest));
        QVERIFY2(plain.ok(), qPrintable(plain.errorText()));
        addFault({{"kind", "utf16"}, {"remaining", 1}});
        const auto wide = awaitTask(service(_sim->baseUrl()).sendRequest(exportRequest));
        QVERIFY2(wide.ok(), qPrintable(wide.errorText()));
        QCOMPARE(*wide.value, *plain.value);
    }

    void decodesAnswerBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");
        const QByteArray xml = "text/xml";
        QTest::newRow("utf-8") << QByteArray("Caf\xc3\xa9") << xml << QString("Café");
        QTest::newRow("latin-1") << QByteArray("Caf\xe9") << xml << QString("Café");
        QTest::newRow("broken utf-8 sequence") << QByteArray("\xc3(") << xml << QString("Ã(");
        QTest::newRow("utf-8 with its mark")
            << QByteArray("\xef\xbb\xbf<A>\xc3\xa9</A>") << xml << QString("<A>é</A>");
        QTest::newRow("utf-16le with its mark")
            << QByteArray("\xff\xfe<\0A\0>\0\xe9\0\x20\x20<\0/\0A\0>\0", 20) << xml
            << QString("<A>é\u2020</A>");
        QTest::newRow("utf-16be with its mark")
            << QByteArray("\xfe\xff\0<\0A\0>\xd8\x3d\xde\x00\0<\0/\0A\0>", 20) << xml
            << QString::fromUtf8("<A>\xf0\x9f\x98\x80</A>");
        QTest::newRow("utf-16 declared by the header, no mark")
            << QByteArray("<\0A\0/\0>\0", 8) << QByteArray("text/xml; charset=UTF-16") << QString("<A/>");
        QTest::newRow("utf-16 by its first bytes alone")
            << QByteArray("<\0?\0x\0m\0l\0", 10) << xml << QString("<?xml");
        QTest::newRow("a mark and nothing else") << QByteArray("\xff\xfe") << xml << QString();
    }
    void decodesAnswerBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, text);
        QCOMPARE(TallyService::decodeAnswer(bytes, contentType), text);
    }

    // An answer that still holds NULs after decoding is not text: a clear
    // failure naming its first characters, not records read from garbage.
    void refusesAnswersThatAreNotText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utf-16 declared as utf-8")
            << QByteArray("\0<\0E\0N\0V", 9) << QByteArray("text/xml; charset=utf-8") << QString("<ENV");
        QTest::newRow("odd length after a utf-16 mark")
            << QByteArray("\xff\xfe<\0A", 5) << QByteArray("text/xml") << QString("UTF-16");
        QTest::newRow("binary") << QByteArray("PK\x03\x04\0\0\0\0", 8) << QByteArray("text/xml")
                                << QString("PK");
    }
    void refusesAnswersThatAreNotText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, shown);
        try {
            TallyService::decodeAnswer(bytes, contentType);
            QFAIL("decoded");
        } catch (const BridgeError& error) {
            QVERIFY2(error.message().contains(shown), qPrintable(error.message()));
        }
    }

    void checksConnection()
    {
        TallyService up(_sim->baseUrl());
        const auto answering = awaitTask(up.checkConnection());
        QVERIFY(answering.ok() && *answering.value);

        TallyService down(Loopback::closedPortUrl());
        const auto silent = awaitTask(down.checkConnection(), 10000);
        QVERIFY(silent.ok());
        QVERIFY(!*silent.value);
    }
};

QTEST_GUILESS_MAIN(TestTallyGateway)
#include "test_tally_gateway.moc"
