// A whole first sync of an emulated company with two financial years of
// books, then an incremental round: the cloud must end up holding what the
// books say, record for record and field for field, and an alteration of two
// vouchers must travel by itself.
#include <cmath>
#include <memory>
#include <set>

#include <QDate>
#include <QTest>
#include <QUrl>

#include "services/cloud/api_service.h"
#include "support/core/await_task.h"
#include "support/services/mirror_sim_fixture.h"

using Json = JsonRecords::Json;

namespace {

QString ymd(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

double rate4(double value, double quantity)
{
    return quantity == 0 ? 0.0 : std::round(value / quantity * 10000.0) / 10000.0;
}

// Every record of `expected` is in `actual` (matched by `key`) with the same
// fields; both hold the same number of records.
QString compareTables(const char* table, const Json& expected, const Json& actual, const char* key)
{
    if (!expected.is_array() || !actual.is_array())
        return QStringLiteral("%1: not lists").arg(table);
    if (expected.size() != actual.size())
        return QStringLiteral("%1: %2 expected, %3 held").arg(table).arg(expected.size()).arg(actual.size());
    for (const Json& record : expected) {
        const Json* found = JsonRecords::find(actual, key, record[key]);
        if (!found)
            return QStringLiteral("%1 %2 missing").arg(table, JsonRecords::text(record[key]));
        const QString diff = JsonRecords::difference(record, *found);
        if (!diff.isEmpty())
            return QStringLiteral("%1 %2: %3").arg(table, JsonRecords::text(record[key]), diff);
    }
    return QString();
}

} // namespace

class TestFullSyncSim : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<MirrorSimFixture> _sim;
    QList<QPair<QString, QString>> _years; // from, to
    Json _firstSync;                       // what the cloud held right after the first sync

private slots:
    void initTestCase()
    {
        _sim = std::make_unique<MirrorSimFixture>();
        QVERIFY2(_sim->start({"--companies", "1", "--vouchers", "700", "--years", "2", "--ledgers", "60",
                              "--items", "25"}),
                 qPrintable(_sim->error()));
        const QDate today = QDate::currentDate();
        const int current = today.month() >= 4 ? today.year() : today.year() - 1;
        for (int year = current - 1; year <= current; ++year)
            _years.append({QString::number(year) + QStringLiteral("0401"),
                           QString::number(year + 1) + QStringLiteral("0331")});

        auto mirror = _sim->mirror();
        const auto outcome = awaitTask(mirror->syncEverything(ApiService::bridgeId.value_or(QString()),
                                                              _sim->company(), [](const QString&, double) {}),
                                       240000);
        QVERIFY2(outcome.ok(), qPrintable(_sim->logText()));
        for (const QString& line : std::as_const(_sim->log()))
            QVERIFY2(!line.contains(QStringLiteral("error")) && !line.contains(QStringLiteral("SKIPPED")),
                     qPrintable(line));
        _firstSync = _sim->held();
    }
    void cleanupTestCase() { _sim.reset(); }

    // A full sync replaces the company's copy in the cloud: a collection
    // that TallyPrime failed to give must never reach it shrunken. One
    // failure is retried; a second fails the sync with nothing uploaded.
    void aFailedCollectionNeverShrinksTheCloud_data()
    {
        QTest::addColumn<QString>("match");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("stock items, once") << QStringLiteral("StockItemCollection") << 1 << true;
        QTest::newRow("stock items, twice") << QStringLiteral("StockItemCollection") << 2 << false;
        QTest::newRow("groups, twice") << QStringLiteral("ZK_GroupReport") << 2 << false;
        QTest::newRow("one year's vouchers, once") << QStringLiteral("ZK_VoucherReport") << 1 << true;
        QTest::newRow("one year's vouchers, twice") << QStringLiteral("ZK_VoucherReport") << 2 << false;
    }

