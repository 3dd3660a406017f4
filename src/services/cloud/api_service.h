#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include "core/cloud/sync_result.h"
#include "services/http/http_request.h"

class PendingRefresh;

// The bridge's only client of the cloud service's REST interface. Every
// failure of a call arrives as ApiException. All state is process-wide and
// lives on the one event loop.
class ApiService
{
public:
    using Json = nlohmann::ordered_json;
    using Query = QList<QPair<QString, QString>>;
    using Hook = std::function<void()>;

    static constexpr std::chrono::milliseconds defaultTimeout{30000};
    static constexpr std::chrono::milliseconds uploadTimeout{120000};
    // Renewal starts this long before the token runs out.
    static constexpr qint64 refreshWindowSeconds = 48 * 3600;

    ApiService() = delete;

    // The API base address (no trailing slash); AppSettings' unless set.
    static QString baseUrl();
    static void setBaseUrl(const QString& url);

    // Sent as X-Bridge-ID on authenticated calls while present.
    static inline std::optional<QString> bridgeId;
    // Installed at start-up: the server ended this session because the
    // account signed in on another PC / an expired token could not be renewed.
    static inline Hook onSessionSuperseded;
    static inline Hook onSessionExpired;

    // ---- Session token -------------------------------------------------
    static QCoro::Task<void> loadStoredJwt();
    static bool hasJwt();
    static QCoro::Task<void> setJwtToken(QString token);
    static QCoro::Task<void> clearJwt();

    // ---- Sign-in -------------------------------------------------------
    static QCoro::Task<void> otpRequest(QString phone);
    static QCoro::Task<Json> otpVerifyBridge(QString phone, QString code, std::optional<QString> accountId,
                                             std::optional<QString> bridgeId,
                                             std::optional<QString> deviceFingerprint,
                                             std::optional<QString> machineName);
    static QCoro::Task<Json> otpSelectBridge(QString selectToken, QString accountId,
                                             std::optional<QString> bridgeId,
                                             std::optional<QString> deviceFingerprint,
                                             std::optional<QString> machineName);
    static QCoro::Task<Json> realtimeToken();
    // The session token, renewed first when it expires within two days;
    // the relay's event stream sends it itself.
    static QCoro::Task<QString> _getToken();

    // ---- Uploads, checkpoints, status, relay ---------------------------
    static QCoro::Task<Json> bulkImport(QByteArray gzipBytes);
    // The same upload from the pieces of a gzip member, sent one after
    // another without being joined.
    static QCoro::Task<Json> bulkImport(QList<QByteArray> gzipPieces);
    static QCoro::Task<SyncResult> syncGroups(QString company, Json groups, qint64 alterId);
    static QCoro::Task<SyncResult> syncLedgers(QString company, Json ledgers, qint64 alterId);
    static QCoro::Task<qint64> syncLedgerBalances(QString company, Json balances);
    static QCoro::Task<SyncResult> syncStockItems(QString company, Json items, qint64 alterId);
    static QCoro::Task<SyncResult> syncVoucherTypes(QString company, Json types);
    static QCoro::Task<SyncResult> syncVouchers(QString company, Json vouchers, qint64 alterId);
    // The bills as JSON records; the body, tens of megabytes for a large
    // company, is written on a worker thread.
    static QCoro::Task<void> syncBills(QString company, std::vector<std::string> bills);
    static QCoro::Task<void> syncFinancialReports(QString company, Json reports, QString fromDate,
                                                  QString toDate);
    // Throws on any failure (logged): taken as 0, a failed read would start a
    // full sync of a company the cloud already holds.
    static QCoro::Task<qint64> getCheckpoint(QString company, QString collection);
    static QCoro::Task<void> updateCheckpoint(QString company, QString collection, qint64 alterId,
                                              qint64 count);
    // false on any failure (logged).
    static QCoro::Task<bool> heartbeat(QStringList activeCompanies, QStringList allCompanies,
                                       QString machineName, bool tallyConnected, QStringList syncedCompanies);
    static QCoro::Task<std::vector<Json>> getCompanies();
    // Failures are ignored.
    static QCoro::Task<void> notifyDataChanged(QString company, QString entity);
    static QCoro::Task<QList<qint64>> pendingRelayIds();
    // Nothing when the job was already claimed or is gone (404).
    static QCoro::Task<std::optional<Json>> claimRelayJob(qint64 jobId);
    static QCoro::Task<void> postRelayResult(qint64 jobId, std::optional<QString> errorText,
                                             std::optional<QString> answerText, bool success);

    // Forgets the token, bridge id, hooks, base address and any renewal in
    // flight, without touching the preference store.
    static void resetForTesting();

private:
    // ---- Session token and request core ------------------------------
    static std::optional<qint64> _jwtExp(const QString& token);
    static QCoro::Task<void> _refreshJwtIfExpiring();
    // One renewal call; never raises.
    static QCoro::Task<void> _doRefreshJwt(bool expired);
    static QCoro::Task<Json> _post(QString path, Json body, bool authenticated = true,
                                   std::chrono::milliseconds timeout = defaultTimeout);
    // A body already encoded, such as one written off the event loop.
    static QCoro::Task<Json> _postEncoded(QString path, QByteArray body, std::chrono::milliseconds timeout);
    static QCoro::Task<Json> _put(QString path, Json body);
    static QCoro::Task<Json> _get(QString path, std::optional<Query> params = std::nullopt);
    static QCoro::Task<Json> _parseResponse(HttpResponse response);
    static QCoro::Task<Json> _send(QByteArray method, QString path, std::optional<Query> params,
                                   std::optional<QByteArray> body, bool authenticated,
                                   std::chrono::milliseconds timeout);
    static QCoro::Task<SyncResult> _upload(QString path, QString company, const char* listKey, Json records,
                                           qint64 alterId, bool readCheckpoint);
    static QCoro::Task<void> _runRefresh(bool expired, std::shared_ptr<PendingRefresh> pending);
    static void _startDetached(QCoro::Task<void> task, QString what);
    static QByteArray _encode(const Json& body);
    // The text a failure is reported with: the text form of our own
    // exceptions, the transport's own description otherwise.
    static QString _failureText(const std::exception& error);
    static HttpHeaders _jsonHeaders(const std::optional<QString>& token, bool contentEncodingGzip = false);

    static inline std::optional<QString> _jwt;
    static inline std::optional<QString> _baseUrl;
    static inline std::shared_ptr<PendingRefresh> _refreshing;

    friend class ApiServiceTestAccess;
};
