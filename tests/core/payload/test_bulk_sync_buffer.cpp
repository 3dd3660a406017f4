#include <random>

#include <QTest>

#include <nlohmann/json.hpp>

#include "core/payload/bulk_sync_buffer.h"
#include "core/values/json_writer.h"
#include "support/core/gunzip.h"

namespace {

const std::string emptyDocument =
    R"({"bridge_id":"br-1","company_name":"Acme \"Co\" & Sons","sync_type":"full","checkpoints":{},)"
    R"("company_info":null,"tables":{},"outstandings":[],"financial_reports":[]})";

std::string payloadOf(const BulkSyncBuffer& buffer)
{
    const QByteArray gzip = buffer.toGzippedJson();
    const std::optional<std::string> text = gunzipSingleMember(gzip);
    if (!text)
        return "<not a single gzip member>";
    return *text;
}

std::vector<std::string> records(std::initializer_list<const char*> texts)
{
    return std::vector<std::string>(texts.begin(), texts.end());
}

// Vouchers that differ enough that the compressor's back references reach
// across segment boundaries, but repeat enough to compress.
std::string voucher(std::mt19937& random, int number)
{
    static const char* parties[] = {"Sharma Traders", "Gupta & Sons", "Mehta \"Enterprises\"", "Café Rāj",
                                    "Kumar Agencies"};
    JsonWriter writer;
    writer.beginObject();
    writer.field("tally_guid", "guid-" + std::to_string(random()) + "-" + std::to_string(number));
    writer.field("voucher_number", "S/" + std::to_string(number));
    writer.field("party_ledger_name", parties[random() % 5]);
    writer.field("alter_id", qint64(number));
    writer.field("total_amount", double(random() % 10000000) / 100.0);
    writer.key("ledger_entries");
    writer.beginArray();
    for (unsigned line = 0; line < random() % 4; ++line) {
        writer.beginObject();
        writer.field("ledger_name", "Ledger " + std::to_string(random() % 300));
        writer.field("amount", -double(random() % 100000) / 100.0);
        writer.endObject();
    }
    writer.endArray();
    writer.field("narration", std::string(random() % 200, char('a' + random() % 26)));
    writer.endObject();
    return writer.take();
}

std::string joined(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& record : list) {
        if (!text.empty())
            text += ',';
        text += record;
    }
    return text;
}

} // namespace

class TestBulkSyncBuffer : public QObject
{
    Q_OBJECT

private slots:
    void emptyBufferGivesValidDocument();
    void documentKeepsItsKeyOrder();
    void largeListsSurviveSegmentedCompression();
    void clearEmptiesEverything();
    void summary_data();
    void summary();
    void injectFySnapshots_data();
    void injectFySnapshots();
    void injectFySnapshotsMatchesAbsentNameAsEmpty();
    void injectFySnapshotsReachesEveryStockItemOfALargeList();
};

void TestBulkSyncBuffer::emptyBufferGivesValidDocument()
{
    const BulkSyncBuffer buffer("br-1", "Acme \"Co\" & Sons");
    QCOMPARE(payloadOf(buffer), emptyDocument);
    QCOMPARE(buffer.summary(), QString(""));
}