    void aFailedCollectionNeverShrinksTheCloud()
    {
        QFETCH(QString, match);
        QFETCH(int, count);
        QFETCH(bool, succeeds);
        const QString bridge = ApiService::bridgeId.value_or(QString());
        // Runs before anything alters the books: the first sync is the
        // fault-free reference.
        QVERIFY(!_firstSync["tables"]["vouchers"].empty());
        _sim->simPost(QStringLiteral("/__admin/fault"),
                      Json{{"kind", "http500"}, {"count", count}, {"match", match.toStdString()}});
        auto faulted = _sim->mirror();
        const auto outcome = awaitTask(faulted->syncEverything(bridge, _sim->company(), nullptr), 240000);
        _sim->simPost(QStringLiteral("/__admin/fault/clear"), Json::object());
        QCOMPARE(outcome.ok(), succeeds);
        // A failure the retry mended is none.
        if (succeeds)
            QCOMPARE(faulted->failedSteps(), 0);
        QVERIFY2(_sim->logText().contains(QStringLiteral("retrying once")), qPrintable(_sim->logText()));
        const Json held = _sim->held();
        for (const char* part : {"tables", "checkpoints", "company_info"})
            QVERIFY2(held[part] == _firstSync[part],
                     qPrintable(QString::fromLatin1(part) + '\n' + _sim->logText()));
    }

    void everyVoucherOfEveryYearArrives()
    {
        const Json books = _sim->sim(QStringLiteral("/__admin/vouchers"));
        const Json& expected = books["vouchers"];
        QVERIFY(expected.size() == 700);
        std::set<QString> years;
        for (const Json& voucher : expected)
            years.insert(QString::fromStdString(voucher.value("voucher_date", "")).left(4));
        QVERIFY2(years.size() >= 2, "the books span more than one year");
        const Json held = _sim->held();
        const QString diff = compareTables("vouchers", expected, held["tables"]["vouchers"], "tally_guid");
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        qint64 highest = 0;
        for (const Json& voucher : expected)
            highest = std::max(highest, voucher.value("alter_id", qint64(0)));
        QCOMPARE(JsonRecords::text(held["checkpoints"]["vouchers"]), JsonRecords::text(Json(highest)));
    }

    void everyYearsStockSnapshotArrives()
    {
        const Json held = _sim->held()["tables"]["stock_items"];
        QVERIFY(held.is_array() && !held.empty());
        int snapshots = 0;
        for (const auto& [from, to] : std::as_const(_years)) {
            const std::string key = (from.left(4) + QLatin1Char('-') + to.mid(2, 2)).toStdString();
            const Json books = _sim->sim(QStringLiteral("/__admin/masters"),
                                         QStringLiteral("kind=Stock%20Item&from=%1&to=%2").arg(from, to));
            QVERIFY2(books.contains("stock_items"), books.dump().c_str());
            for (const Json& item : books["stock_items"]) {
                const double oQty = item.value("opening_qty", 0.0), oVal = item.value("opening_value", 0.0);
                const double cQty = item.value("closing_qty", 0.0), cVal = item.value("closing_value", 0.0);
                const Json* record = JsonRecords::find(held, "name", item["name"]);
                QVERIFY2(record, item["name"].dump().c_str());
                const Json* snapshot =
                    record->contains("fy_snapshots") && (*record)["fy_snapshots"].contains(key)
                        ? &(*record)["fy_snapshots"][key]
                        : nullptr;
                if (oQty == 0 && oVal == 0 && cQty == 0 && cVal == 0) {
                    QVERIFY2(!snapshot, item["name"].dump().c_str());
                    continue;
                }
                QVERIFY2(snapshot, qPrintable(QStringLiteral("%1 has no %2")
                                                  .arg(QString::fromStdString(item["name"].dump()),
                                                       QString::fromStdString(key))));
                const Json expected{{"oQty", oQty}, {"oVal", oVal}, {"oRate", rate4(oVal, oQty)},
                                    {"cQty", cQty}, {"cVal", cVal}, {"cRate", rate4(cVal, cQty)}};
                const QString diff = JsonRecords::difference(expected, *snapshot);
                QVERIFY2(diff.isEmpty(),
                         qPrintable(QString::fromStdString(item["name"].dump() + " " + key) + ": " + diff));
                ++snapshots;
            }
        }
        QVERIFY(snapshots > 0);
    }

