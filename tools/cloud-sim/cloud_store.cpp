#include "cloud_store.h"

#include <nlohmann/json.hpp>

#include "sim_clock.h"
#include "sqlite_transaction.h"

namespace {

constexpr const char* jobColumns =
    "id, account_id, company_name, type, label, command, xml_payload, status, created_at, "
    "COALESCE(result_status, ''), COALESCE(result_xml, ''), COALESCE(result_error, '')";

std::optional<std::int64_t> optionalInt(const SqliteStatement& statement, int column)
{
    if (statement.columnIsNull(column))
        return std::nullopt;
    return statement.columnInt64(column);
}

} // namespace

CloudStore::CloudStore(const std::string& path) : _path(path)
{
    _createSchema(*_lease());
}

std::shared_ptr<SqliteDatabase> CloudStore::_lease()
{
    std::unique_ptr<SqliteDatabase> db;
    {
        std::lock_guard lock(_poolMutex);
        if (!_idle.empty()) {
            db = std::move(_idle.back());
            _idle.pop_back();
        }
    }
    if (!db)
        db = std::make_unique<SqliteDatabase>(_path);
    return std::shared_ptr<SqliteDatabase>(db.release(), [this](SqliteDatabase* returned) {
        std::lock_guard lock(_poolMutex);
        _idle.emplace_back(returned);
    });
}

void CloudStore::_createSchema(SqliteDatabase& db)
{
    db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS accounts(account_id TEXT PRIMARY KEY, name TEXT NOT NULL, email TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS account_phones(
    phone TEXT NOT NULL, account_id TEXT NOT NULL REFERENCES accounts(account_id),
    PRIMARY KEY(phone, account_id));
CREATE TABLE IF NOT EXISTS otp_requests(
    phone TEXT PRIMARY KEY, requested_at INTEGER NOT NULL, failures INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS select_tokens(
    token_hash TEXT PRIMARY KEY, phone TEXT NOT NULL, expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS bridges(
    account_id TEXT NOT NULL, bridge_id TEXT NOT NULL, device_fingerprint TEXT NOT NULL DEFAULT '',
    machine_name TEXT NOT NULL DEFAULT '', last_heartbeat_at INTEGER,
    PRIMARY KEY(account_id, bridge_id));
CREATE TABLE IF NOT EXISTS sessions(
    session_id TEXT PRIMARY KEY, account_id TEXT NOT NULL, bridge_id TEXT NOT NULL,
    created_at INTEGER NOT NULL, superseded_at INTEGER);
CREATE TABLE IF NOT EXISTS companies(
    id INTEGER PRIMARY KEY, account_id TEXT NOT NULL, name TEXT NOT NULL,
    bridge_id TEXT NOT NULL DEFAULT '', last_synced_at INTEGER, UNIQUE(account_id, name));
CREATE TABLE IF NOT EXISTS records(
    id INTEGER PRIMARY KEY, company_id INTEGER NOT NULL REFERENCES companies(id),
    collection TEXT NOT NULL, record_key TEXT NOT NULL, body TEXT NOT NULL,
    UNIQUE(company_id, collection, record_key));
CREATE INDEX IF NOT EXISTS records_ledger_names
    ON records(company_id, json_extract(body, '$.name')) WHERE collection = 'ledgers';
CREATE TABLE IF NOT EXISTS checkpoints(
    company_id INTEGER NOT NULL REFERENCES companies(id), collection TEXT NOT NULL,
    alter_id INTEGER NOT NULL, count INTEGER NOT NULL DEFAULT 0, updated_at INTEGER NOT NULL,
    PRIMARY KEY(company_id, collection));
CREATE TABLE IF NOT EXISTS heartbeats(
    id INTEGER PRIMARY KEY, account_id TEXT NOT NULL, bridge_id TEXT NOT NULL, machine_name TEXT NOT NULL,
    status TEXT NOT NULL, tally_connected INTEGER NOT NULL, active_companies TEXT NOT NULL,
    all_companies TEXT NOT NULL, synced_companies TEXT NOT NULL, received_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS notifications(
    id INTEGER PRIMARY KEY, account_id TEXT NOT NULL, bridge_id TEXT NOT NULL, company_name TEXT NOT NULL,
    entity TEXT NOT NULL, received_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS relay_jobs(
    id INTEGER PRIMARY KEY AUTOINCREMENT, account_id TEXT NOT NULL, company_name TEXT NOT NULL,
    type TEXT NOT NULL, label TEXT NOT NULL DEFAULT '', command TEXT NOT NULL DEFAULT '',
    xml_payload TEXT NOT NULL DEFAULT '', status TEXT NOT NULL DEFAULT 'pending', created_at INTEGER NOT NULL,
    claimed_at INTEGER, claimed_by TEXT, claimed_via TEXT, result_status TEXT, result_xml TEXT,
    result_error TEXT, completed_at INTEGER);
)SQL");
}

std::optional<std::string> CloudStore::setting(const std::string& key)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    auto statement = db.prepare("SELECT value FROM settings WHERE key = ?");
    statement.bindAll(key);
    if (!statement.step())
        return std::nullopt;
    return statement.columnText(0);
}

void CloudStore::setSetting(const std::string& key, const std::string& value)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    db.prepare("INSERT INTO settings(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = "
               "excluded.value")
        .bindAll(key, value)
        .run();
}

void CloudStore::addAccount(const std::string& phone, const Account& account)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    SqliteTransaction transaction(db);
    db.prepare("INSERT INTO accounts(account_id, name, email) VALUES(?, ?, ?) "
               "ON CONFLICT(account_id) DO UPDATE SET name = excluded.name, email = excluded.email")
        .bindAll(account.id, account.name, account.email)
        .run();
    db.prepare("INSERT OR IGNORE INTO account_phones(phone, account_id) VALUES(?, ?)")
        .bindAll(phone, account.id)
        .run();
    transaction.commit();
}

bool CloudStore::hasAccounts()
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    auto statement = db.prepare("SELECT 1 FROM accounts LIMIT 1");
    return statement.step();
}

