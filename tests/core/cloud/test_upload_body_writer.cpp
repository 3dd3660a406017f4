#include <QTest>

#include "core/cloud/upload_body_writer.h"

namespace {
using Json = UploadBodyWriter::Json;
using Records = std::vector<std::string>;
} // namespace

// The body written record by record must be the very bytes the whole tree
// dumps to: the cloud sees no difference in how the body was made.
class TestUploadBodyWriter : public QObject
{
    Q_OBJECT

private slots:
    void sameBytesAsTheWholeTree_data()
    {
        QTest::addColumn<QByteArray>("head"); // JSON of the members before the list
        QTest::addColumn<QList<QByteArray>>("records");
        QTest::newRow("no records") << QByteArray(R"({"company_name":"Acme"})") << QList<QByteArray>{};
        QTest::newRow("no head members") << QByteArray("{}") << QList<QByteArray>{R"({"name":"B/1"})"};
        QTest::newRow("escapes and text outside ASCII")
            << QByteArray(R"({"company_name":"Mehta \"Bros\" & Café Rāj\t"})")
            << QList<QByteArray>{R"({"name":"a\u0004b \"q\" \\ /","party":"Café Rāj"})",
                                 R"({"name":"\ud83d\ude00 emoji"})"};
        QTest::newRow("numbers as the tree writes them")
            << QByteArray(R"({"company_name":"N","alter_id":9007199254740993})")
            << QList<QByteArray>{R"({"a":100.0,"b":-0.0,"c":1e21,"d":0.1,"e":-12345678901234,"f":2.5e-7})",
                                 R"({"amount":1E+3,"due":null,"open":true,"list":[1,2.0,"x"]})"};
        QTest::newRow("blanks in the records go")
            << QByteArray(R"({"company_name":"S"})")
            << QList<QByteArray>{" { \"name\" : \"x\" , \"nested\" : { \"k\" : [ ] } } "};
    }
    void sameBytesAsTheWholeTree()
    {
        QFETCH(QByteArray, head);
        QFETCH(QList<QByteArray>, records);
        const Json headJson = Json::parse(head.toStdString());
        Json tree = headJson;
        tree["bills"] = Json::array();
        Records texts;
        for (const QByteArray& record : records) {
            texts.push_back(record.toStdString());
            tree["bills"].push_back(Json::parse(texts.back()));
        }
        const std::string expected = UploadBodyWriter::dump(tree);
        QCOMPARE(UploadBodyWriter::write(headJson, "bills", texts), QByteArray::fromStdString(expected));
    }

    void aRecordThatIsNotJsonFails()
    {
        const Records texts{R"({"name":"ok"})", R"({"name":)"};
        QVERIFY_THROWS_EXCEPTION(Json::parse_error, UploadBodyWriter::write(Json::object(), "bills", texts));
    }
};

QTEST_GUILESS_MAIN(TestUploadBodyWriter)
#include "test_upload_body_writer.moc"