    void partyBalancesAndOpenBillsArrive()
    {
        const QDate today = QDate::currentDate();
        const Json books =
            _sim->sim(QStringLiteral("/__admin/masters"),
                      QStringLiteral("kind=Ledger&from=%1&to=%2").arg(_years.last().first, ymd(today)));
        const std::set<std::string> partyGroups{"Sundry Debtors", "Sundry Creditors", "Creditors for Goods",
                                                "Creditor for Goods", "Debtors"};
        Json expected = Json::array();
        for (const Json& ledger : books["ledgers"]) {
            if (!partyGroups.count(ledger.value("parent", "")) || ledger.value("closing_balance", 0.0) == 0.0)
                continue;
            expected.push_back({{"ledger_name", ledger["name"]},
                                {"tally_guid", ledger["tally_guid"]},
                                {"master_id", ledger["master_id"]},
                                {"parent", ledger["parent"]},
                                {"balance", ledger["closing_balance"]},
                                {"opening_balance", ledger["opening_balance"]},
                                {"as_of_date", ymd(today).toStdString()}});
        }
        QVERIFY(!expected.empty());
        const Json held = _sim->held();
        QString diff = compareTables("outstandings", expected, held["tables"]["outstandings"], "ledger_name");
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        const Json bills = _sim->sim(QStringLiteral("/__admin/bills"))["bills"];
        QVERIFY(!bills.empty());
        diff = compareTables("bills", bills, held["tables"]["bills"], "bill_id");
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void everyYearsReportsArriveAndAddUp()
    {
        const Json reports = _sim->held()["tables"]["financial_reports"];
        for (const auto& [from, to] : std::as_const(_years)) {
            QStringList types;
            for (const Json& report : reports) {
                if (report.value("fy_from", "") != from.toStdString())
                    continue;
                QCOMPARE(QString::fromStdString(report.value("fy_to", "")), to);
                types << QString::fromStdString(report.value("report_type", ""));
                const Json& data = report["data"];
                QVERIFY2(!data["rows"].empty(), report.dump().c_str());
                if (report["report_type"] == "trial_balance") {
                    // The exploded report shows every group over its
                    // ledgers: the totals are the ledgers' own, once.
                    double debit = 0.0, credit = 0.0;
                    const Json books = _sim->sim(QStringLiteral("/__admin/masters"),
                                                 QStringLiteral("kind=Ledger&from=%1&to=%2").arg(from, to));
                    for (const Json& ledger : books["ledgers"]) {
                        const double closing = ledger.value("closing_balance", 0.0);
                        (closing < 0 ? debit : credit) += std::abs(closing);
                    }
                    QVERIFY2(std::abs(data["total_debit"].get<double>() - debit) < 0.005 &&
                                 std::abs(data["total_credit"].get<double>() - credit) < 0.005,
                             qPrintable(QStringLiteral("%1 %2: ledgers %3 / %4, report %5")
                                            .arg(from)
                                            .arg(to)
                                            .arg(debit, 0, 'f', 2)
                                            .arg(credit, 0, 'f', 2)
                                            .arg(QString::fromStdString(data["total_debit"].dump() + " / " +
                                                                        data["total_credit"].dump()))));
                    QVERIFY2(std::abs(debit - credit) < 0.005, data.dump().c_str());
                }
                if (report["report_type"] == "profit_loss")
                    QVERIFY2(std::abs(data["net_profit"].get<double>() -
                                      (data["total_income"].get<double>() -
                                       data["total_expense"].get<double>())) < 0.005,
                             data.dump().c_str());
            }
            types.sort();
            QCOMPARE(types, QStringList({"balance_sheet", "profit_loss", "trial_balance"}));
        }
    }

    // TallyPrime leaves a zero balance empty: the balance refresh must send
    // such ledgers as 0, or a balance that went to zero would stay in the
    // cloud for good.
    void zeroBalancesArriveAsZero()
    {
        const Json books = _sim->sim(QStringLiteral("/__admin/masters"), QStringLiteral("kind=Ledger"));
        QStringList zero;
        for (const Json& ledger : books["ledgers"]) {
            if (ledger.value("closing_balance", 1.0) == 0.0)
                zero << QString::fromStdString(ledger.value("name", ""));
        }
        QVERIFY2(!zero.isEmpty(), "the books have ledgers with a zero balance");

        auto mirror = _sim->mirror();
        QVERIFY(awaitTask(mirror->mirrorMastersIncremental(_sim->company()), 120000).ok());
        const QString submitted = QStringLiteral("/ %1 submitted").arg(books["ledgers"].size());
        bool refreshed = false;
        for (const QString& line : std::as_const(_sim->log())) {
            QVERIFY2(!line.contains(QStringLiteral("error")), qPrintable(line));
            refreshed |=
                line.startsWith(QStringLiteral("Balance refresh done [OK]")) && line.endsWith(submitted);
        }
        QVERIFY2(refreshed, qPrintable(_sim->logText()));
        const Json held = _sim->held()["tables"]["ledgers"];
        for (const QString& name : std::as_const(zero)) {
            const Json* ledger = JsonRecords::find(held, "name", name.toStdString());
            QVERIFY2(ledger && (*ledger)["closing_balance"] == 0.0, qPrintable(name));
        }
    }

    // With the books unchanged, an incremental round must leave every
    // ledger as the full sync stored it: the balance refresh may neither
    // wipe the opening balance nor count entries dated after today.
    void anIncrementalRoundKeepsTheLedgersOfAFullSync()
    {
        auto mirror = _sim->mirror();
        QVERIFY(awaitTask(mirror->mirrorMastersIncremental(_sim->company()), 120000).ok());
        const QString diff = compareTables("ledgers", _firstSync["tables"]["ledgers"],
                                           _sim->held()["tables"]["ledgers"], "tally_guid");
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void twoAlteredVouchersTravelAlone()
    {
        const auto& [from, to] = _years.last();
        const Json current =
            _sim->sim(QStringLiteral("/__admin/vouchers"), QStringLiteral("from=%1&to=%2").arg(from, to));
        QVERIFY(current["vouchers"].size() >= 2);
        const qint64 floor = current.value("last_alter_id", qint64(0));
        QStringList guids;
        for (const char* narration : {"Altered after the first sync", "Altered again"}) {
            const Json& voucher = current["vouchers"][guids.size() * 5];
            guids << QString::fromStdString(voucher.value("tally_guid", ""));
            const Json altered = _sim->simPost(QStringLiteral("/__admin/voucher/alter"),
                                               Json{{"company", _sim->company().toStdString()},
                                                    {"guid", voucher["tally_guid"]},
                                                    {"fields", {{"narration", narration}}}});
            QVERIFY2(altered.value("alter_id", qint64(0)) > floor, altered.dump().c_str());
        }

        auto mirror = _sim->mirror();
        QVERIFY(awaitTask(mirror->mirrorCurrentFYVouchers(_sim->company()), 60000).ok());
        QVERIFY2(_sim->log().contains(QStringLiteral("Current FY: 2 vouchers collected")),
                 qPrintable(_sim->logText()));
        QVERIFY2(_sim->log().contains(QStringLiteral("Current FY: 2 vouchers synced [OK]")),
                 qPrintable(_sim->logText()));

        const Json books = _sim->sim(QStringLiteral("/__admin/vouchers"));
        const Json held = _sim->held();
        for (const QString& guid : std::as_const(guids)) {
            const Json* expected = JsonRecords::find(books["vouchers"], "tally_guid", guid.toStdString());
            const Json* arrived =
                JsonRecords::find(held["tables"]["vouchers"], "tally_guid", guid.toStdString());
            QVERIFY(expected && arrived);
            const QString diff = JsonRecords::difference(*expected, *arrived);
            QVERIFY2(diff.isEmpty(), qPrintable(guid + ": " + diff));
        }
        QCOMPARE(JsonRecords::text(held["checkpoints"]["vouchers"]),
                 JsonRecords::text(Json(books.value("last_alter_id", qint64(0)))));

        // Nothing new since: the next round sends nothing.
        _sim->log().clear();
        QVERIFY(awaitTask(mirror->mirrorCurrentFYVouchers(_sim->company()), 60000).ok());
        QVERIFY2(_sim->log().contains(QStringLiteral("Current FY: no vouchers")),
                 qPrintable(_sim->logText()));
    }

    // One answer in a single-byte code page among UTF-8 ones: the month is
    // asked for again, and that answer, in UTF-8, must not be read as
    // Latin-1 ("Café" would arrive as "CafÃ©").
    void aLatin1AnswerAmongUtf8OnesStoresTheSameText()
    {
        const auto& [from, to] = _years.first();
        const Json year =
            _sim->sim(QStringLiteral("/__admin/vouchers"), QStringLiteral("from=%1&to=%2").arg(from, to));
        QVERIFY(!year["vouchers"].empty());
        const Json& voucher = year["vouchers"][0];
        const std::string narration = "Paid at Caf\u00e9 Madras, in full";
        _sim->simPost(QStringLiteral("/__admin/voucher/alter"),
                      Json{{"company", _sim->company().toStdString()},
                           {"guid", voucher["tally_guid"]},
                           {"fields", {{"narration", narration}}}});
        _sim->simPost(QStringLiteral("/__admin/fault"),
                      Json{{"kind", "latin1"}, {"count", 1}, {"match", "ZK_VoucherReport"}});
        auto mirror = _sim->mirror();
        const auto outcome = awaitTask(
            mirror->syncEverything(ApiService::bridgeId.value_or(QString()), _sim->company(), nullptr),
            240000);
        _sim->simPost(QStringLiteral("/__admin/fault/clear"), Json::object());
        QVERIFY2(outcome.ok(), qPrintable(_sim->logText()));
        const Json held = _sim->held();
        const Json* arrived =
            JsonRecords::find(held["tables"]["vouchers"], "tally_guid", voucher["tally_guid"]);
        QVERIFY(arrived);
        QCOMPARE(QString::fromStdString(arrived->value("narration", "")), QString::fromStdString(narration));
    }

    // Many installations answer in UTF-16: a first sync of the same books
    // through answers in UTF-16LE must store exactly what the UTF-8 run did.
    // Last, since its cloud takes over the client's process-wide settings.
    void utf16AnswersStoreTheSameRecords()
    {
        MirrorSimFixture wide;
        QVERIFY2(wide.start({"--companies", "1", "--vouchers", "700", "--years", "2", "--ledgers", "60",
                             "--items", "25"}),
                 qPrintable(wide.error()));
        QCOMPARE(wide.company(), _sim->company());
        wide.simPost(QStringLiteral("/__admin/fault"), Json{{"kind", "utf16"}});
        auto mirror = wide.mirror();
        const auto outcome = awaitTask(mirror->syncEverything(ApiService::bridgeId.value_or(QString()),
                                                              wide.company(), [](const QString&, double) {}),
                                       240000);
        QVERIFY2(outcome.ok(), qPrintable(wide.logText()));
        for (const QString& line : std::as_const(wide.log()))
            QVERIFY2(!line.contains(QStringLiteral("error")) && !line.contains(QStringLiteral("SKIPPED")),
                     qPrintable(line));
        const Json state = wide.sim(QStringLiteral("/__admin/state"));
        QVERIFY2(state.dump().find("utf16") != std::string::npos, state.dump().c_str());

        QCOMPARE(QString::fromStdString(wide.held()["company_info"].dump()),
                 QString::fromStdString(_firstSync["company_info"].dump()));
        QCOMPARE(QString::fromStdString(wide.held()["checkpoints"].dump()),
                 QString::fromStdString(_firstSync["checkpoints"].dump()));
        const Json& expected = _firstSync["tables"];
        const Json held = wide.held()["tables"];
        QVERIFY(!expected.empty());
        for (const auto& [table, records] : expected.items()) {
            QVERIFY2(held.contains(table), table.c_str());
            QVERIFY2(held[table] == records,
                     qPrintable(QString::fromStdString(table) + ": " +
                                (records.is_array() && held[table].is_array() && !records.empty() &&
                                         !held[table].empty()
                                     ? JsonRecords::difference(records[0], held[table][0])
                                     : QStringLiteral("differs"))));
        }
        QCOMPARE(held.size(), expected.size());
    }
};

QTEST_GUILESS_MAIN(TestFullSyncSim)
#include "test_full_sync_sim.moc"