std::vector<CloudStore::Account> CloudStore::accountsForPhone(const std::string& phone)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    auto statement = db.prepare("SELECT a.account_id, a.name, a.email FROM account_phones p "
                                "JOIN accounts a ON a.account_id = p.account_id WHERE p.phone = ? "
                                "ORDER BY p.rowid");
    statement.bindAll(phone);
    std::vector<Account> accounts;
    while (statement.step())
        accounts.push_back({statement.columnText(0), statement.columnText(1), statement.columnText(2)});
    return accounts;
}

std::optional<CloudStore::Account> CloudStore::account(const std::string& accountId)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    auto statement = db.prepare("SELECT account_id, name, email FROM accounts WHERE account_id = ?");
    statement.bindAll(accountId);
    if (!statement.step())
        return std::nullopt;
    return Account{statement.columnText(0), statement.columnText(1), statement.columnText(2)};
}

void CloudStore::recordOtpRequest(const std::string& phone, std::int64_t now)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    db.prepare("INSERT INTO otp_requests(phone, requested_at, failures) VALUES(?, ?, 0) "
               "ON CONFLICT(phone) DO UPDATE SET requested_at = excluded.requested_at, failures = 0")
        .bindAll(phone, now)
        .run();
}

std::optional<std::pair<std::int64_t, int>> CloudStore::otpRequest(const std::string& phone)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    auto statement = db.prepare("SELECT requested_at, failures FROM otp_requests WHERE phone = ?");
    statement.bindAll(phone);
    if (!statement.step())
        return std::nullopt;
    return std::make_pair(statement.columnInt64(0), int(statement.columnInt64(1)));
}

void CloudStore::recordOtpFailure(const std::string& phone)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    db.prepare("UPDATE otp_requests SET failures = failures + 1 WHERE phone = ?").bindAll(phone).run();
}

void CloudStore::clearOtpRequest(const std::string& phone)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    db.prepare("DELETE FROM otp_requests WHERE phone = ?").bindAll(phone).run();
}

