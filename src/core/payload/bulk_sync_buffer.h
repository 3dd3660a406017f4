#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include "core/payload/deflate_segment.h"

class GzipMemberWriter;

// Stock item name to the compact JSON object of its per-year snapshots,
// such as {"2023-24":{"oQty":10.0,...}}.
using FySnapshotMap = QHash<QString, std::string>;

// Collects everything a full sync of one company reads, and turns it into
// the single gzip-compressed JSON document of the bulk upload.
//
// Records are compact JSON objects as text (JsonWriter). A company's
// vouchers run to hundreds of megabytes of JSON, so staged text does not
// stay in memory: once a list has gathered about a megabyte it is compressed
// into a segment of the final stream and the text is dropped. Stock items are
// the exception, kept as text because the snapshot step still adds a key to
// them. Staging a large batch therefore costs compression time; callers
// that want a flat memory peak stage records as they produce them rather
// than gathering a whole year first.
class BulkSyncBuffer
{
public:
    BulkSyncBuffer(QString bridgeId, QString companyName);
    ~BulkSyncBuffer();
    BulkSyncBuffer(const BulkSyncBuffer&) = delete;
    BulkSyncBuffer& operator=(const BulkSyncBuffer&) = delete;

    const QString& bridgeId() const { return _bridgeId; }
    const QString& companyName() const { return _companyName; }

    // Appends records (each one JSON object) to a table, which is created
    // empty on its first staging even when records is empty. The strings are
    // consumed.
    void stage(const QString& table, std::vector<std::string> records);
    // One record at a time, for producers that stage as they go.
    void stageRecord(const QString& table, std::string_view record);
    void stageVouchers(std::vector<std::string> records);
    // Records already compressed, each segment with the number of records
    // it holds, appended to the table in order.
    void stageCompressed(const QString& table, std::vector<std::pair<DeflateSegment, qsizetype>> segments);
    void stageOutstandings(std::vector<std::string> records);
    void addFinancialReports(std::vector<std::string> records);
    // The company record; without one the document carries null.
    void setCompanyInfo(std::string record);
    bool hasCompanyInfo() const { return _companyInfo.has_value(); }
    // Sets or replaces a checkpoint; keys keep the place of their first set.
    void setCheckpoint(const QString& key, qint64 alterId);
    std::optional<qint64> checkpoint(const QString& key) const;

    // Adds "fy_snapshots" as the last key of every staged stock item whose
    // "name" is found in snapshots, exactly or lower-cased and trimmed.
    void injectFySnapshots(const FySnapshotMap& snapshots);

    // Record counts of the non-empty lists, for the log:
    // "account_groups:28, ledgers:412, outstandings:57".
    QString summary() const;
    qsizetype recordCount(const QString& table) const;

    // The payload document, compressed as one gzip member.
    QByteArray toGzippedJson() const;
    // The same member as the pieces that, laid one after another, make it:
    // the compressed records are shared with the buffer, not copied, so a
    // payload of many megabytes is held once.
    QList<QByteArray> toGzippedPieces() const;

    void clear();

private:
    struct RecordList;

    RecordList& _table(const QString& name);
    void _writeTo(GzipMemberWriter& gzip) const;
    const RecordList* _findTable(const QString& name) const;

    QString _bridgeId;
    QString _companyName;
    std::vector<std::unique_ptr<RecordList>> _tables; // in first-staged order
    std::vector<std::pair<QString, qint64>> _checkpoints;
    std::optional<std::string> _companyInfo;
    std::unique_ptr<RecordList> _outstandings;
    std::unique_ptr<RecordList> _financialReports;
};
