#include <QTest>

#include "core/base/api_exception.h"
#include "core/base/bridge_error.h"
#include "core/cloud/api_answer_reader.h"
#include "core/cloud/api_request_bodies.h"
#include "core/cloud/api_response_reader.h"
#include "core/cloud/jwt_claims.h"

using Json = nlohmann::ordered_json;
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString tokenWithPayload(const QByteArray& payload)
{
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + base64Url(payload) + QStringLiteral(".c2ln");
}

QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys << QString::fromStdString(key);
    return keys;
}
} // namespace

class TestApiMessages : public QObject
{
    Q_OBJECT
private slots:
    void exceptionAndResultTextForms()
    {
        const ApiException error(QStringLiteral("Unauthorized"), 401);
        QCOMPARE(error.toString(), QStringLiteral("ApiException[401]: Unauthorized"));
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("ApiException[401]: Unauthorized"));
        QVERIFY(!error.code());

        SyncResult result;
        result.synced = 12;
        result.failed = {Json{{"guid", "g1"}, {"error", "bad"}}, Json{{"guid", "g2"}}};
        result.checkpoint = 4711;
        QCOMPARE(result.toString(), QStringLiteral("SyncResult(synced: 12, failed: 2, checkpoint: 4711)"));
    }

    // One row per line of the client's failure table, plus the answers that
    // pass through.
    void classifiesAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("errorStatus");
        QTest::addColumn<std::optional<QString>>("code");
        const std::optional<QString> none;
        const std::optional<QString> superseded = QStringLiteral("SESSION_SUPERSEDED");

        QTest::newRow("200 object") << 200 << QByteArray(R"({"success":true,"data":{}})") << true << QString()
                                    << 0 << none;
        QTest::newRow("302 object passes") << 302 << QByteArray("{}") << true << QString() << 0 << none;
        QTest::newRow("204 empty body") << 204 << QByteArray() << false
                                        << "Invalid JSON response (status 204): empty body" << 204 << none;
        QTest::newRow("200 list is not an object")
            << 200 << QByteArray("[1, 2]") << false << "Invalid JSON response (status 200): [1, 2]" << 200
            << none;
        QTest::newRow("non-JSON 401 checked before status")
            << 401 << QByteArray("Unauthorized\n") << false
            << "Invalid JSON response (status 401): Unauthorized " << 401 << none;
        QTest::newRow("401 errors.code superseded")
            << 401 << QByteArray(R"({"errors":{"code":"SESSION_SUPERSEDED"}})") << false
            << "Signed in on another machine." << 401 << superseded;
        QTest::newRow("401 top-level code superseded with message")
            << 401 << QByteArray(R"({"code":"SESSION_SUPERSEDED","message":"Signed in on PC-2"})") << false
            << "Signed in on PC-2" << 401 << superseded;
        QTest::newRow("401 errors without code falls back to top level")
            << 401 << QByteArray(R"({"errors":{"field":"x"},"code":"SESSION_SUPERSEDED"})") << false
            << "Signed in on another machine." << 401 << superseded;
        QTest::newRow("401 errors.code null falls back to top level")
            << 401 << QByteArray(R"({"errors":{"code":null},"code":"SESSION_SUPERSEDED"})") << false
            << "Signed in on another machine." << 401 << superseded;
        QTest::newRow("401 errors.code wins over top level")
            << 401 << QByteArray(R"({"errors":{"code":"TOKEN_INVALID"},"code":"SESSION_SUPERSEDED"})")
            << false << "Unauthorized" << 401 << none;
        QTest::newRow("401 without code")
            << 401 << QByteArray("{}") << false << "Unauthorized" << 401 << none;
        QTest::newRow("401 with message")
            << 401 << QByteArray(R"({"message":"Token invalid"})") << false << "Token invalid" << 401 << none;
        QTest::newRow("403 with message")
            << 403 << QByteArray(R"({"success":false,"message":"Not your company"})") << false
            << "Not your company" << 403 << none;
        QTest::newRow("500 without message")
            << 500 << QByteArray(R"({"success":false})") << false << "API error" << 500 << none;
        QTest::newRow("superseded code on a 403 is only an error")
            << 403 << QByteArray(R"({"code":"SESSION_SUPERSEDED"})") << false << "API error" << 403 << none;
        // Reading or quoting such an answer recursed once per level.
        const QByteArray deep = QByteArray(1'000'000, '[') + QByteArray(1'000'000, ']');
        const QByteArray deepMessage = R"({"message":)" + deep + "}";
        QTest::newRow("message nested a million deep")
            << 500 << deepMessage << false
            << "Invalid JSON response (status 500): " + QString::fromLatin1(deepMessage.left(300)) << 500
            << none;
        const QByteArray deepData = R"({"success":true,"data":{"failed":[{"guid":)" + deep + "}]}}";
        QTest::newRow("data nested a million deep")
            << 200 << deepData << false
            << "Invalid JSON response (status 200): " + QString::fromLatin1(deepData.left(300)) << 200
            << none;
        const QByteArray deepest = R"({"data":)" + QByteArray(65, '[') + QByteArray(65, ']') + "}";
        QTest::newRow("one level deeper than any answer")
            << 200 << deepest << false
            << "Invalid JSON response (status 200): " + QString::fromLatin1(deepest) << 200 << none;
    }
    void classifiesAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, passes);
        QFETCH(QString, message);
        QFETCH(int, errorStatus);
        QFETCH(std::optional<QString>, code);
        try {
            const Json answer = ApiResponseReader::read(status, body);
            QVERIFY2(passes, "expected an ApiException");
            QVERIFY(answer.is_object());
        } catch (const ApiException& error) {
            QVERIFY2(!passes, qPrintable(error.toString()));
            QCOMPARE(error.message(), message);
            QCOMPARE(error.statusCode(), errorStatus);
            QCOMPARE(error.code(), code);
        }
    }

    void htmlPageSnippetIsCollapsedAndCut()
    {
        QByteArray page = "<html>\n  <head>\n\t<title>Bad   Gateway</title>\n  </head>\n";
        while (page.size() < 1000)
            page += "  <p>upstream\r\n   failed</p>\n";
        try {
            ApiResponseReader::read(500, page);
            QFAIL("expected an ApiException");
        } catch (const ApiException& error) {
            QString expected = QString::fromLatin1(page.left(300));
            expected.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
            QCOMPARE(error.message(), QStringLiteral("Invalid JSON response (status 500): ") + expected);
            QVERIFY(error.message().startsWith(QStringLiteral(
                "Invalid JSON response (status 500): <html> <head> <title>Bad Gateway</title>")));
            QVERIFY(expected.size() < 300);
            QCOMPARE(error.statusCode(), 500);
        }
    }

    void malformedUtf8IsNotAnApiAnswer()
    {
        // The transport turns this into a network error.
        QVERIFY_THROWS_EXCEPTION(BridgeError,
                                 ApiResponseReader::read(200, QByteArray("{\"a\":\"\xff\xfe\"}")));
    }

    void readsTokenExpiry_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<std::optional<qint64>>("expiry");
        const std::optional<qint64> absent;

        // Payload lengths 3n+1 and 3n+2 bytes give base64 of 4n+2 and 4n+3 characters.
        const QByteArray twoShort = R"({"exp":1700000000})";   // 18 bytes → 24 chars
        const QByteArray needsTwo = R"({"exp":1700000000} )";  // 19 bytes → 4n+2
        const QByteArray needsOne = R"({"exp":1700000000}  )"; // 20 bytes → 4n+3
        QCOMPARE(base64Url(twoShort).size() % 4, 0);
        QCOMPARE(base64Url(needsTwo).size() % 4, 2);
        QCOMPARE(base64Url(needsOne).size() % 4, 3);
        QTest::newRow("no padding needed") << tokenWithPayload(twoShort) << std::optional<qint64>(1700000000);
        QTest::newRow("4n+2 gets ==") << tokenWithPayload(needsTwo) << std::optional<qint64>(1700000000);
        QTest::newRow("4n+3 gets =") << tokenWithPayload(needsOne) << std::optional<qint64>(1700000000);

        const QByteArray urlAlphabet = R"({"exp":42,"sub":"??>>~~"})";
        QVERIFY(base64Url(urlAlphabet).contains(QLatin1Char('_')) ||
                base64Url(urlAlphabet).contains(QLatin1Char('-')));
        QTest::newRow("base64url alphabet") << tokenWithPayload(urlAlphabet) << std::optional<qint64>(42);
        QTest::newRow("exp as digit text")
            << tokenWithPayload(R"({"exp":"1700000000"})") << std::optional<qint64>(1700000000);
        QTest::newRow("exp fractional") << tokenWithPayload(R"({"exp":1700000000.5})") << absent;
        QTest::newRow("exp whole but written as float")
            << tokenWithPayload(R"({"exp":1700000000.0})") << absent;
        QTest::newRow("exp text not a number") << tokenWithPayload(R"({"exp":"soon"})") << absent;
        QTest::newRow("exp text fractional") << tokenWithPayload(R"({"exp":"17.5"})") << absent;
        QTest::newRow("exp true") << tokenWithPayload(R"({"exp":true})") << absent;
        QTest::newRow("no exp") << tokenWithPayload(R"({"sub":"a"})") << absent;
        QTest::newRow("payload is a list") << tokenWithPayload(R"([1700000000])") << absent;
        QTest::newRow("payload not JSON") << tokenWithPayload("exp=1700000000") << absent;
        QTest::newRow("two parts") << QStringLiteral("abc.") + base64Url(twoShort) << absent;
        QTest::newRow("four parts") << tokenWithPayload(twoShort) + QStringLiteral(".x") << absent;
        QTest::newRow("payload of 4n+1 characters")
            << QStringLiteral("a.") + base64Url(twoShort) + QStringLiteral("A.b") << absent;
        QTest::newRow("not base64") << QStringLiteral("a.!!!!.b") << absent;
        QTest::newRow("opaque token") << QStringLiteral("4f1c2a9e") << absent;
    }
    void readsTokenExpiry()
    {
        QFETCH(QString, token);
        QFETCH(std::optional<qint64>, expiry);
        QCOMPARE(JwtClaims::expiry(token), expiry);
    }

    void otpBodiesKeepTheirOrderAndDropWhatIsMissing_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        const std::optional<QString> none;
        const std::optional<QString> empty = QString();
        QTest::newRow("verify, nothing stored")
            << QString::fromStdString(ApiRequestBodies::otpVerify(" 98765 43210 ", " 123456 ", none, none,
                                                                  QStringLiteral("guid-1"), none)
                                          .dump())
            << R"({"phone":"98765 43210","code":"123456","channel":"bridge","device_fingerprint":"guid-1"})";
        QTest::newRow("verify, empty values count as missing")
            << QString::fromStdString(
                   ApiRequestBodies::otpVerify("9876543210", "1234", empty, empty, empty, empty).dump())
            << R"({"phone":"9876543210","code":"1234","channel":"bridge"})";
        QTest::newRow("verify, everything stored")
            << QString::fromStdString(ApiRequestBodies::otpVerify(
                                          "9876543210", "1234", QStringLiteral("acc-7"), QStringLiteral("b1"),
                                          QStringLiteral("g1"), QStringLiteral("Front desk"))
                                          .dump())
            << R"({"phone":"9876543210","code":"1234","channel":"bridge","device_fingerprint":"g1","bridge_id":"b1","machine_name":"Front desk","account_id":"acc-7"})";
        QTest::newRow("select, no stored ids")
            << QString::fromStdString(
                   ApiRequestBodies::otpSelect("", "acc-2", none, QStringLiteral("g1"), none).dump())
            << R"({"select_token":"","account_id":"acc-2","channel":"bridge","device_fingerprint":"g1"})";
        QTest::newRow("select, all ids")
            << QString::fromStdString(ApiRequestBodies::otpSelect("st", "acc-2", QStringLiteral("b1"),
                                                                  QStringLiteral("g1"), QStringLiteral("PC"))
                                          .dump())
            << R"({"select_token":"st","account_id":"acc-2","channel":"bridge","device_fingerprint":"g1","bridge_id":"b1","machine_name":"PC"})";
        QTest::newRow("request trims the number")
            << QString::fromStdString(ApiRequestBodies::otpRequest(" +91 98765 43210 ").dump())
            << R"({"phone":"+91 98765 43210"})";
    }
    void otpBodiesKeepTheirOrderAndDropWhatIsMissing()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(json, expected);
    }

    void heartbeatAndRelayBodies_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("heartbeat with synced companies")
            << QString::fromStdString(
                   ApiRequestBodies::heartbeat({"A"}, {"A", "B"}, "Front desk", true, {"A"}).dump())
            << R"({"machine_name":"Front desk","status":"online","tally_connected":true,"active_companies":["A"],"all_companies":["A","B"],"synced_companies":["A"]})";
        QTest::newRow("heartbeat, empty all list sends the active one, no synced key")
            << QString::fromStdString(ApiRequestBodies::heartbeat({"A"}, {}, "unknown", false, {}).dump())
            << R"({"machine_name":"unknown","status":"online","tally_connected":false,"active_companies":["A"],"all_companies":["A"]})";
        QTest::newRow("relay done with answer")
            << QString::fromStdString(
                   ApiRequestBodies::relayResult(std::nullopt, QStringLiteral("<R/>"), true).dump())
            << R"({"status":"done","result_xml":"<R/>"})";
        QTest::newRow("relay failure without TallyPrime text")
            << QString::fromStdString(
                   ApiRequestBodies::relayResult(QStringLiteral("Ledger missing"), std::nullopt, false)
                       .dump())
            << R"({"status":"failed","result_error":"Ledger missing"})";
        QTest::newRow("relay failure with both")
            << QString::fromStdString(
                   ApiRequestBodies::relayResult(QStringLiteral("e"), QStringLiteral("x"), false).dump())
            << R"({"status":"failed","result_xml":"x","result_error":"e"})";
    }
    void heartbeatAndRelayBodies()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(json, expected);
    }

    void readsUploadAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("readCheckpoint");
        QTest::addColumn<QString>("expected"); // text form, or the failure message
        QTest::newRow("all members")
            << QByteArray(R"({"data":{"synced":3,"failed":[{"guid":"g","error":"e"}],"new_checkpoint":90}})")
            << true << "SyncResult(synced: 3, failed: 1, checkpoint: 90)";
        QTest::newRow("checkpoint is the one sent when not read")
            << QByteArray(R"({"data":{"synced":3,"new_checkpoint":90}})") << false
            << "SyncResult(synced: 3, failed: 0, checkpoint: 50)";
        QTest::newRow("no data takes every default") << QByteArray(R"({"success":true})") << true
                                                     << "SyncResult(synced: 0, failed: 0, checkpoint: 50)";
        QTest::newRow("null members take defaults")
            << QByteArray(R"({"data":{"synced":null,"failed":null}})") << true
            << "SyncResult(synced: 0, failed: 0, checkpoint: 50)";
        QTest::newRow("synced as text fails")
            << QByteArray(R"({"data":{"synced":"3"}})") << true
            << "Unexpected answer from /api/sync/x: \"synced\" is not an integer";
        QTest::newRow("synced fractional fails")
            << QByteArray(R"({"data":{"synced":2.5}})") << true
            << "Unexpected answer from /api/sync/x: \"synced\" is not an integer";
        QTest::newRow("failed not a list fails")
            << QByteArray(R"({"data":{"failed":{"guid":"g"}}})") << true
            << "Unexpected answer from /api/sync/x: \"failed\" is not a list";
        QTest::newRow("failed holding text fails")
            << QByteArray(R"({"data":{"failed":["g"]}})") << true
            << "Unexpected answer from /api/sync/x: \"failed\" holds an element that is not an object";
        QTest::newRow("data a list fails") << QByteArray(R"({"data":[1]})") << true
                                           << "Unexpected answer from /api/sync/x: \"data\" is not an object";
    }
    void readsUploadAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, readCheckpoint);
        QFETCH(QString, expected);
        const ApiAnswerReader reader(QStringLiteral("/api/sync/x"));
        try {
            const Json json = Json::parse(answer.toStdString());
            QCOMPARE(reader.syncResult(reader.data(json), 50, readCheckpoint).toString(), expected);
        } catch (const ApiException& error) {
            QCOMPARE(error.message(), expected);
            QCOMPARE(error.statusCode(), 0);
        }
    }

    void readsRelayIds_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integers") << QByteArray(R"({"data":{"ids":[4,5]}})") << "4,5";
        QTest::newRow("fractions truncate") << QByteArray(R"({"data":{"ids":[7.9,-1.5]}})") << "7,-1";
        QTest::newRow("data not an object") << QByteArray(R"({"data":[1,2]})") << "";
        QTest::newRow("no ids") << QByteArray(R"({"data":{}})") << "";
        QTest::newRow("text id fails")
            << QByteArray(R"({"data":{"ids":["4"]}})")
            << "Unexpected answer from /api/relay/pending: \"ids\" holds an element that is not a number";
    }
    void readsRelayIds()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        try {
            const QList<qint64> ids = ApiAnswerReader(QStringLiteral("/api/relay/pending"))
                                          .relayIds(Json::parse(answer.toStdString()));
            QStringList texts;
            for (qint64 id : ids)
                texts << QString::number(id);
            QCOMPARE(texts.join(QLatin1Char(',')), expected);
        } catch (const ApiException& error) {
            QCOMPARE(error.message(), expected);
        }
    }

    void otpAnswerIsDataWhenPresent()
    {
        const Json withData = Json::parse(R"({"success":true,"data":{"token":"t"}})");
        QCOMPARE(keysOf(ApiAnswerReader::dataOrWhole(withData)), QStringList{"token"});
        const Json flat = Json::parse(R"({"token":"t","user":{}})");
        QCOMPARE(keysOf(ApiAnswerReader::dataOrWhole(flat)), (QStringList{"token", "user"}));
    }
};

QTEST_GUILESS_MAIN(TestApiMessages)
#include "test_api_messages.moc"