void CloudStore::addSelectToken(const std::string& tokenHash, const std::string& phone,
                                std::int64_t expiresAt)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    db.prepare("INSERT INTO select_tokens(token_hash, phone, expires_at) VALUES(?, ?, ?)")
        .bindAll(tokenHash, phone, expiresAt)
        .run();
}

std::optional<std::string> CloudStore::takeSelectToken(const std::string& tokenHash, std::int64_t now)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    SqliteTransaction transaction(db);
    auto statement = db.prepare("SELECT phone, expires_at FROM select_tokens WHERE token_hash = ?");
    statement.bindAll(tokenHash);
    std::optional<std::string> phone;
    if (statement.step() && statement.columnInt64(1) > now)
        phone = statement.columnText(0);
    statement.reset();
    db.prepare("DELETE FROM select_tokens WHERE token_hash = ? OR expires_at <= ?")
        .bindAll(tokenHash, now)
        .run();
    transaction.commit();
    return phone;
}

std::optional<std::string> CloudStore::bridgeForDevice(const std::string& accountId,
                                                       const std::string& fingerprint)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    auto statement =
        db.prepare("SELECT bridge_id FROM bridges WHERE account_id = ? AND device_fingerprint = ? "
                   "AND device_fingerprint <> '' ORDER BY rowid LIMIT 1");
    statement.bindAll(accountId, fingerprint);
    if (!statement.step())
        return std::nullopt;
    return statement.columnText(0);
}

void CloudStore::rememberBridge(const std::string& accountId, const std::string& bridgeId,
                                const std::string& fingerprint, const std::string& machineName)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    db.prepare(
          "INSERT INTO bridges(account_id, bridge_id, device_fingerprint, machine_name) VALUES(?, ?, ?, ?) "
          "ON CONFLICT(account_id, bridge_id) DO UPDATE SET "
          "device_fingerprint = CASE WHEN excluded.device_fingerprint <> '' "
          "THEN excluded.device_fingerprint ELSE device_fingerprint END, "
          "machine_name = CASE WHEN excluded.machine_name <> '' THEN excluded.machine_name ELSE machine_name "
          "END")
        .bindAll(accountId, bridgeId, fingerprint, machineName)
        .run();
}

void CloudStore::createSession(const std::string& sessionId, const std::string& accountId,
                               const std::string& bridgeId, std::int64_t now, bool supersedeOtherBridges)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    SqliteTransaction transaction(db);
    if (supersedeOtherBridges)
        db.prepare("UPDATE sessions SET superseded_at = ? WHERE account_id = ? AND bridge_id <> ? "
                   "AND superseded_at IS NULL")
            .bindAll(now, accountId, bridgeId)
            .run();
    db.prepare("INSERT INTO sessions(session_id, account_id, bridge_id, created_at) VALUES(?, ?, ?, ?)")
        .bindAll(sessionId, accountId, bridgeId, now)
        .run();
    transaction.commit();
}

CloudStore::SessionState CloudStore::sessionState(const std::string& sessionId)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    auto statement = db.prepare("SELECT superseded_at IS NOT NULL FROM sessions WHERE session_id = ?");
    statement.bindAll(sessionId);
    if (!statement.step())
        return SessionState::Unknown;
    return statement.columnInt64(0) ? SessionState::Superseded : SessionState::Active;
}

std::int64_t CloudStore::touchCompany(const std::string& accountId, const std::string& companyName,
                                      const std::string& bridgeId, std::int64_t now)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    db.prepare("INSERT INTO companies(account_id, name, bridge_id, last_synced_at) VALUES(?, ?, ?, ?) "
               "ON CONFLICT(account_id, name) DO UPDATE SET bridge_id = excluded.bridge_id, "
               "last_synced_at = excluded.last_synced_at")
        .bindAll(accountId, companyName, bridgeId, now)
        .run();
    auto statement = db.prepare("SELECT id FROM companies WHERE account_id = ? AND name = ?");
    statement.bindAll(accountId, companyName);
    statement.step();
    return statement.columnInt64(0);
}