void TestBulkSyncBuffer::documentKeepsItsKeyOrder()
{
    BulkSyncBuffer buffer("br-1", QStringLiteral("Café \"Co\" & Sons\t₹"));
    buffer.setCheckpoint("groups", 10);
    buffer.setCheckpoint("ledgers", 20);
    buffer.setCheckpoint("groups", 15); // replaced where it stands
    buffer.stage("account_groups", records({R"({"name":"Capital"})"}));
    buffer.stage("godowns", {}); // staged empty only: left out
    buffer.stage("ledgers", records({R"({"name":"Cash","amount":100.0})"}));
    buffer.stage("account_groups", records({R"({"name":"Loans"})"}));
    buffer.stageVouchers(records({R"({"tally_guid":"v1"})"}));
    buffer.stageOutstandings(records({R"({"party":"P"})"}));
    buffer.addFinancialReports(records({R"({"report":"bs"})", R"({"report":"pl"})"}));
    buffer.setCompanyInfo(R"({"name":"Acme"})");

    const std::string expected =
        R"({"bridge_id":"br-1","company_name":"Café \"Co\" & Sons\t₹","sync_type":"full",)"
        R"("checkpoints":{"groups":15,"ledgers":20},"company_info":{"name":"Acme"},)"
        R"("tables":{"account_groups":[{"name":"Capital"},{"name":"Loans"}],)"
        R"("ledgers":[{"name":"Cash","amount":100.0}],"vouchers":[{"tally_guid":"v1"}]},)"
        R"("outstandings":[{"party":"P"}],"financial_reports":[{"report":"bs"},{"report":"pl"}]})";
    const std::string text = payloadOf(buffer);
    QCOMPARE(text, expected);

    const auto document = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (auto it = document.begin(); it != document.end(); ++it)
        keys.push_back(it.key());
    QCOMPARE(keys, (std::vector<std::string>{"bridge_id", "company_name", "sync_type", "checkpoints",
                                             "company_info", "tables", "outstandings", "financial_reports"}));
    QCOMPARE(buffer.checkpoint("groups"), std::optional<qint64>(15));
}

void TestBulkSyncBuffer::largeListsSurviveSegmentedCompression()
{
    // Several megabytes of vouchers, staged in batches and one by one, with
    // another table and the outstandings growing in between: the text that
    // comes out must be exactly the text that went in.
    std::mt19937 random(42);
    std::vector<std::string> vouchers;
    std::vector<std::string> ledgers;
    std::vector<std::string> outstandings;
    BulkSyncBuffer buffer("br-1", "Acme");
    int number = 0;
    for (int round = 0; round < 4; ++round) {
        std::vector<std::string> batch;
        for (int i = 0; i < 4000; ++i)
            batch.push_back(voucher(random, ++number));
        vouchers.insert(vouchers.end(), batch.begin(), batch.end());
        buffer.stageVouchers(std::move(batch));

        const std::string single = voucher(random, ++number);
        vouchers.push_back(single);
        buffer.stageRecord("vouchers", single);

        ledgers.push_back(R"({"name":"Ledger )" + std::to_string(round) + R"("})");
        buffer.stage("ledgers", records({ledgers.back().c_str()}));
        std::vector<std::string> dues;
        for (int i = 0; i < 2000; ++i)
            dues.push_back(voucher(random, -i));
        outstandings.insert(outstandings.end(), dues.begin(), dues.end());
        buffer.stageOutstandings(std::move(dues));
    }
    buffer.setCheckpoint("vouchers", number);

    const std::string expected = R"({"bridge_id":"br-1","company_name":"Acme","sync_type":"full",)"
                                 R"("checkpoints":{"vouchers":)" +
                                 std::to_string(number) + R"(},"company_info":null,"tables":{"vouchers":[)" +
                                 joined(vouchers) + R"(],"ledgers":[)" + joined(ledgers) +
                                 R"(]},"outstandings":[)" + joined(outstandings) +
                                 R"(],"financial_reports":[]})";
    QVERIFY(expected.size() > 6 * 1024 * 1024);

    const QByteArray gzip = buffer.toGzippedJson();
    QCOMPARE(gzip.left(3), QByteArray("\x1f\x8b\x08"));
    QVERIFY(gzip.size() < qsizetype(expected.size() / 2));
    const std::optional<std::string> text = gunzipSingleMember(gzip);
    QVERIFY(text);
    QVERIFY(*text == expected); // QCOMPARE would print megabytes
    QCOMPARE(buffer.toGzippedJson(), gzip);
    // The pieces the upload sends are the same member.
    QByteArray pieces;
    for (const QByteArray& piece : buffer.toGzippedPieces())
        pieces += piece;
    QCOMPARE(pieces, gzip);
    QCOMPARE(buffer.recordCount("vouchers"), qsizetype(vouchers.size()));
}

