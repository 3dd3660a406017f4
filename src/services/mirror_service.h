#pragma once

#include "core/fy_range.h"
#include "core/number_series_reader.h"
#include "core/sync_result.h"
#include "services/tally_service.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class BulkSyncBuffer;

// Reads a company's books out of TallyPrime and delivers them to the cloud:
// in one compressed bulk upload (full sync) or collection by collection,
// only what changed since each collection's checkpoint (incremental).
//
// The collection mirrors live in their own files (mirror_*.cpp); the reading
// of each answer is pure logic in src/core.
class MirrorService
{
public:
    using Log = std::function<void(const QString&)>;
    using Progress = std::function<void(const QString&, double)>;
    using Fraction = std::function<void(double)>;
    using Records = std::vector<std::string>; // compact JSON objects
    using Upload = std::function<QCoro::Task<SyncResult>(nlohmann::ordered_json batch)>;

    MirrorService(TallyService tally, Log log);

    // Drivers.
    QCoro::Task<void> syncEverything(QString bridgeId, QString companyName, Progress onProgress);
    QCoro::Task<void> mirrorMastersIncremental(QString companyName);
    QCoro::Task<void> mirrorLedgersOnly(QString companyName);
    QCoro::Task<void> mirrorCurrentFYVouchers(QString companyName);
    QCoro::Task<void> mirrorBills(QString companyName);

    bool fullSyncActive() const { return _fullSyncActive; }

    // Checkpoints and batches, shared by every collection mirror.
    QCoro::Task<qint64> _getCheckpoint(QString companyName, QString collection);
    QCoro::Task<void> _saveCheckpoint(QString companyName, QString collection, qint64 alterId, qint64 count);
    QCoro::Task<qint64> _syncInBatches(Records records, Upload upload, int batchSize = 500,
                                       Fraction onProgress = nullptr);

    // Collection mirrors. A buffer means: stage instead of uploading.
    QCoro::Task<void> _mirrorCompanyInfo(QString companyName, BulkSyncBuffer* buffer);
    QCoro::Task<void> _mirrorGroups(QString companyName, Progress onProgress = nullptr,
                                    BulkSyncBuffer* buffer = nullptr);
    QCoro::Task<void> _mirrorLedgers(QString companyName, Progress onProgress = nullptr,
                                     BulkSyncBuffer* buffer = nullptr);
    QCoro::Task<void> _refreshLedgerBalances(QString companyName);
    QCoro::Task<void> _mirrorStockGroups(QString companyName, BulkSyncBuffer* buffer);
    QCoro::Task<void> _mirrorStockItems(QString companyName, Progress onProgress = nullptr,
                                        BulkSyncBuffer* buffer = nullptr);
    QCoro::Task<void> _mirrorGodowns(QString companyName, BulkSyncBuffer* buffer);
    QCoro::Task<void> _mirrorUOM(QString companyName, BulkSyncBuffer* buffer);
    QCoro::Task<void> _mirrorVoucherTypes(QString companyName, BulkSyncBuffer* buffer = nullptr);
    QCoro::Task<void> _mirrorGstRegistrations(QString companyName, BulkSyncBuffer* buffer);
    QCoro::Task<void> _syncFySnapshots(QString companyName, Progress onProgress, BulkSyncBuffer* buffer);
    QList<FyRange> _allFYRanges(const QString& companyName);
    QCoro::Task<qint64> _fetchAndUploadVouchers(QString companyName, QString from, QString to, QString label,
                                                qint64 sinceAlterId, Progress onProgress = nullptr,
                                                BulkSyncBuffer* buffer = nullptr);
    QCoro::Task<void> _mirrorOutstandings(QString companyName, Progress onProgress, BulkSyncBuffer* buffer);
    QCoro::Task<void> _mirrorBills(QString companyName);
    QCoro::Task<void> _mirrorFinancialReports(QString companyName, Progress onProgress = nullptr,
                                              BulkSyncBuffer* buffer = nullptr);

    // Voucher type name (lower case) to its number series record; throws
    // BridgeError when the answer is not well-formed XML.
    static NumberSeriesMap parseNumberSeries(const QString& answer)
    {
        return NumberSeriesReader::parseNumberSeries(answer.toUtf8().toStdString());
    }

    // Company name to its books-beginning date (YYYYMMDD); written by the
    // company info mirror, read by the financial-year ranges.
    const QHash<QString, QString>& booksFromCache() const { return _booksFromCache; }

    TallyService& tally() { return _tally; }

private:
    void _emit(const QString& line) const;

    TallyService _tally;
    Log _log;
    QHash<QString, qint64> _checkpointCache;
    QHash<QString, QString> _booksFromCache;
    bool _fullSyncActive = false;

    friend class MirrorServiceTestAccess;
};