int CloudStore::_insertRecords(SqliteDatabase& db, std::int64_t companyId, const std::string& collection,
                               const std::vector<std::pair<std::string, std::string>>& keyedBodies)
{
    // Replacing keeps the row's place, so the operator's dump shows records
    // in the order they first arrived. Year snapshots of stock items arrive
    // only with the bulk import: an upload without them keeps those stored.
    auto statement = db.prepare(
        "INSERT INTO records(company_id, collection, record_key, body) VALUES(?, ?, ?, ?) "
        "ON CONFLICT(company_id, collection, record_key) DO UPDATE SET body = "
        "CASE WHEN json_type(excluded.body, '$.fy_snapshots') IS NULL "
        "AND json_type(records.body, '$.fy_snapshots') IS NOT NULL "
        "THEN json_set(excluded.body, '$.fy_snapshots', json_extract(records.body, '$.fy_snapshots')) "
        "ELSE excluded.body END");
    for (const auto& [key, body] : keyedBodies) {
        statement.bindAll(companyId, collection, key, body);
        statement.run();
    }
    return int(keyedBodies.size());
}

int CloudStore::upsertRecords(std::int64_t companyId, const std::string& collection,
                              const std::vector<std::pair<std::string, std::string>>& keyedBodies)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    SqliteTransaction transaction(db);
    const int stored = _insertRecords(db, companyId, collection, keyedBodies);
    transaction.commit();
    return stored;
}

int CloudStore::replaceCollection(std::int64_t companyId, const std::string& collection,
                                  const std::vector<std::pair<std::string, std::string>>& keyedBodies)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    SqliteTransaction transaction(db);
    db.prepare("DELETE FROM records WHERE company_id = ? AND collection = ?")
        .bindAll(companyId, collection)
        .run();
    const int stored = _insertRecords(db, companyId, collection, keyedBodies);
    transaction.commit();
    return stored;
}

int CloudStore::updateLedgerBalance(std::int64_t companyId, const std::string& ledgerName, double closing)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    db.prepare("UPDATE records SET body = json_set(body, '$.closing_balance', ?) "
               "WHERE company_id = ? AND collection = 'ledgers' AND json_extract(body, '$.name') = ?")
        .bindAll(closing, companyId, ledgerName)
        .run();
    return db.changes();
}

std::vector<CloudStore::CompanyListing> CloudStore::companies(const std::string& accountId)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    auto statement =
        db.prepare("SELECT c.name, c.bridge_id, COALESCE(b.machine_name, ''), b.last_heartbeat_at, "
                   "c.last_synced_at FROM companies c LEFT JOIN bridges b "
                   "ON b.account_id = c.account_id AND b.bridge_id = c.bridge_id "
                   "WHERE c.account_id = ? ORDER BY c.name");
    statement.bindAll(accountId);
    std::vector<CompanyListing> listings;
    while (statement.step())
        listings.push_back({statement.columnText(0), statement.columnText(1), statement.columnText(2),
                            optionalInt(statement, 3), optionalInt(statement, 4)});
    return listings;
}

std::optional<CloudStore::Checkpoint> CloudStore::checkpoint(const std::string& accountId,
                                                             const std::string& companyName,
                                                             const std::string& collection)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    auto statement = db.prepare("SELECT k.alter_id, k.count, k.updated_at FROM checkpoints k "
                                "JOIN companies c ON c.id = k.company_id "
                                "WHERE c.account_id = ? AND c.name = ? AND k.collection = ?");
    statement.bindAll(accountId, companyName, collection);
    if (!statement.step())
        return std::nullopt;
    return Checkpoint{statement.columnInt64(0), statement.columnInt64(1), statement.columnInt64(2)};
}

void CloudStore::setCheckpoint(std::int64_t companyId, const std::string& collection, std::int64_t alterId,
                               std::int64_t count, std::int64_t now)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    db.prepare("INSERT INTO checkpoints(company_id, collection, alter_id, count, updated_at) VALUES(?, ?, ?, "
               "?, ?) "
               "ON CONFLICT(company_id, collection) DO UPDATE SET alter_id = excluded.alter_id, "
               "count = excluded.count, updated_at = excluded.updated_at")
        .bindAll(companyId, collection, alterId, count, now)
        .run();
}

