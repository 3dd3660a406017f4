// The inventory masters, voucher types and GST registrations of an emulated
// TallyPrime company, mirrored into the emulated cloud: what arrives must be
// what the books say, and an alteration in the books must travel by itself.
#include "support/fake_secret_protector.h"

#include "core/bulk_sync_buffer.h"
#include "services/api_service.h"
#include "services/mirror_service.h"
#include "services/preferences.h"
#include "services/protected_token_store.h"
#include "support/await_task.h"
#include "support/cloud_fixture.h"
#include "support/json_records.h"
#include "support/sim_process.h"
#include "support/temp_environment.h"

#include <QTest>
#include <QUrlQuery>
#include <memory>

using Json = ApiService::Json;

namespace {

// These are the tables compared record by record after the full sync; each must be non-empty in
// the books.
const char* const tables[] = {"stock_groups", "stock_items",   "godowns",
                              "units",        "voucher_types", "gst_registrations"};

QString js(const Json& value)
{
    return JsonRecords::text(value);
}

Json call(const QString& baseUrl, const QByteArray& method, const QString& path, const Json& body = Json())
{
    return JsonRecords::call(baseUrl, method, path, body);
}

} // namespace

class TestMirrorInventorySim : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<CloudFixture> _cloud;
    std::unique_ptr<SimProcess> _tallySim;
    std::unique_ptr<TempEnvironment> _env;
    QString _company;
    QStringList _log;

    // Each new service starts with a fresh log, so a test's log holds only lines from the service
    // it just made.
    std::unique_ptr<MirrorService> _mirror()
    {
        _log.clear();
        return std::make_unique<MirrorService>(TallyService(_tallySim->baseUrl()),
                                               [this](const QString& line) { _log << line; });
    }

    // Reads the simulator's own view of the company's masters. The name is URL-encoded as a query
    // item so that spaces or & in it survive.
    Json _books()
    {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("company"), _company);
        return call(_tallySim->baseUrl(), "GET",
                    QStringLiteral("/__admin/masters?") + query.toString(QUrl::FullyEncoded));
    }

    // A company absent from the cloud gives an empty object, so the lookups that follow find no
    // tables instead of failing.
    Json _cloudCompany()
    {
        const Json dump = _cloud->dump();
        const std::string key = _company.toStdString();
        return dump.is_object() && dump.contains(key) ? dump[key] : Json::object();
    }

    // Waits up to 120 s and keeps only whether the task succeeded; the error text is dropped.
    bool _run(QCoro::Task<void>&& task)
    {
        const TaskOutcome<void> outcome = awaitTask(std::move(task), 120000);
        return outcome.ok();
    }

