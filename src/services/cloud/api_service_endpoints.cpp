#include <memory>

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include "core/base/api_exception.h"
#include "core/cloud/api_answer_reader.h"
#include "core/cloud/api_request_bodies.h"
#include "core/cloud/upload_body_writer.h"
#include "services/cloud/api_service.h"
#include "services/http/http_client.h"
#include "services/shell/diag_print.h"

namespace {
constexpr std::chrono::milliseconds bulkConnectTimeout{120000};
constexpr std::chrono::milliseconds bulkAnswerTimeout{300000};

ApiService::Json envelope(const QString& company)
{
    ApiService::Json body = ApiService::Json::object();
    body["company_name"] = company.toStdString();
    return body;
}

QString relayPath(qint64 jobId, const char* action)
{
    return QStringLiteral("/api/relay/%1/%2").arg(jobId).arg(QLatin1String(action));
}
} // namespace

QCoro::Task<ApiService::Json> ApiService::bulkImport(QByteArray gzipBytes)
{
    QList<QByteArray> pieces{std::move(gzipBytes)};
    co_return co_await bulkImport(std::move(pieces));
}

QCoro::Task<ApiService::Json> ApiService::bulkImport(QList<QByteArray> gzipPieces)
{
    const QString token = co_await _getToken();
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(baseUrl() + QStringLiteral("/api/sync/bulk-import"));
    request.headers = _jsonHeaders(token, true);
    request.bodyPieces = std::move(gzipPieces);
    request.connectTimeout = bulkConnectTimeout;
    request.headersTimeout = bulkAnswerTimeout;
    request.useSystemProxy = true;
    try {
        HttpResponse response = co_await HttpClient::send(std::move(request));
        co_return co_await _parseResponse(std::move(response));
    } catch (const ApiException&) {
        throw;
    } catch (const std::exception& error) {
        throw ApiException(QStringLiteral("Bulk import network error: ") + _failureText(error), 0);
    }
}

QCoro::Task<SyncResult> ApiService::_upload(QString path, QString company, const char* listKey, Json records,
                                            qint64 alterId, bool readCheckpoint)
{
    Json body = envelope(company);
    body[listKey] = std::move(records);
    body["alter_id"] = alterId;
    const Json answer = co_await _post(path, std::move(body), true, uploadTimeout);
    const ApiAnswerReader reader(path);
    co_return reader.syncResult(reader.data(answer), alterId, readCheckpoint);
}

QCoro::Task<SyncResult> ApiService::syncGroups(QString company, Json groups, qint64 alterId)
{
    co_return co_await _upload(QStringLiteral("/api/sync/groups"), company, "groups", std::move(groups),
                               alterId, false);
}

QCoro::Task<SyncResult> ApiService::syncLedgers(QString company, Json ledgers, qint64 alterId)
{
    co_return co_await _upload(QStringLiteral("/api/sync/ledgers"), company, "ledgers", std::move(ledgers),
                               alterId, true);
}

QCoro::Task<SyncResult> ApiService::syncStockItems(QString company, Json items, qint64 alterId)
{
    co_return co_await _upload(QStringLiteral("/api/sync/stock-items"), company, "stock_items",
                               std::move(items), alterId, true);
}

QCoro::Task<qint64> ApiService::syncLedgerBalances(QString company, Json balances)
{
    if (balances.empty())
        co_return 0;
    const QString path = QStringLiteral("/api/sync/ledger-balances");
    Json body = envelope(company);
    body["balances"] = std::move(balances);
    const Json answer = co_await _post(path, std::move(body), true, uploadTimeout);
    const ApiAnswerReader reader(path);
    co_return reader.integer(reader.data(answer), "updated", 0);
}

QCoro::Task<SyncResult> ApiService::syncVoucherTypes(QString company, Json types)
{
    const QString path = QStringLiteral("/api/sync/voucher-types");
    Json body = envelope(company);
    body["voucher_types"] = std::move(types);
    const Json answer = co_await _post(path, std::move(body), true, uploadTimeout);
    const ApiAnswerReader reader(path);
    co_return reader.syncResult(reader.data(answer), 0, false);
}

QCoro::Task<SyncResult> ApiService::syncVouchers(QString company, Json vouchers, qint64 alterId)
{
    const QString path = QStringLiteral("/api/sync/vouchers");
    Json body = envelope(company);
    body["vouchers"] = std::move(vouchers);
    body["alter_id"] = alterId;
    const Json answer = co_await _post(path, std::move(body), true, uploadTimeout);
    const ApiAnswerReader reader(path);
    // This endpoint may answer with its counts at the top level.
    const Json* data = reader.data(answer);
    co_return reader.syncResult(data ? data : &answer, alterId, true);
}

