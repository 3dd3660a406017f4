#include "services/mirror_service.h"
#include "core/bulk_sync_buffer.h"
#include "core/failure_text.h"
#include "core/financial_year.h"
#include "core/godown_reader.h"
#include "core/inventory_requests.h"
#include "core/stock_group_reader.h"
#include "core/stock_item_reader.h"
#include "core/unit_reader.h"
#include "services/api_service.h"

#include <optional>

// Stock groups, godowns and units are read only by the full sync and always
// staged; stock items are also read incrementally and uploaded in batches.

namespace {

using RequestBuilder = std::function<QString(const QString&, std::optional<qint64>)>;
using AnswerReader = std::function<MasterRecords(std::string_view, qint64)>;

struct MasterStep
{
    QString what;       // "stock groups"
    QString label;      // "Stock Groups"
    QString collection; // checkpoint and table name
};

std::optional<qint64> alterIdFloor(qint64 checkpoint)
{
    return checkpoint >= 1 ? std::optional<qint64>(checkpoint) : std::nullopt;
}

QCoro::Task<void> mirrorMasters(MirrorService& mirror, MirrorService::Log log, QString companyName,
                                BulkSyncBuffer* buffer, MasterStep step, RequestBuilder build,
                                AnswerReader read)
{
    log(QStringLiteral("Syncing %1...").arg(step.what));
    QString failure;
    try {
        const qint64 checkpoint = co_await mirror._getCheckpoint(companyName, step.collection);
        const QString answer =
            co_await mirror.tally().sendRequest(build(companyName, alterIdFloor(checkpoint)));
        const QByteArray utf8 = answer.toUtf8();
        MasterRecords result = read(std::string_view(utf8.constData(), size_t(utf8.size())), checkpoint);
        if (result.records.empty()) {
            log(QStringLiteral("%1: nothing new").arg(step.label));
        } else if (buffer) {
            buffer->stage(step.collection, std::move(result.records));
            buffer->setCheckpoint(step.collection, result.highest);
        }
    } catch (...) {
        failure = FailureText::of(std::current_exception());
    }
    if (!failure.isEmpty())
        log(QStringLiteral("%1 error: %2").arg(step.label, failure));
}

} // namespace

QCoro::Task<void> MirrorService::_mirrorStockGroups(QString companyName, BulkSyncBuffer* buffer)
{
    co_await mirrorMasters(
        *this, [this](const QString& line) { _emit(line); }, companyName, buffer,
        MasterStep{QStringLiteral("stock groups"), QStringLiteral("Stock Groups"),
                   QStringLiteral("stock_groups")},
        &InventoryRequests::stockGroupCollection,
        [](std::string_view answer, qint64 checkpoint) {
            return StockGroupReader::read(answer, checkpoint,
                                          [] { return FinancialYear::_todayYmd().toStdString(); });
        });
}

QCoro::Task<void> MirrorService::_mirrorGodowns(QString companyName, BulkSyncBuffer* buffer)
{
    co_await mirrorMasters(
        *this, [this](const QString& line) { _emit(line); }, companyName, buffer,
        MasterStep{QStringLiteral("godowns"), QStringLiteral("Godowns"), QStringLiteral("godowns")},
        &InventoryRequests::godownCollection, &GodownReader::read);
}

QCoro::Task<void> MirrorService::_mirrorUOM(QString companyName, BulkSyncBuffer* buffer)
{
    co_await mirrorMasters(
        *this, [this](const QString& line) { _emit(line); }, companyName, buffer,
        MasterStep{QStringLiteral("units"), QStringLiteral("Units"), QStringLiteral("units")},
        &InventoryRequests::uomCollection, &UnitReader::read);
}

QCoro::Task<void> MirrorService::_mirrorStockItems(QString companyName, Progress onProgress,
                                                   BulkSyncBuffer* buffer)
{
    _emit(QStringLiteral("Syncing stock items..."));
    if (onProgress)
        onProgress(QStringLiteral("Fetching Stock Items..."), 0.05);
    QString failure;
    try {
        const qint64 checkpoint = co_await _getCheckpoint(companyName, QStringLiteral("stock_items"));
        const std::pair<QString, QString> range = FinancialYear::_currentFYRange();
        const QString answer = co_await _tally.sendRequest(InventoryRequests::stockItemCollection(
            companyName, range.first, range.second, alterIdFloor(checkpoint)));
        const QByteArray utf8 = answer.toUtf8();
        MasterRecords result =
            StockItemReader::read(std::string_view(utf8.constData(), size_t(utf8.size())), checkpoint);
        const qint64 highest = result.highest;
        if (result.records.empty()) {
            _emit(QStringLiteral("Stock Items: nothing new"));
        } else {
            _emit(QStringLiteral("Stock Items: %1 collected").arg(qsizetype(result.records.size())));
            if (buffer) {
                buffer->stage(QStringLiteral("stock_items"), std::move(result.records));
                buffer->setCheckpoint(QStringLiteral("stock_items"), highest);
            } else {
                const Upload upload = [companyName, highest](nlohmann::ordered_json batch) {
                    return ApiService::syncStockItems(companyName, std::move(batch), highest);
                };
                Fraction fraction = nullptr;
                if (onProgress)
                    fraction = [onProgress](double done) {
                        onProgress(QStringLiteral("Uploading Stock Items..."), done);
                    };
                const qint64 synced =
                    co_await _syncInBatches(std::move(result.records), upload, 500, fraction);
                if (highest > checkpoint)
                    co_await _saveCheckpoint(companyName, QStringLiteral("stock_items"), highest, synced);
                _emit(QStringLiteral("Stock Items done [OK] (%1 synced, checkpoint: %2)")
                          .arg(synced)
                          .arg(highest));
            }
        }
    } catch (...) {
        failure = FailureText::of(std::current_exception());
    }
    if (!failure.isEmpty())
        _emit(QStringLiteral("Stock Items error: %1").arg(failure));
}
