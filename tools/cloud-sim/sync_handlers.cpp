#include "sync_handlers.h"

#include "json_fields.h"
#include "record_key.h"
#include "sim_clock.h"

namespace {

constexpr auto shape = ApiReply::SupersededShape::ErrorsCode;

ApiReply::Json failure(const ApiReply::Json& record, const std::string& error)
{
    std::string guid = JsonFields::text(record, "tally_guid");
    if (guid.empty())
        guid = JsonFields::text(record, "name");
    return {{"guid", guid}, {"error", error}};
}

std::string recordKey(const std::string& collection, const ApiReply::Json& record)
{
    return RecordKey::of(collection, [&record](std::string_view key) {
        return JsonFields::text(record, std::string(key).c_str());
    });
}

std::string stringList(const ApiReply::Json& body, const char* key)
{
    auto list = ApiReply::Json::array();
    if (const auto* items = JsonFields::list(body, key))
        for (const auto& item : *items)
            if (item.is_string())
                list.push_back(item);
    return list.dump();
}

} // namespace

SyncHandlers::SyncHandlers(CloudStore& store, SessionTokens& tokens) : _store(store), _tokens(tokens) {}

void SyncHandlers::install(httplib::Server& server)
{
    const auto upload = [this, &server](const char* path, const char* listKey, const char* collection,
                                        Mode mode) {
        server.Post(path, [=, this](const httplib::Request& req, httplib::Response& res) {
            _upload(req, res, listKey, collection, mode);
        });
    };
    upload("/api/sync/groups", "groups", "account_groups", Mode::Upsert);
    upload("/api/sync/ledgers", "ledgers", "ledgers", Mode::Upsert);
    upload("/api/sync/stock-items", "stock_items", "stock_items", Mode::Upsert);
    upload("/api/sync/voucher-types", "voucher_types", "voucher_types", Mode::Upsert);
    upload("/api/sync/vouchers", "vouchers", "vouchers", Mode::Upsert);
    // Open bills arrive whole each time; a bill that is settled disappears.
    upload("/api/sync/bills", "bills", "bills", Mode::Replace);
    server.Post("/api/sync/ledger-balances", [this](const auto& req, auto& res) { _balances(req, res); });
    server.Post("/api/sync/financial-reports", [this](const auto& req, auto& res) { _reports(req, res); });
    server.Get("/api/sync/checkpoint", [this](const auto& req, auto& res) { _getCheckpoint(req, res); });
    server.Put("/api/sync/checkpoint", [this](const auto& req, auto& res) { _putCheckpoint(req, res); });
    server.Post("/api/machines/heartbeat", [this](const auto& req, auto& res) { _heartbeat(req, res); });
    server.Get("/api/companies", [this](const auto& req, auto& res) { _companies(req, res); });
    server.Post("/api/notify/data-changed", [this](const auto& req, auto& res) { _notify(req, res); });
}

bool SyncHandlers::_begin(const httplib::Request& req, httplib::Response& res, SessionTokens::Claims& claims,
                          ApiReply::Json& body, std::string& company)
{
    const auto caller = _tokens.require(req, res, shape);
    if (!caller)
        return false;
    claims = *caller;
    auto parsed = ApiReply::objectBody(req, res);
    if (!parsed)
        return false;
    body = std::move(*parsed);
    company = JsonFields::text(body, "company_name");
    if (company.empty()) {
        ApiReply::error(res, 422, "company_name is required.");
        return false;
    }
    return true;
}

