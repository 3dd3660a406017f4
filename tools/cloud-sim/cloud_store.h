#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sqlite_database.h"

// Everything the emulated cloud keeps, in one SQLite file. Safe to call from
// the server's worker threads; each call is one short transaction.
class CloudStore
{
public:
    struct Account
    {
        std::string id;
        std::string name;
        std::string email;
    };

    enum class SessionState { Active, Superseded, Unknown };

    struct CompanyListing
    {
        std::string companyName;
        std::string bridgeId;
        std::string machineName;
        std::optional<std::int64_t> machineLastActive;
        std::optional<std::int64_t> lastSyncedAt;
    };

    struct Checkpoint
    {
        std::int64_t alterId = 0;
        std::int64_t count = 0;
        std::optional<std::int64_t> updatedAt;
    };

    struct Heartbeat
    {
        std::string accountId;
        std::string bridgeId;
        std::string machineName;
        std::string status;
        bool tallyConnected = false;
        std::string activeCompaniesJson;
        std::string allCompaniesJson;
        std::string syncedCompaniesJson;
    };

    struct RelayJob
    {
        std::int64_t id = 0;
        std::string accountId;
        std::string companyName;
        std::string type;
        std::string label;
        std::string command;
        std::string xmlPayload;
        std::string status;
        std::int64_t createdAt = 0;
        std::string resultStatus;
        std::string resultXml;
        std::string resultError;
    };

    enum class ResultOutcome { Stored, NotFound, NotClaimed };

    explicit CloudStore(const std::string& path);

    const std::string& path() const { return _path; }

    std::optional<std::string> setting(const std::string& key);
    void setSetting(const std::string& key, const std::string& value);

    // Accounts and the phone numbers that sign in to them.
    void addAccount(const std::string& phone, const Account& account);
    bool hasAccounts();
    std::vector<Account> accountsForPhone(const std::string& phone);
    std::optional<Account> account(const std::string& accountId);

    // One pending code request per phone.
    void recordOtpRequest(const std::string& phone, std::int64_t now);
    std::optional<std::pair<std::int64_t, int>> otpRequest(const std::string& phone);
    void recordOtpFailure(const std::string& phone);
    void clearOtpRequest(const std::string& phone);

    // Select tokens are kept as hashes and work once.
    void addSelectToken(const std::string& tokenHash, const std::string& phone, std::int64_t expiresAt);
    std::optional<std::string> takeSelectToken(const std::string& tokenHash, std::int64_t now);

    // The bridge id a PC of an account already has, by its device fingerprint.
    std::optional<std::string> bridgeForDevice(const std::string& accountId, const std::string& fingerprint);
    void rememberBridge(const std::string& accountId, const std::string& bridgeId,
                        const std::string& fingerprint, const std::string& machineName);

    // A new session; with supersede, every live session of the account on
    // another bridge ends.
    void createSession(const std::string& sessionId, const std::string& accountId,
                       const std::string& bridgeId, std::int64_t now, bool supersedeOtherBridges);
    SessionState sessionState(const std::string& sessionId);

    // Companies and their records.
    std::int64_t touchCompany(const std::string& accountId, const std::string& companyName,
                              const std::string& bridgeId, std::int64_t now);
    // Inserts or replaces records by key; answers how many were stored.
    int upsertRecords(std::int64_t companyId, const std::string& collection,
                      const std::vector<std::pair<std::string, std::string>>& keyedBodies);
    // Replaces the whole collection of a company.
    int replaceCollection(std::int64_t companyId, const std::string& collection,
                          const std::vector<std::pair<std::string, std::string>>& keyedBodies);
    // Sets the closing balance on the company's ledger of that name. The
    // refresh's opening balance is a placeholder (always 0) and never stored.
    int updateLedgerBalance(std::int64_t companyId, const std::string& ledgerName, double closing);
    std::vector<CompanyListing> companies(const std::string& accountId);

    std::optional<Checkpoint> checkpoint(const std::string& accountId, const std::string& companyName,
                                         const std::string& collection);
    void setCheckpoint(std::int64_t companyId, const std::string& collection, std::int64_t alterId,
                       std::int64_t count, std::int64_t now);

    void addHeartbeat(const Heartbeat& heartbeat, std::int64_t now);
    void addNotification(const std::string& accountId, const std::string& bridgeId,
                         const std::string& companyName, const std::string& entity, std::int64_t now);

    // Relay jobs: a queue per account; a job is claimed once.
    std::int64_t enqueueRelayJob(const RelayJob& job, std::int64_t now);
    std::vector<std::int64_t> pendingRelayIds(const std::string& accountId);
    std::optional<RelayJob> claimRelayJob(std::int64_t id, const std::string& accountId,
                                          const std::string& bridgeId, const std::string& via,
                                          std::int64_t now);
    // Pending jobs above an id, in id order (not claimed).
    std::vector<RelayJob> pendingRelayJobsAfter(const std::string& accountId, std::int64_t afterId);
    ResultOutcome storeRelayResult(std::int64_t id, const std::string& accountId, const std::string& status,
                                   const std::optional<std::string>& resultXml,
                                   const std::optional<std::string>& resultError, std::int64_t now);
    std::int64_t highestRelayJobId();
    std::vector<RelayJob> relayJobs(const std::string& accountId);

    // Recent heartbeats and notifications as JSON arrays, for the operator.
    std::string heartbeatsJson(const std::string& accountId);
    std::string notificationsJson(const std::string& accountId);

private:
    // A connection of the pool, returned to it when the pointer goes away.
    // Each call works on its own connection, so a long write (a bulk import)
    // holds up other writers only, and readers not at all.
    std::shared_ptr<SqliteDatabase> _lease();
    static void _createSchema(SqliteDatabase& db);
    static int _insertRecords(SqliteDatabase& db, std::int64_t companyId, const std::string& collection,
                              const std::vector<std::pair<std::string, std::string>>& keyedBodies);
    static RelayJob _readJob(SqliteStatement& statement);

    std::string _path;
    std::mutex _poolMutex;
    std::vector<std::unique_ptr<SqliteDatabase>> _idle;
};
