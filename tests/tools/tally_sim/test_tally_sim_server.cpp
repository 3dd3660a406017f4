#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>

#include "http_call.h"
#include "support/core/sim_process.h"

namespace {

QByteArray collectionRequest(const QByteArray& id, const QByteArray& variables = {},
                             const QByteArray& tdl = {})
{
    return "<ENVELOPE>\n  <HEADER>\n    <VERSION>1</VERSION>\n    <TALLYREQUEST>Export</TALLYREQUEST>\n"
           "    <TYPE>Collection</TYPE>\n    <ID>" +
           id + "</ID>\n  </HEADER>\n  <BODY>\n    <DESC>\n      <STATICVARIABLES>\n" +
           "        <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n" + variables +
           "      </STATICVARIABLES>\n" + tdl + "    </DESC>\n  </BODY>\n</ENVELOPE>\n";
}

const QByteArray listOfCompanies = collectionRequest("List of Companies");

QByteArray companiesOnDisk(const QByteArray& svpath = {})
{
    return collectionRequest(
        "Hostcmpondisk", svpath.isEmpty() ? QByteArray() : "<SVPATH>" + svpath + "</SVPATH>\n",
        "<TDL><TDLMESSAGE><COLLECTION Name='Hostcmpondisk'><TYPE>Company On Disk</TYPE>"
        "<NATIVEMETHOD>Name</NATIVEMETHOD><FETCH>Name, CmpNumStr, StartingFrom, EndingAt</FETCH>"
        "</COLLECTION></TDLMESSAGE></TDL>");
}

const QByteArray importRequest =
    "<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Import Data</TALLYREQUEST>"
    "</HEADER><BODY><IMPORTDATA><REQUESTDESC><REPORTNAME>Vouchers</REPORTNAME>"
    "</REQUESTDESC></IMPORTDATA></BODY></ENVELOPE>";

QByteArray tallyEscaped(const QString& name)
{
    return name.toUtf8().replace("&", "&amp;").replace("'", "&apos;");
}

QJsonObject json(const HttpCall& call)
{
    return QJsonDocument::fromJson(call.body).object();
}

} // namespace

class TestTallySimServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimProcess> _sim;
    const QStringList _arguments{"--port", "0", "--companies", "6", "--seed", "11"};

    QString url(const QString& path = "/") const { return _sim->baseUrl() + path; }
    QJsonObject adminGet(const QString& path) const { return json(HttpCall::get(url(path))); }
    HttpCall adminPost(const QString& path, const QJsonObject& body) const
    {
        return HttpCall::post(url(path), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    QJsonArray companies() const { return adminGet("/__admin/companies").value("companies").toArray(); }

private slots:
    void initTestCase()
    {
        _sim = std::make_unique<SimProcess>("tally-sim", _arguments);
        QVERIFY2(_sim->start(), qPrintable(_sim->output()));
    }
    void init() { QCOMPARE(adminPost("/__admin/fault/clear", {}).status, 200); }

    void answersTheServerCheck()
    {
        const HttpCall call = HttpCall::get(url());
        QCOMPARE(call.status, 200);
        QCOMPARE(call.contentType, QByteArray("text/xml; charset=utf-8"));
        QCOMPARE(call.body, QByteArray("<RESPONSE>TallyPrime Server is Running</RESPONSE>"));
    }

    void sameSeedGivesTheSameAnswerBytes()
    {
        SimProcess twin("tally-sim", _arguments);
        QStringList otherArguments = _arguments;
        otherArguments.last() = "12";
        SimProcess other("tally-sim", otherArguments);
        QVERIFY2(twin.start() && other.start(), qPrintable(twin.output() + other.output()));
        for (const QByteArray& request : {listOfCompanies, companiesOnDisk()}) {
            const QByteArray mine = HttpCall::post(url(), request).body;
            QVERIFY(mine.contains("MSTDEPTYPE=\"2\">\r\n    <COMPANY"));
            QCOMPARE(HttpCall::post(twin.baseUrl() + "/", request).body, mine);
            QVERIFY(HttpCall::post(other.baseUrl() + "/", request).body != mine);
        }
    }

    void listsTheOpenCompaniesInBothForms()
    {
        const HttpCall call = HttpCall::post(url(), listOfCompanies);
        QCOMPARE(call.status, 200);
        int elements = 0;
        int attributes = 0;
        for (const QJsonValue& value : companies()) {
            const QJsonObject company = value.toObject();
            const QByteArray name = tallyEscaped(company.value("name").toString());
            // The first half carry the name as attribute and as NAME element.
            const bool asElement = call.body.contains("<NAME>" + name + "</NAME>");
            const bool asAttribute = call.body.contains("<COMPANY NAME=\"" + name + "\" RESERVEDNAME=\"\">");
            QCOMPARE(asAttribute, company.value("open").toBool());
            elements += asElement;
            attributes += asAttribute;
        }
        QCOMPARE(elements, 2);
        QCOMPARE(attributes, 3);
        QCOMPARE(call.body.count("\n"), call.body.count("\r\n"));
    }

    void listsTheCompaniesOnDiskOfItsDataFolder_data()
    {
        QTest::addColumn<QByteArray>("svpath");
        QTest::addColumn<int>("listed");
        QTest::newRow("no folder named") << QByteArray() << 6;
        QTest::newRow("its folder, other letter case")
            << QByteArray("c:\\users\\public\\tallyprime\\data") << 6;
        QTest::newRow("another folder") << QByteArray("C:\\Tally\\Data") << 0;
    }
    void listsTheCompaniesOnDiskOfItsDataFolder()
    {
        QFETCH(QByteArray, svpath);
        QFETCH(int, listed);
        const HttpCall call = HttpCall::post(url(), companiesOnDisk(svpath));
        QCOMPARE(call.status, 200);
        QCOMPARE(int(call.body.count("<COMPANYONDISK>")), listed);
        if (listed > 0) {
            for (const QJsonValue& value : companies()) {
                const QJsonObject company = value.toObject();
                QVERIFY(call.body.contains("<NAME TYPE=\"String\">" +
                                           tallyEscaped(company.value("name").toString()) +
                                           "</NAME>\r\n     <CMPNUMSTR TYPE=\"String\">" +
                                           company.value("number").toString().toUtf8() + "</CMPNUMSTR>"));
            }
        }
        const QJsonValue lastPath = adminGet("/__admin/state").value("last_svpath");
        QCOMPARE(lastPath.isNull(), svpath.isEmpty());
        QCOMPARE(lastPath.toString().toUtf8(), svpath);
    }

    void opensTheCompaniesATestNames()
    {
        const QJsonArray before = companies();
        QJsonArray originallyOpen;
        for (const QJsonValue& value : before) {
            if (value.toObject().value("open").toBool())
                originallyOpen.append(value.toObject().value("name"));
        }
        const QString lastName = before.last().toObject().value("name").toString();

        QCOMPARE(adminPost("/__admin/companies", {{"open", QJsonArray{lastName}}}).status, 200);
        const QByteArray answer = HttpCall::post(url(), listOfCompanies).body;
        QCOMPARE(int(answer.count("<COMPANY>\r\n") + answer.count("<COMPANY NAME=")), 1);
        QVERIFY(answer.contains(tallyEscaped(lastName)));

        const HttpCall unknown = adminPost("/__admin/companies", {{"open", QJsonArray{"No Such Company"}}});
        QCOMPARE(unknown.status, 400);
        QCOMPARE(HttpCall::post(url(), listOfCompanies).body, answer);

        QCOMPARE(adminPost("/__admin/companies", {{"open", originallyOpen}}).status, 200);
        QCOMPARE(companies(), before);
    }

    void faultsSpoilAnswers_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("bodyBytes"); // -1: the whole answer
        QTest::addColumn<int>("atLeastMs");

        QTest::newRow("status 500") << QJsonObject{{"kind", "http500"}} << listOfCompanies << 500 << -1 << 0;
        QTest::newRow("closed without an answer")
            << QJsonObject{{"kind", "refuse"}} << listOfCompanies << 0 << 0 << 0;
        QTest::newRow("reset after the head and 40 bytes")
            << QJsonObject{{"kind", "reset"}, {"bytes", 40}} << companiesOnDisk() << 200 << 40 << 0;
        QTest::newRow("closed cleanly after the head and 40 bytes")
            << QJsonObject{{"kind", "truncate"}, {"bytes", 40}} << companiesOnDisk() << 200 << 40 << 0;
        QTest::newRow("body sent slowly") << QJsonObject{{"kind", "slow"}, {"bytes", 100}, {"ms", 150}}
                                          << companiesOnDisk() << 200 << -1 << 150;
        QTest::newRow("head delayed")
            << QJsonObject{{"kind", "delay"}, {"ms", 800}} << listOfCompanies << 200 << -1 << 800;
        QTest::newRow("single-byte answer")
            << QJsonObject{{"kind", "latin1"}} << companiesOnDisk() << 200 << -1 << 0;
        QTest::newRow("fault for other requests")
            << QJsonObject{{"kind", "http500"}, {"match", "Hostcmpondisk"}} << listOfCompanies << 200 << -1
            << 0;
    }
    void faultsSpoilAnswers()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(int, bodyBytes);
        QFETCH(int, atLeastMs);
        const QByteArray whole = HttpCall::post(url(), request).body;
        QCOMPARE(adminPost("/__admin/fault", fault).status, 200);

        const HttpCall call = HttpCall::post(url(), request);
        QCOMPARE(call.status, status);
        QVERIFY(call.elapsedMs >= atLeastMs);
        if (status == 0)
            QVERIFY(call.error != QNetworkReply::NoError);
        // Qt does not always report a reset after part of the body as an
        // error; the short body is what shows it.
        if (bodyBytes >= 0) {
            QCOMPARE(int(call.body.size()), bodyBytes);
            QVERIFY(whole.startsWith(call.body));
        } else if (status == 500) {
            QCOMPARE(call.body, QByteArray("Internal Server Error"));
        } else if (fault.value("kind") == "latin1") {
            QVERIFY(call.body.contains('\xe9'));
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8(call.body);
            QVERIFY(utf8.hasError());
            QCOMPARE(QString::fromLatin1(call.body), QString::fromUtf8(whole));
        } else {
            QCOMPARE(call.body, whole);
        }
    }

    void answersMalformedRequestsAsTallyPrime_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray unknownRequest = "<RESPONSE>Unknown Request, cannot be processed</RESPONSE>\r\n";
        QTest::newRow("empty") << QByteArray() << unknownRequest;
        QTest::newRow("not XML") << QByteArray("hello, Tally") << unknownRequest;
        QTest::newRow("cut short") << listOfCompanies.left(80) << unknownRequest;
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe<\x01", 5) << unknownRequest;
        QTest::newRow("no envelope") << QByteArray("<A><B/></A>") << unknownRequest;
        QTest::newRow("header without an ID")
            << QByteArray("<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST></HEADER>"
                          "</ENVELOPE>")
            << unknownRequest;
    }
    void answersMalformedRequestsAsTallyPrime()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        const HttpCall call = HttpCall::post(url(), request);
        QCOMPARE(call.status, 200);
        QCOMPARE(call.body, answer);
        QCOMPARE(HttpCall::get(url()).status, 200);
    }

    void receivesImports()
    {
        const int before = adminGet("/__admin/state").value("imports_received").toInt();
        const HttpCall call = HttpCall::post(url(), importRequest);
        QCOMPARE(call.status, 200);
        QVERIFY(call.body.startsWith("<RESPONSE>\r\n <CREATED>0</CREATED>\r\n"));
        const QJsonObject state = adminGet("/__admin/state");
        QCOMPARE(state.value("imports_received").toInt(), before + 1);
        QCOMPARE(state.value("last_import").toString().toUtf8(), importRequest);
    }

    void rejectsBadAdminArguments_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("unknown fault kind") << "/__admin/fault" << QByteArray(R"({"kind":"explode"})");
        QTest::newRow("negative count") << "/__admin/fault" << QByteArray(R"({"kind":"delay","count":-1})");
        QTest::newRow("count not a number")
            << "/__admin/fault" << QByteArray(R"({"kind":"delay","count":"x"})");
        QTest::newRow("body not JSON") << "/__admin/fault" << QByteArray("kind=delay");
        QTest::newRow("open not a list") << "/__admin/companies" << QByteArray(R"({"open":"Acme"})");
        QTest::newRow("pause too long") << "/__admin/pause" << QByteArray(R"({"ms":600000})");
    }
    void rejectsBadAdminArguments()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        const HttpCall call = HttpCall::post(url(path), body);
        QCOMPARE(call.status, 400);
        QVERIFY(json(call).contains("error"));
        QVERIFY(adminGet("/__admin/state").value("faults").toArray().isEmpty());
    }

    void refusesConnectionsWhilePaused()
    {
        QCOMPARE(adminPost("/__admin/pause", {{"ms", 1500}}).status, 200);
        QCOMPARE(HttpCall::get(url()).error, QNetworkReply::ConnectionRefusedError);
        HttpCall call;
        for (int attempt = 0; attempt < 50 && call.status != 200; ++attempt) {
            QTest::qWait(200);
            call = HttpCall::get(url());
        }
        QCOMPARE(call.status, 200);
    }
};

QTEST_GUILESS_MAIN(TestTallySimServer)
#include "test_tally_sim_server.moc"