void CloudStore::addHeartbeat(const Heartbeat& heartbeat, std::int64_t now)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    SqliteTransaction transaction(db);
    db.prepare(
          "INSERT INTO heartbeats(account_id, bridge_id, machine_name, status, tally_connected, "
          "active_companies, all_companies, synced_companies, received_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(heartbeat.accountId, heartbeat.bridgeId, heartbeat.machineName, heartbeat.status,
                 int(heartbeat.tallyConnected), heartbeat.activeCompaniesJson, heartbeat.allCompaniesJson,
                 heartbeat.syncedCompaniesJson, now)
        .run();
    db.prepare(
          "INSERT INTO bridges(account_id, bridge_id, machine_name, last_heartbeat_at) VALUES(?, ?, ?, ?) "
          "ON CONFLICT(account_id, bridge_id) DO UPDATE SET machine_name = excluded.machine_name, "
          "last_heartbeat_at = excluded.last_heartbeat_at")
        .bindAll(heartbeat.accountId, heartbeat.bridgeId, heartbeat.machineName, now)
        .run();
    transaction.commit();
}

void CloudStore::addNotification(const std::string& accountId, const std::string& bridgeId,
                                 const std::string& companyName, const std::string& entity, std::int64_t now)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    db.prepare("INSERT INTO notifications(account_id, bridge_id, company_name, entity, received_at) "
               "VALUES(?, ?, ?, ?, ?)")
        .bindAll(accountId, bridgeId, companyName, entity, now)
        .run();
}

std::int64_t CloudStore::enqueueRelayJob(const RelayJob& job, std::int64_t now)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    db.prepare(
          "INSERT INTO relay_jobs(account_id, company_name, type, label, command, xml_payload, created_at) "
          "VALUES(?, ?, ?, ?, ?, ?, ?)")
        .bindAll(job.accountId, job.companyName, job.type, job.label, job.command, job.xmlPayload, now)
        .run();
    return db.lastInsertId();
}

std::vector<std::int64_t> CloudStore::pendingRelayIds(const std::string& accountId)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    auto statement =
        db.prepare("SELECT id FROM relay_jobs WHERE account_id = ? AND status = 'pending' ORDER BY id");
    statement.bindAll(accountId);
    std::vector<std::int64_t> ids;
    while (statement.step())
        ids.push_back(statement.columnInt64(0));
    return ids;
}

std::optional<CloudStore::RelayJob> CloudStore::claimRelayJob(std::int64_t id, const std::string& accountId,
                                                              const std::string& bridgeId,
                                                              const std::string& via, std::int64_t now)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    SqliteTransaction transaction(db);
    db.prepare("UPDATE relay_jobs SET status = 'claimed', claimed_at = ?, claimed_by = ?, claimed_via = ? "
               "WHERE id = ? AND account_id = ? AND status = 'pending'")
        .bindAll(now, bridgeId, via, id, accountId)
        .run();
    if (db.changes() == 0)
        return std::nullopt;
    auto statement = db.prepare(std::string("SELECT ") + jobColumns + " FROM relay_jobs WHERE id = ?");
    statement.bindAll(id);
    statement.step();
    RelayJob job = _readJob(statement);
    statement.reset();
    transaction.commit();
    return job;
}

std::vector<CloudStore::RelayJob> CloudStore::pendingRelayJobsAfter(const std::string& accountId,
                                                                    std::int64_t afterId)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    auto statement =
        db.prepare(std::string("SELECT ") + jobColumns +
                   " FROM relay_jobs WHERE account_id = ? AND id > ? AND status = 'pending' ORDER BY id");
    statement.bindAll(accountId, afterId);
    std::vector<RelayJob> jobs;
    while (statement.step())
        jobs.push_back(_readJob(statement));
    return jobs;
}