void TestBulkSyncBuffer::clearEmptiesEverything()
{
    std::mt19937 random(7);
    BulkSyncBuffer buffer("br-1", "Acme \"Co\" & Sons");
    std::vector<std::string> batch;
    for (int i = 0; i < 8000; ++i)
        batch.push_back(voucher(random, i));
    buffer.stageVouchers(std::move(batch));
    buffer.stage("stock_items", records({R"({"name":"Widget"})"}));
    buffer.stageOutstandings(records({R"({"party":"P"})"}));
    buffer.addFinancialReports(records({R"({"report":"bs"})"}));
    buffer.setCheckpoint("vouchers", 9);
    buffer.setCompanyInfo(R"({"name":"Acme"})");

    buffer.clear();

    QCOMPARE(payloadOf(buffer), emptyDocument);
    QCOMPARE(buffer.summary(), QString(""));
    QVERIFY(!buffer.hasCompanyInfo());
}

void TestBulkSyncBuffer::summary_data()
{
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("outstandings");
    QTest::addColumn<int>("reports");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing staged") << QStringList{} << QList<int>{} << 0 << 0 << "";
    QTest::newRow("tables in first-staged order, then the lists")
        << QStringList{"account_groups", "ledgers", "stock_items", "vouchers"}
        << QList<int>{28, 412, 95, 3120} << 57 << 0
        << "account_groups:28, ledgers:412, stock_items:95, vouchers:3120, outstandings:57";
    QTest::newRow("empty tables left out")
        << QStringList{"godowns", "units", "account_groups"} << QList<int>{0, 3, 0} << 0 << 0 << "units:3";
    QTest::newRow("financial reports") << QStringList{} << QList<int>{} << 0 << 3 << "financial_reports:3";
    QTest::newRow("a table staged again keeps its place")
        << QStringList{"ledgers", "units", "ledgers"} << QList<int>{1, 2, 3} << 0 << 0
        << "ledgers:4, units:2";
}

void TestBulkSyncBuffer::summary()
{
    QFETCH(QStringList, tables);
    QFETCH(QList<int>, counts);
    QFETCH(int, outstandings);
    QFETCH(int, reports);
    QFETCH(QString, expected);
    const auto some = [](int count) { return std::vector<std::string>(std::size_t(count), "{}"); };
    BulkSyncBuffer buffer("br-1", "Acme");
    for (qsizetype i = 0; i < tables.size(); ++i)
        buffer.stage(tables[i], some(counts[i]));
    buffer.stageOutstandings(some(outstandings));
    buffer.addFinancialReports(some(reports));
    QCOMPARE(buffer.summary(), expected);
}

void TestBulkSyncBuffer::injectFySnapshots_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("exact name")
        << QByteArray(R"({"name":"Widget","alter_id":1})")
        << QByteArray(R"({"name":"Widget","alter_id":1,"fy_snapshots":{"2023-24":{"oQty":1.0}}})");
    QTest::newRow("capitals and trailing space fall back to lower-cased, trimmed")
        << QByteArray(R"({"name":"Bolt ","rate":2.5})")
        << QByteArray(R"({"name":"Bolt ","rate":2.5,"fy_snapshots":{"2024-25":{"oQty":2.0}}})");
    QTest::newRow("exact name wins over the lower-cased one")
        << QByteArray(R"({"name":"WIDGET"})") << QByteArray(R"({"name":"WIDGET","fy_snapshots":"upper"})");
    QTest::newRow("escaped characters in the name")
        << QByteArray(R"({"name":"Nut \"6mm\""})")
        << QByteArray(R"({"name":"Nut \"6mm\"","fy_snapshots":"nut"})");
    QTest::newRow("no match stays as it is")
        << QByteArray(R"({"name":"Washer"})") << QByteArray(R"({"name":"Washer"})");
    QTest::newRow("only the record's own name counts")
        << QByteArray(R"({"unit":{"name":"Widget"},"note":"\"name\":\"Widget\"","name":"Washer"})")
        << QByteArray(R"({"unit":{"name":"Widget"},"note":"\"name\":\"Widget\"","name":"Washer"})");
    QTest::newRow("null name matches nothing here")
        << QByteArray(R"({"name":null})") << QByteArray(R"({"name":null})");
    QTest::newRow("earlier snapshots replaced in place")
        << QByteArray(R"({"name":"WIDGET","fy_snapshots":{"old":[1,{"a":"}"}]},"b":2})")
        << QByteArray(R"({"name":"WIDGET","fy_snapshots":"upper","b":2})");
}