void SyncHandlers::_upload(const httplib::Request& req, httplib::Response& res, const char* listKey,
                           const std::string& collection, Mode mode)
{
    SessionTokens::Claims claims;
    ApiReply::Json body;
    std::string company;
    if (!_begin(req, res, claims, body, company))
        return;
    const auto* records = JsonFields::list(body, listKey);
    if (!records) {
        ApiReply::error(res, 422, std::string(listKey) + " must be a list.");
        return;
    }
    std::int64_t alterId = 0;
    if (body.contains("alter_id")) {
        const auto sent = JsonFields::integer(body, "alter_id");
        if (!sent) {
            ApiReply::error(res, 422, "alter_id must be a whole number.");
            return;
        }
        alterId = *sent;
    }

    std::vector<std::pair<std::string, std::string>> keyed;
    auto failed = ApiReply::Json::array();
    for (const auto& record : *records) {
        if (!record.is_object()) {
            failed.push_back({{"guid", ""}, {"error", "Record is not an object."}});
            continue;
        }
        std::string key = recordKey(collection, record);
        if (key.empty()) {
            failed.push_back(failure(record, "Record has no tally_guid."));
            continue;
        }
        keyed.emplace_back(std::move(key), record.dump());
    }

    const std::int64_t companyId =
        _store.touchCompany(claims.accountId, company, claims.bridgeId, SimClock::now());
    const int synced = mode == Mode::Replace ? _store.replaceCollection(companyId, collection, keyed)
                                             : _store.upsertRecords(companyId, collection, keyed);
    ApiReply::Json data;
    data["synced"] = synced;
    data["failed"] = std::move(failed);
    data["new_checkpoint"] = alterId;
    ApiReply::ok(res, data);
}

void SyncHandlers::_balances(const httplib::Request& req, httplib::Response& res)
{
    SessionTokens::Claims claims;
    ApiReply::Json body;
    std::string company;
    if (!_begin(req, res, claims, body, company))
        return;
    const auto* balances = JsonFields::list(body, "balances");
    if (!balances) {
        ApiReply::error(res, 422, "balances must be a list.");
        return;
    }
    const std::int64_t companyId =
        _store.touchCompany(claims.accountId, company, claims.bridgeId, SimClock::now());
    int updated = 0;
    for (const auto& balance : *balances) {
        const std::string name = JsonFields::text(balance, "name");
        const auto closing = JsonFields::number(balance, "closing_balance");
        if (name.empty() || !closing)
            continue;
        updated += _store.updateLedgerBalance(companyId, name, *closing);
    }
    ApiReply::ok(res, {{"updated", updated}});
}

void SyncHandlers::_reports(const httplib::Request& req, httplib::Response& res)
{
    SessionTokens::Claims claims;
    ApiReply::Json body;
    std::string company;
    if (!_begin(req, res, claims, body, company))
        return;
    const auto* reports = JsonFields::list(body, "reports");
    if (!reports) {
        ApiReply::error(res, 422, "reports must be a list.");
        return;
    }
    const std::string from = JsonFields::text(body, "from_date");
    const std::string to = JsonFields::text(body, "to_date");
    // Stored in the same shape as the bulk document's reports, so that both
    // roads leave the same rows behind.
    std::vector<std::pair<std::string, std::string>> keyed;
    auto failed = ApiReply::Json::array();
    for (auto record : *reports) {
        if (!record.is_object() || JsonFields::text(record, "report_type").empty()) {
            failed.push_back({{"guid", ""}, {"error", "Report has no report_type."}});
            continue;
        }
        if (!record.contains("fy_from"))
            record["fy_from"] = from;
        if (!record.contains("fy_to"))
            record["fy_to"] = to;
        keyed.emplace_back(recordKey("financial_reports", record), record.dump());
    }
    const std::int64_t companyId =
        _store.touchCompany(claims.accountId, company, claims.bridgeId, SimClock::now());
    ApiReply::Json data;
    data["synced"] = _store.upsertRecords(companyId, "financial_reports", keyed);
    data["failed"] = std::move(failed);
    ApiReply::ok(res, data);
}

void SyncHandlers::_getCheckpoint(const httplib::Request& req, httplib::Response& res)
{
    const auto claims = _tokens.require(req, res, shape);
    if (!claims)
        return;
    const std::string company = req.get_param_value("company");
    const std::string collection = req.get_param_value("collection");
    if (company.empty() || collection.empty()) {
        ApiReply::error(res, 422, "company and collection are required.");
        return;
    }
    const auto checkpoint =
        _store.checkpoint(claims->accountId, company, collection).value_or(CloudStore::Checkpoint{});
    ApiReply::Json data;
    data["company_name"] = company;
    data["collection"] = collection;
    data["last_alter_id"] = checkpoint.alterId;
    data["count"] = checkpoint.count;
    data["updated_at"] =
        checkpoint.updatedAt ? ApiReply::Json(SimClock::utcText(*checkpoint.updatedAt)) : nullptr;
    ApiReply::ok(res, data);
}