QCoro::Task<void> ApiService::syncBills(QString company, std::vector<std::string> bills)
{
    // The records go with the work, and are freed on the worker too.
    auto records = std::make_shared<std::vector<std::string>>(std::move(bills));
    QFuture<QByteArray> encoding =
        QtConcurrent::run([head = envelope(company), records = std::move(records)]() mutable {
            QByteArray body = UploadBodyWriter::write(head, "bills", *records);
            records.reset();
            return body;
        });
    QByteArray body = co_await encoding;
    co_await _postEncoded(QStringLiteral("/api/sync/bills"), std::move(body), uploadTimeout);
}

QCoro::Task<void> ApiService::syncFinancialReports(QString company, Json reports, QString fromDate,
                                                   QString toDate)
{
    Json body = envelope(company);
    body["from_date"] = fromDate.toStdString();
    body["to_date"] = toDate.toStdString();
    body["reports"] = std::move(reports);
    co_await _post(QStringLiteral("/api/sync/financial-reports"), std::move(body), true, uploadTimeout);
}

QCoro::Task<qint64> ApiService::getCheckpoint(QString company, QString collection)
{
    const QString path = QStringLiteral("/api/sync/checkpoint");
    Query query;
    query.append(qMakePair(QStringLiteral("company"), company));
    query.append(qMakePair(QStringLiteral("collection"), collection));
    try {
        const Json answer = co_await _get(path, std::move(query));
        const ApiAnswerReader reader(path);
        co_return reader.integer(reader.data(answer), "last_alter_id", 0);
    } catch (const std::exception& error) {
        diagPrint(QStringLiteral("[ApiService] getCheckpoint failed: ") + _failureText(error));
        throw;
    }
}

QCoro::Task<void> ApiService::updateCheckpoint(QString company, QString collection, qint64 alterId,
                                               qint64 count)
{
    Json body = envelope(company);
    body["collection"] = collection.toStdString();
    body["alter_id"] = alterId;
    body["count"] = count;
    co_await _put(QStringLiteral("/api/sync/checkpoint"), std::move(body));
}

QCoro::Task<bool> ApiService::heartbeat(QStringList activeCompanies, QStringList allCompanies,
                                        QString machineName, bool tallyConnected, QStringList syncedCompanies)
{
    try {
        co_await _post(QStringLiteral("/api/machines/heartbeat"),
                       ApiRequestBodies::heartbeat(activeCompanies, allCompanies, machineName, tallyConnected,
                                                   syncedCompanies));
        co_return true;
    } catch (const std::exception& error) {
        diagPrint(QStringLiteral("[ApiService] Heartbeat failed: ") + _failureText(error));
    }
    co_return false;
}

QCoro::Task<std::vector<ApiService::Json>> ApiService::getCompanies()
{
    const QString path = QStringLiteral("/api/companies");
    const Json answer = co_await _get(path);
    co_return ApiAnswerReader(path).objectList(&answer, "data");
}

QCoro::Task<void> ApiService::notifyDataChanged(QString company, QString entity)
{
    Json body = Json::object();
    body["entity"] = entity.toStdString();
    body["company_name"] = company.toStdString();
    try {
        co_await _post(QStringLiteral("/api/notify/data-changed"), std::move(body));
    } catch (const std::exception&) {
        // The phone refreshes on its own schedule anyway.
    }
}

QCoro::Task<QList<qint64>> ApiService::pendingRelayIds()
{
    const QString path = QStringLiteral("/api/relay/pending");
    const Json answer = co_await _get(path);
    co_return ApiAnswerReader(path).relayIds(answer);
}

QCoro::Task<std::optional<ApiService::Json>> ApiService::claimRelayJob(qint64 jobId)
{
    const QString path = relayPath(jobId, "claim");
    Json answer;
    try {
        answer = co_await _post(path, Json::object());
    } catch (const ApiException& error) {
        // Another bridge took the job first, or it is gone.
        if (error.statusCode() != 404)
            throw;
        answer = nullptr;
    }
    if (answer.is_null())
        co_return std::nullopt;
    co_return ApiAnswerReader(path).dataObject(answer);
}

QCoro::Task<void> ApiService::postRelayResult(qint64 jobId, std::optional<QString> errorText,
                                              std::optional<QString> answerText, bool success)
{
    co_await _put(relayPath(jobId, "result"), ApiRequestBodies::relayResult(errorText, answerText, success));
}
