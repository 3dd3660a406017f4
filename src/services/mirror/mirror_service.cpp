#include "services/mirror/mirror_service.h"

#include <exception>

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "core/base/failure_text.h"
#include "core/payload/bulk_sync_buffer.h"
#include "services/cloud/api_service.h"

namespace {
const QString rule(39, QLatin1Char('='));

QString jsonScalarText(const nlohmann::ordered_json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::fromStdString(value.dump());
}
} // namespace

MirrorService::MirrorService(TallyService tally, Log log) : _tally(std::move(tally)), _log(std::move(log)) {}

void MirrorService::_emit(const QString& line) const
{
    if (_log)
        _log(line);
}

void MirrorService::_stepFailed(const QString& line)
{
    ++_failedSteps;
    _emit(line);
}

QCoro::Task<void> MirrorService::syncEverything(QString bridgeId, QString companyName, Progress onProgress)
{
    const Progress progress = onProgress ? onProgress : Progress([](const QString&, double) {});
    _emit(rule);
    _emit(QStringLiteral("Starting FULL sync for %1 (bulk mode — single upload)").arg(companyName));
    _emit(rule);
    _fullSyncActive = true;
    _checkpointCache.clear();
    BulkSyncBuffer buffer(bridgeId, companyName);
    std::exception_ptr failure;
    try {
        co_await _mirrorCompanyInfo(companyName, &buffer);
        progress(QStringLiteral("Collecting company info..."), 0.04);
        const Step groups = [&] { return _mirrorGroups(companyName, progress, &buffer); };
        const QString groupsText = QStringLiteral("groups");
        co_await _collect(groupsText, groups);
        progress(QStringLiteral("Collecting groups..."), 0.08);
        const Step ledgers = [&] { return _mirrorLedgers(companyName, progress, &buffer); };
        const QString ledgersText = QStringLiteral("ledgers");
        co_await _collect(ledgersText, ledgers);
        progress(QStringLiteral("Collecting ledgers..."), 0.18);
        const Step stockGroups = [&] { return _mirrorStockGroups(companyName, &buffer); };
        const QString stockGroupsText = QStringLiteral("stock groups");
        co_await _collect(stockGroupsText, stockGroups);
        progress(QStringLiteral("Collecting stock groups..."), 0.24);
        const Step stockItems = [&] { return _mirrorStockItems(companyName, progress, &buffer); };
        const QString stockItemsText = QStringLiteral("stock items");
        co_await _collect(stockItemsText, stockItems);
        progress(QStringLiteral("Collecting stock items..."), 0.32);
        const Step godowns = [&] { return _mirrorGodowns(companyName, &buffer); };
        const QString godownsText = QStringLiteral("godowns");
        co_await _collect(godownsText, godowns);
        progress(QStringLiteral("Collecting godowns..."), 0.36);
        const Step units = [&] { return _mirrorUOM(companyName, &buffer); };
        const QString unitsText = QStringLiteral("units");
        co_await _collect(unitsText, units);
        progress(QStringLiteral("Collecting UOM..."), 0.38);
        co_await _mirrorVoucherTypes(companyName, &buffer);
        progress(QStringLiteral("Collecting voucher types..."), 0.4);
        co_await _mirrorGstRegistrations(companyName, &buffer);
        progress(QStringLiteral("Collecting GST registrations..."), 0.42);
        co_await _syncFySnapshots(companyName, progress, &buffer);
        progress(QStringLiteral("Collecting FY snapshots..."), 0.44);

        const QList<FyRange> ranges = _allFYRanges(companyName);
        qint64 totalVouchers = 0;
        for (qsizetype i = 0; i < ranges.size(); ++i) {
            const FyRange& range = ranges.at(i);
            progress(QStringLiteral("Collecting vouchers: %1").arg(range.label),
                     0.44 + 0.3 * double(i) / double(ranges.size()));
            const VoucherStep year = [&] {
                return _fetchAndUploadVouchers(companyName, range.from, range.to, range.label, 0, progress,
                                               &buffer);
            };
            totalVouchers += co_await _collectVouchers(range.label, year);
        }

        const Step outstandings = [&] { return _mirrorOutstandings(companyName, progress, &buffer); };
        const QString outstandingsText = QStringLiteral("outstandings");
        co_await _collect(outstandingsText, outstandings);
        progress(QStringLiteral("Collecting outstandings..."), 0.78);
        co_await _mirrorBills(companyName);
        progress(QStringLiteral("Collecting open bills..."), 0.8);
        const Step reports = [&] { return _mirrorFinancialReports(companyName, progress, &buffer); };
        const QString reportsText = QStringLiteral("financial reports");
        co_await _collect(reportsText, reports);
        progress(QStringLiteral("Collecting financial reports..."), 0.82);

        _emit(QStringLiteral("Collection complete — %1").arg(buffer.summary()));
        _emit(QStringLiteral("Compressing and uploading bulk payload..."));
        progress(QStringLiteral("Uploading to server (compressed)..."), 0.85);
        // Off the event loop: the last segments and the small tables are
        // compressed here, and the relay must not wait for them. Nothing
        // else touches the buffer meanwhile.
        const BulkSyncBuffer* staged = &buffer;
        QFuture<QList<QByteArray>> compressing =
            QtConcurrent::run([staged] { return staged->toGzippedPieces(); });
        const QList<QByteArray> pieces = co_await compressing;
        // The payload now holds the only references to the compressed
        // records.
        buffer.clear();
        qsizetype bytes = 0;
        for (const QByteArray& piece : pieces)
            bytes += piece.size();
        _emit(QStringLiteral("Payload size: %1KB gzipped — sending single POST...")
                  .arg(QString::number(double(bytes) / 1024.0, 'f', 1)));
        const nlohmann::ordered_json answer = co_await ApiService::bulkImport(pieces);

        nlohmann::ordered_json stats = nlohmann::ordered_json::object();
        if (answer.is_object()) {
            const auto data = answer.find("data");
            if (data != answer.end()) {
                if (data->is_object() && data->contains("stats"))
                    stats = (*data)["stats"];
            } else if (answer.contains("stats")) {
                stats = answer["stats"];
            }
        }
        buffer.clear();
        progress(QStringLiteral("Full sync complete [OK]"), 1.0);
        QStringList entries;
        if (stats.is_object())
            for (auto it = stats.begin(); it != stats.end(); ++it)
                entries << QString::fromStdString(it.key()) + QLatin1Char(':') + jsonScalarText(it.value());
        _emit(QStringLiteral("Bulk import done [OK] — ") + entries.join(QStringLiteral(", ")));
        _emit(QStringLiteral("Full sync complete — %1 vouchers across %2 FY(s)")
                  .arg(totalVouchers)
                  .arg(ranges.size()));
        _fullSyncActive = false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The platform offers no stack trace for a caught exception: the
        // entry is the text and an empty trace.
        _emit(QStringLiteral("Full sync error: %1\n").arg(FailureText::of(failure)));
        _fullSyncActive = false;
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> MirrorService::_collect(QString what, Step step)
{
    // A failure the retry mends is no failure of the sync.
    const int failedBefore = _failedSteps;
    std::exception_ptr failure;
    try {
        co_await step();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // One transient fault (a 500, a reset, a cut answer) should not cost the
    // whole sync; a second one fails it before anything is uploaded.
    _emit(QStringLiteral("Collecting %1 failed — retrying once: %2").arg(what, FailureText::of(failure)));
    co_await step();
    _failedSteps = failedBefore;
}

QCoro::Task<qint64> MirrorService::_collectVouchers(QString label, VoucherStep step)
{
    const int failedBefore = _failedSteps;
    std::exception_ptr failure;
    try {
        co_return co_await step();
    } catch (...) {
        failure = std::current_exception();
    }
    _emit(QStringLiteral("Collecting %1 failed — retrying once: %2").arg(label, FailureText::of(failure)));
    const qint64 collected = co_await step();
    _failedSteps = failedBefore;
    co_return collected;
}

QCoro::Task<void> MirrorService::mirrorMastersIncremental(QString companyName)
{
    _emit(QStringLiteral("Incremental masters sync for %1...").arg(companyName));
    co_await _mirrorGroups(companyName);
    co_await _mirrorLedgers(companyName);
    co_await _refreshLedgerBalances(companyName);
    co_await _mirrorFinancialReports(companyName);
    co_await _mirrorStockItems(companyName);
    co_await _mirrorVoucherTypes(companyName);
    _emit(QStringLiteral("Incremental masters done"));
}

QCoro::Task<void> MirrorService::mirrorLedgersOnly(QString companyName)
{
    _emit(QStringLiteral("[Mirror] Fast ledger sync for %1…").arg(companyName));
    co_await _mirrorGroups(companyName);
    co_await _mirrorLedgers(companyName);
    co_await _refreshLedgerBalances(companyName);
    _emit(QStringLiteral("[Mirror] Fast ledger sync done ✅"));
}

QCoro::Task<void> MirrorService::mirrorBills(QString companyName)
{
    co_await _mirrorBills(companyName);
}

QCoro::Task<qint64> MirrorService::_getCheckpoint(QString companyName, QString collection)
{
    if (_fullSyncActive)
        co_return 0;
    const QString key = companyName + QLatin1Char(':') + collection;
    const auto cached = _checkpointCache.constFind(key);
    if (cached != _checkpointCache.constEnd())
        co_return cached.value();
    const qint64 value = co_await ApiService::getCheckpoint(companyName, collection);
    _checkpointCache.insert(key, value);
    co_return value;
}

QCoro::Task<void> MirrorService::_saveCheckpoint(QString companyName, QString collection, qint64 alterId,
                                                 qint64 count)
{
    _checkpointCache.insert(companyName + QLatin1Char(':') + collection, alterId);
    std::exception_ptr failure;
    try {
        co_await ApiService::updateCheckpoint(companyName, collection, alterId, count);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        _emit(QStringLiteral("Checkpoint save failed (%1): %2").arg(collection, FailureText::of(failure)));
}

QCoro::Task<qint64> MirrorService::_syncInBatches(Records records, Upload upload, int batchSize,
                                                  Fraction onProgress)
{
    const qsizetype total = qsizetype(records.size());
    const qsizetype batches = (total + batchSize - 1) / batchSize;
    qint64 synced = 0;
    for (qsizetype index = 0; index < batches; ++index) {
        nlohmann::ordered_json batch = nlohmann::ordered_json::array();
        const qsizetype end = std::min(total, (index + 1) * batchSize);
        for (qsizetype i = index * batchSize; i < end; ++i)
            batch.push_back(nlohmann::ordered_json::parse(records[size_t(i)]));
        const SyncResult result = co_await upload(std::move(batch));
        for (const auto& failed : result.failed) {
            const QString guid = failed.is_object() && failed.contains("guid") && !failed["guid"].is_null()
                                     ? jsonScalarText(failed["guid"])
                                     : QStringLiteral("unknown");
            const QString error = failed.is_object() && failed.contains("error") && !failed["error"].is_null()
                                      ? jsonScalarText(failed["error"])
                                      : QStringLiteral("(no error)");
            _emit(QStringLiteral("  [!] Sync failed: %1 -- %2").arg(guid, error));
        }
        if (onProgress)
            onProgress(double(index + 1) / double(batches));
        synced += result.synced;
    }
    co_return synced;
}

QCoro::Task<qint64> MirrorService::_deliver(QString companyName, MirrorStep step, Records records,
                                            qint64 highest, qint64 checkpoint, BulkSyncBuffer* buffer,
                                            Fraction onProgress)
{
    if (buffer) {
        const qint64 staged = qint64(records.size());
        if (!records.empty())
            buffer->stage(step.table, std::move(records));
        buffer->setCheckpoint(step.checkpoint, highest);
        co_return staged;
    }
    const MirrorStep::Upload& upload = step.upload;
    const Upload batchUpload = [upload, companyName, highest](nlohmann::ordered_json batch) {
        return upload(companyName, std::move(batch), highest);
    };
    const qint64 offered = qint64(records.size());
    const qint64 synced =
        co_await _syncInBatches(std::move(records), batchUpload, step.batchSize, onProgress);
    // The checkpoint says "the cloud holds everything up to here": moved past
    // records the cloud did not confirm, they would never be sent again.
    if (synced < offered) {
        _emit(QStringLiteral("Checkpoint kept (%1): the cloud confirmed %2 of %3 records")
                  .arg(step.checkpoint)
                  .arg(synced)
                  .arg(offered));
        co_return synced;
    }
    if (highest > checkpoint)
        co_await _saveCheckpoint(companyName, step.checkpoint, highest, synced);
    co_return synced;
}

QCoro::Task<void> MirrorService::_deliverMasters(QString companyName, QString label, MirrorStep step,
                                                 MasterRecords batch, qint64 checkpoint,
                                                 BulkSyncBuffer* buffer, Fraction onProgress)
{
    const qint64 highest = batch.highest;
    const qint64 synced = co_await _deliver(companyName, step, std::move(batch.records), highest, checkpoint,
                                            buffer, onProgress);
    if (!buffer)
        _emit(QStringLiteral("%1 done [OK] (%2 synced, checkpoint: %3)").arg(label).arg(synced).arg(highest));
}