void TestBulkSyncBuffer::injectFySnapshots()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, expected);
    const FySnapshotMap snapshots{
        {"Widget", R"({"2023-24":{"oQty":1.0}})"}, {"WIDGET", R"("upper")"},    {"widget", R"("lower")"},
        {"bolt", R"({"2024-25":{"oQty":2.0}})"},   {"Nut \"6mm\"", R"("nut")"},
    };
    BulkSyncBuffer buffer("br-1", "Acme");
    buffer.stage("ledgers", records({R"({"name":"Widget"})"}));
    buffer.stage("stock_items", records({record.constData(), R"({"name":"Other"})"}));
    buffer.injectFySnapshots(snapshots);

    const std::string expectedTables = R"("tables":{"ledgers":[{"name":"Widget"}],"stock_items":[)" +
                                       expected.toStdString() + R"(,{"name":"Other"}]})";
    const std::string text = payloadOf(buffer);
    QVERIFY2(text.find(expectedTables) != std::string::npos, text.c_str());
    QVERIFY(nlohmann::json::accept(text));
}

void TestBulkSyncBuffer::injectFySnapshotsMatchesAbsentNameAsEmpty()
{
    BulkSyncBuffer buffer("br-1", "Acme");
    buffer.stage("stock_items", records({R"({"alter_id":5})", "{}"}));
    buffer.injectFySnapshots(FySnapshotMap{{"", R"({"2023-24":{}})"}});
    const std::string text = payloadOf(buffer);
    const std::string expected =
        R"("stock_items":[{"alter_id":5,"fy_snapshots":{"2023-24":{}}},{"fy_snapshots":{"2023-24":{}}}])";
    QVERIFY2(text.find(expected) != std::string::npos, text.c_str());
}

void TestBulkSyncBuffer::injectFySnapshotsReachesEveryStockItemOfALargeList()
{
    // More stock item text than one compressed segment holds: the list must
    // still be open to the snapshot step.
    BulkSyncBuffer buffer("br-1", "Acme");
    FySnapshotMap snapshots;
    const std::string padding(300, 'x');
    std::vector<std::string> items;
    for (int i = 0; i < 6000; ++i) {
        const std::string name = "Item " + std::to_string(i);
        items.push_back(R"({"name":")" + name + R"(","description":")" + padding + R"("})");
        snapshots.insert(QString::fromStdString(name), R"({"2023-24":{"cQty":)" + std::to_string(i) + ".0}}");
    }
    buffer.stage("stock_items", std::move(items));
    buffer.stageVouchers(records({R"({"tally_guid":"v1"})"}));
    buffer.injectFySnapshots(snapshots);

    const auto document = nlohmann::json::parse(payloadOf(buffer));
    const auto& stockItems = document["tables"]["stock_items"];
    QCOMPARE(stockItems.size(), std::size_t(6000));
    for (std::size_t i = 0; i < stockItems.size(); ++i)
        QCOMPARE(stockItems[i]["fy_snapshots"]["2023-24"]["cQty"].get<double>(), double(i));
}

QTEST_GUILESS_MAIN(TestBulkSyncBuffer)
#include "test_bulk_sync_buffer.moc"