private slots:
    void initTestCase()
    {
        // Port 0 lets the simulator pick its own port, and it emulates one company with 40 items.
        // The first company the simulator reports as open is the one mirrored.
        _tallySim = std::make_unique<SimProcess>(
            QStringLiteral("tally-sim"), QStringList{"--port", "0", "--companies", "1", "--items", "40"});
        QVERIFY2(_tallySim->start(), qPrintable(_tallySim->output()));
        const Json companies = call(_tallySim->baseUrl(), "GET", QStringLiteral("/__admin/companies"));
        for (const Json& company : companies.value("companies", Json::array())) {
            if (company.value("open", false)) {
                _company = QString::fromStdString(company.value("name", ""));
                break;
            }
        }
        QVERIFY(!_company.isEmpty());

        _env = std::make_unique<TempEnvironment>();
        Preferences::resetForTesting();
        ProtectedTokenStore::setProtector(std::make_unique<FakeSecretProtector>());
        ApiService::resetForTesting();
        _cloud = std::make_unique<CloudFixture>();
        QVERIFY2(_cloud->start(), qPrintable(_cloud->output()));
    }
    void cleanupTestCase()
    {
        ApiService::resetForTesting();
        Preferences::resetForTesting();
        _cloud.reset();
        _tallySim.reset();
        _env.reset();
    }

    // Mirrors each kind of master into one bulk buffer and checks that no log line reports an
    // error or something not read. It then imports the gzipped buffer in one call. Afterwards each
    // table must hold as many records as the books do. Each book record must be matched by
    // tally_guid with no field difference. The stock item checkpoint must equal the highest
    // alter_id among the books' items.
    void fullSyncDeliversTheBooks()
    {
        auto mirror = _mirror();
        BulkSyncBuffer buffer(ApiService::bridgeId.value_or(QString()), _company);
        QVERIFY(_run(mirror->_mirrorStockGroups(_company, &buffer)));
        QVERIFY(_run(mirror->_mirrorStockItems(_company, nullptr, &buffer)));
        QVERIFY(_run(mirror->_mirrorGodowns(_company, &buffer)));
        QVERIFY(_run(mirror->_mirrorUOM(_company, &buffer)));
        QVERIFY(_run(mirror->_mirrorVoucherTypes(_company, &buffer)));
        QVERIFY(_run(mirror->_mirrorGstRegistrations(_company, &buffer)));
        for (const QString& line : _log)
            QVERIFY2(!line.contains(QStringLiteral(" error: ")) && !line.contains(QStringLiteral("not read")),
                     qPrintable(line));
        QVERIFY(awaitTask(ApiService::bulkImport(buffer.toGzippedJson()), 60000).ok());

        const Json books = _books();
        const Json held = _cloudCompany();
        for (const char* table : tables) {
            const Json& expected = books[table];
            const Json& actual = held["tables"][table];
            QVERIFY2(expected.is_array() && !expected.empty(), table);
            QCOMPARE(actual.size(), expected.size());
            for (const Json& record : expected) {
                const auto found = std::find_if(actual.begin(), actual.end(), [&](const Json& candidate) {
                    return candidate.value("tally_guid", "") == record.value("tally_guid", "");
                });
                QVERIFY2(found != actual.end(),
                         qPrintable(QString(table) + " " + js(record["name"]) + " missing"));
                const QString diff = JsonRecords::difference(record, *found);
                QVERIFY2(diff.isEmpty(), qPrintable(QString(table) + " " + js(record["name"]) + ": " + diff));
            }
        }
        // An item without an alter_id counts as 0 when the maximum is taken.
        qint64 highest = 0;
        for (const Json& item : books["stock_items"])
            highest = std::max(highest, item.value("alter_id", qint64(0)));
        QCOMPARE(js(held["checkpoints"]["stock_items"]), js(Json(highest)));
    }

    // The checkpoint is set to the books' last AlterID, so only changes made after this point
    // count. One item is altered to an opening balance of 25 and one item is added, each getting a
    // higher AlterID. An incremental run must then send exactly those 2 records and move the
    // checkpoint to the added item's AlterID.
    void alteredAndNewItemsTravelAlone()
    {
        const Json before = _books();
        const qint64 floor = before.value("last_alter_id", qint64(0));
        QVERIFY(floor > 0);
        QVERIFY(
            awaitTask(ApiService::updateCheckpoint(_company, QStringLiteral("stock_items"), floor, 1), 10000)
                .ok());
        const std::string altered = before["stock_items"][0].value("name", "");
        const Json alter = call(_tallySim->baseUrl(), "POST", QStringLiteral("/__admin/alter"),
                                Json{{"company", _company.toStdString()},
                                     {"kind", "Stock Item"},
                                     {"name", altered},
                                     {"fields", Json{{"OpeningBalance", 25}}}});
        // The alteration must raise the item's AlterID above the floor, or the incremental run
        // would not select it.
        QVERIFY2(alter.value("alter_id", qint64(0)) > floor, alter.dump().c_str());
        const Json added = call(
            _tallySim->baseUrl(), "POST", QStringLiteral("/__admin/add"),
            Json{{"company", _company.toStdString()}, {"kind", "Stock Item"}, {"name", "Test Item New"}});
        const qint64 last = added.value("alter_id", qint64(0));
        QVERIFY2(last > alter.value("alter_id", qint64(0)), added.dump().c_str());

        auto mirror = _mirror();
        QVERIFY(_run(mirror->_mirrorStockItems(_company)));
        QCOMPARE(
            _log,
            QStringList({QStringLiteral("Syncing stock items..."), QStringLiteral("Stock Items: 2 collected"),
                         QStringLiteral("Stock Items done [OK] (2 synced, checkpoint: %1)").arg(last)}));
        const Json held = _cloudCompany();
        QCOMPARE(js(held["checkpoints"]["stock_items"]), js(Json(last)));
        // The opening the bridge sees is the current year's: the books'
        // opening of 25 moved by the vouchers before the year.
        double openingNow = -1;
        const Json after = _books();
        for (const Json& item : after["stock_items"]) {
            if (item.value("name", "") == altered)
                openingNow = item.value("opening_qty", 0.0);
        }
        bool foundNew = false;
        // The opening is compared only for the altered item's record; the new item only needs to
        // be present.
        for (const Json& item : held["tables"]["stock_items"]) {
            if (item.value("name", "") == altered)
                QCOMPARE(js(item["opening_qty"]), js(Json(openingNow)));
            foundNew = foundNew || item.value("name", "") == "Test Item New";
        }
        QVERIFY(foundNew);

        // The same service remembers the checkpoint it saved.
        _log.clear();
        // With nothing altered since the previous run, the second run logs only that nothing is
        // new.
        QVERIFY(_run(mirror->_mirrorStockItems(_company)));
        QCOMPARE(_log, QStringList({QStringLiteral("Syncing stock items..."),
                                    QStringLiteral("Stock Items: nothing new")}));
    }
};

QTEST_GUILESS_MAIN(TestMirrorInventorySim)
#include "test_mirror_inventory_sim.moc"