CloudStore::ResultOutcome CloudStore::storeRelayResult(std::int64_t id, const std::string& accountId,
                                                       const std::string& status,
                                                       const std::optional<std::string>& resultXml,
                                                       const std::optional<std::string>& resultError,
                                                       std::int64_t now)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    SqliteTransaction transaction(db);
    auto statement = db.prepare("SELECT status FROM relay_jobs WHERE id = ? AND account_id = ?");
    statement.bindAll(id, accountId);
    if (!statement.step())
        return ResultOutcome::NotFound;
    const std::string current = statement.columnText(0);
    statement.reset();
    if (current == "pending")
        return ResultOutcome::NotClaimed;
    // A later result replaces an earlier one: the bridge reports once, but
    // an operator replaying a result should see the last word.
    db.prepare("UPDATE relay_jobs SET status = ?, result_status = ?, result_xml = ?, result_error = ?, "
               "completed_at = ? WHERE id = ?")
        .bindAll(status, status, resultXml, resultError, now, id)
        .run();
    transaction.commit();
    return ResultOutcome::Stored;
}

std::int64_t CloudStore::highestRelayJobId()
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    auto statement = db.prepare("SELECT COALESCE(MAX(id), 0) FROM relay_jobs");
    statement.step();
    return statement.columnInt64(0);
}

std::vector<CloudStore::RelayJob> CloudStore::relayJobs(const std::string& accountId)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    auto statement = db.prepare(std::string("SELECT ") + jobColumns +
                                " FROM relay_jobs WHERE ? = '' OR account_id = ? ORDER BY id");
    statement.bindAll(accountId, accountId);
    std::vector<RelayJob> jobs;
    while (statement.step())
        jobs.push_back(_readJob(statement));
    return jobs;
}

std::string CloudStore::heartbeatsJson(const std::string& accountId)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    auto statement =
        db.prepare("SELECT account_id, bridge_id, machine_name, status, tally_connected, "
                   "active_companies, all_companies, synced_companies, received_at FROM heartbeats "
                   "WHERE ? = '' OR account_id = ? ORDER BY id");
    statement.bindAll(accountId, accountId);
    auto list = nlohmann::ordered_json::array();
    while (statement.step()) {
        nlohmann::ordered_json row;
        row["account_id"] = statement.columnText(0);
        row["bridge_id"] = statement.columnText(1);
        row["machine_name"] = statement.columnText(2);
        row["status"] = statement.columnText(3);
        row["tally_connected"] = statement.columnInt64(4) != 0;
        row["active_companies"] = nlohmann::ordered_json::parse(statement.columnView(5));
        row["all_companies"] = nlohmann::ordered_json::parse(statement.columnView(6));
        row["synced_companies"] = nlohmann::ordered_json::parse(statement.columnView(7));
        row["received_at"] = SimClock::utcText(statement.columnInt64(8));
        list.push_back(std::move(row));
    }
    return list.dump();
}

std::string CloudStore::notificationsJson(const std::string& accountId)
{
    const auto connection = _lease();
    SqliteDatabase& db = *connection;
    auto statement =
        db.prepare("SELECT account_id, bridge_id, company_name, entity, received_at FROM notifications "
                   "WHERE ? = '' OR account_id = ? ORDER BY id");
    statement.bindAll(accountId, accountId);
    auto list = nlohmann::ordered_json::array();
    while (statement.step()) {
        nlohmann::ordered_json row;
        row["account_id"] = statement.columnText(0);
        row["bridge_id"] = statement.columnText(1);
        row["company_name"] = statement.columnText(2);
        row["entity"] = statement.columnText(3);
        row["received_at"] = SimClock::utcText(statement.columnInt64(4));
        list.push_back(std::move(row));
    }
    return list.dump();
}

CloudStore::RelayJob CloudStore::_readJob(SqliteStatement& statement)
{
    RelayJob job;
    job.id = statement.columnInt64(0);
    job.accountId = statement.columnText(1);
    job.companyName = statement.columnText(2);
    job.type = statement.columnText(3);
    job.label = statement.columnText(4);
    job.command = statement.columnText(5);
    job.xmlPayload = statement.columnText(6);
    job.status = statement.columnText(7);
    job.createdAt = statement.columnInt64(8);
    job.resultStatus = statement.columnText(9);
    job.resultXml = statement.columnText(10);
    job.resultError = statement.columnText(11);
    return job;
}