void SyncHandlers::_putCheckpoint(const httplib::Request& req, httplib::Response& res)
{
    SessionTokens::Claims claims;
    ApiReply::Json body;
    std::string company;
    if (!_begin(req, res, claims, body, company))
        return;
    const std::string collection = JsonFields::text(body, "collection");
    const auto alterId = JsonFields::integer(body, "alter_id");
    if (collection.empty() || !alterId) {
        ApiReply::error(res, 422, "collection and a whole-number alter_id are required.");
        return;
    }
    const std::int64_t count = JsonFields::integer(body, "count").value_or(0);
    const std::int64_t now = SimClock::now();
    const std::int64_t companyId = _store.touchCompany(claims.accountId, company, claims.bridgeId, now);
    _store.setCheckpoint(companyId, collection, *alterId, count, now);
    ApiReply::ok(res, {{"company_name", company}, {"collection", collection}, {"last_alter_id", *alterId}});
}

void SyncHandlers::_heartbeat(const httplib::Request& req, httplib::Response& res)
{
    const auto claims = _tokens.require(req, res, shape);
    if (!claims)
        return;
    const auto body = ApiReply::objectBody(req, res);
    if (!body)
        return;
    CloudStore::Heartbeat heartbeat;
    heartbeat.accountId = claims->accountId;
    heartbeat.bridgeId = claims->bridgeId;
    heartbeat.machineName = JsonFields::text(*body, "machine_name");
    heartbeat.status = JsonFields::text(*body, "status");
    heartbeat.tallyConnected = body->value("tally_connected", nlohmann::json(false)) == true;
    heartbeat.activeCompaniesJson = stringList(*body, "active_companies");
    heartbeat.allCompaniesJson = stringList(*body, "all_companies");
    heartbeat.syncedCompaniesJson = stringList(*body, "synced_companies");
    const std::int64_t now = SimClock::now();
    _store.addHeartbeat(heartbeat, now);
    ApiReply::ok(res, {{"received_at", SimClock::utcText(now)}});
}

void SyncHandlers::_companies(const httplib::Request& req, httplib::Response& res)
{
    const auto claims = _tokens.require(req, res, shape);
    if (!claims)
        return;
    const std::int64_t now = SimClock::now();
    auto list = ApiReply::Json::array();
    for (const auto& company : _store.companies(claims->accountId)) {
        const bool online =
            company.machineLastActive && now - *company.machineLastActive <= onlineWindowSeconds;
        ApiReply::Json row;
        row["company_name"] = company.companyName;
        row["bridge_id"] = company.bridgeId;
        row["machine_name"] = company.machineName;
        row["machine_status"] = online ? "online" : "offline";
        // Never seen reads as "", which the bridge treats as unknown.
        row["machine_last_active"] =
            company.machineLastActive ? SimClock::utcText(*company.machineLastActive) : "";
        row["last_synced_at"] = company.lastSyncedAt ? SimClock::utcText(*company.lastSyncedAt) : "";
        list.push_back(std::move(row));
    }
    ApiReply::ok(res, list);
}

void SyncHandlers::_notify(const httplib::Request& req, httplib::Response& res)
{
    SessionTokens::Claims claims;
    ApiReply::Json body;
    std::string company;
    if (!_begin(req, res, claims, body, company))
        return;
    const std::string entity = JsonFields::text(body, "entity");
    if (entity.empty()) {
        ApiReply::error(res, 422, "entity is required.");
        return;
    }
    _store.addNotification(claims.accountId, claims.bridgeId, company, entity, SimClock::now());
    ApiReply::ok(res, {{"notified", true}});
}
