#include "core/payload/bulk_sync_buffer.h"

#include <QStringList>

#include "core/payload/gzip_member_writer.h"
#include "core/payload/staged_record_list.h"
#include "core/values/json_record_reader.h"
#include "core/values/json_writer.h"
#include "core/values/tally_values.h"

namespace {

const QString vouchersTable = QStringLiteral("vouchers");
// Its records gain "fy_snapshots" after staging, so they stay editable text.
const QString stockItemsTable = QStringLiteral("stock_items");
constexpr std::string_view snapshotsKey = "fy_snapshots";

QString nameOf(std::string_view record)
{
    const std::optional<JsonRecordReader::Field> name = JsonRecordReader::field(record, "name");
    if (!name || name->json == "null")
        return {};
    if (const std::optional<std::string> text = JsonRecordReader::decodeString(name->json))
        return QString::fromUtf8(text->data(), qsizetype(text->size()));
    return QString::fromUtf8(name->json.data(), qsizetype(name->json.size()));
}

void appendWithSnapshots(std::string_view record, const std::string& snapshots, std::string& out)
{
    // A record that already carries snapshots has its value replaced in place.
    if (const std::optional<JsonRecordReader::Field> earlier =
            JsonRecordReader::field(record, snapshotsKey)) {
        out.append(record.substr(0, earlier->offset));
        out.append(snapshots);
        out.append(record.substr(earlier->offset + earlier->json.size()));
        return;
    }
    const std::size_t closing = record.rfind('}');
    out.append(record.substr(0, closing));
    if (!JsonRecordReader::isEmptyObject(record))
        out.push_back(',');
    JsonWriter::appendString(out, snapshotsKey);
    out.push_back(':');
    out.append(snapshots);
    out.append(record.substr(closing));
}

} // namespace

struct BulkSyncBuffer::RecordList
{
    QString name;
    StagedRecordList records;
};

BulkSyncBuffer::BulkSyncBuffer(QString bridgeId, QString companyName)
    : _bridgeId(std::move(bridgeId)), _companyName(std::move(companyName)),
      _outstandings(std::make_unique<RecordList>()), _financialReports(std::make_unique<RecordList>())
{
}

BulkSyncBuffer::~BulkSyncBuffer() = default;

BulkSyncBuffer::RecordList& BulkSyncBuffer::_table(const QString& name)
{
    for (const auto& table : _tables) {
        if (table->name == name)
            return *table;
    }
    _tables.push_back(
        std::make_unique<RecordList>(RecordList{name, StagedRecordList(name == stockItemsTable)}));
    return *_tables.back();
}

const BulkSyncBuffer::RecordList* BulkSyncBuffer::_findTable(const QString& name) const
{
    for (const auto& table : _tables) {
        if (table->name == name)
            return table.get();
    }
    return nullptr;
}

void BulkSyncBuffer::stage(const QString& table, std::vector<std::string> records)
{
    StagedRecordList& list = _table(table).records;
    for (std::string& record : records) {
        list.append(record);
        std::string().swap(record); // give the memory back as we go
    }
}

void BulkSyncBuffer::stageRecord(const QString& table, std::string_view record)
{
    _table(table).records.append(record);
}

void BulkSyncBuffer::stageCompressed(const QString& table,
                                     std::vector<std::pair<DeflateSegment, qsizetype>> segments)
{
    StagedRecordList& list = _table(table).records;
    for (auto& [segment, count] : segments)
        list.appendCompressed(std::move(segment), count);
}

void BulkSyncBuffer::stageVouchers(std::vector<std::string> records)
{
    stage(vouchersTable, std::move(records));
}

void BulkSyncBuffer::stageOutstandings(std::vector<std::string> records)
{
    for (std::string& record : records) {
        _outstandings->records.append(record);
        std::string().swap(record);
    }
}

void BulkSyncBuffer::addFinancialReports(std::vector<std::string> records)
{
    for (std::string& record : records) {
        _financialReports->records.append(record);
        std::string().swap(record);
    }
}

void BulkSyncBuffer::setCompanyInfo(std::string record)
{
    _companyInfo = std::move(record);
}

void BulkSyncBuffer::setCheckpoint(const QString& key, qint64 alterId)
{
    for (auto& entry : _checkpoints) {
        if (entry.first == key) {
            entry.second = alterId;
            return;
        }
    }
    _checkpoints.emplace_back(key, alterId);
}

std::optional<qint64> BulkSyncBuffer::checkpoint(const QString& key) const
{
    for (const auto& entry : _checkpoints) {
        if (entry.first == key)
            return entry.second;
    }
    return std::nullopt;
}

void BulkSyncBuffer::injectFySnapshots(const FySnapshotMap& snapshots)
{
    if (snapshots.isEmpty())
        return;
    for (const auto& table : _tables) {
        if (table->name != stockItemsTable || table->records.isEmpty())
            continue;
        table->records.rewrite([&snapshots](std::string_view record, std::string& out) {
            const QString name = nameOf(record);
            auto found = snapshots.constFind(name);
            if (found == snapshots.constEnd())
                found = snapshots.constFind(TallyValues::trim(name.toLower()));
            if (found == snapshots.constEnd())
                out.append(record);
            else
                appendWithSnapshots(record, found.value(), out);
        });
    }
}

QString BulkSyncBuffer::summary() const
{
    QStringList parts;
    for (const auto& table : _tables) {
        if (!table->records.isEmpty())
            parts.append(table->name + QLatin1Char(':') + QString::number(table->records.count()));
    }
    if (!_outstandings->records.isEmpty())
        parts.append(QStringLiteral("outstandings:") + QString::number(_outstandings->records.count()));
    if (!_financialReports->records.isEmpty())
        parts.append(QStringLiteral("financial_reports:") +
                     QString::number(_financialReports->records.count()));
    return parts.join(QStringLiteral(", "));
}

qsizetype BulkSyncBuffer::recordCount(const QString& table) const
{
    const RecordList* list = _findTable(table);
    return list ? list->records.count() : 0;
}

QList<QByteArray> BulkSyncBuffer::toGzippedPieces() const
{
    GzipMemberWriter gzip;
    _writeTo(gzip);
    return gzip.finishPieces();
}

QByteArray BulkSyncBuffer::toGzippedJson() const
{
    GzipMemberWriter gzip;
    _writeTo(gzip);
    return gzip.finish();
}

void BulkSyncBuffer::_writeTo(GzipMemberWriter& gzip) const
{
    // The small parts of the document are written with a JsonWriter and
    // handed over between the lists, whose text goes straight from their
    // segments into the stream.
    JsonWriter head;
    const auto flush = [&] {
        gzip.write(head.text());
        head.clear();
    };

    head.beginObject();
    head.field("bridge_id", _bridgeId);
    head.field("company_name", _companyName);
    head.field("sync_type", "full");
    head.key("checkpoints");
    head.beginObject();
    for (const auto& [key, alterId] : _checkpoints) {
        head.key(key.toStdString());
        head.value(alterId);
    }
    head.endObject();
    head.key("company_info");
    if (_companyInfo)
        head.rawValue(*_companyInfo);
    else
        head.null();
    head.key("tables");
    head.beginObject();
    for (const auto& table : _tables) {
        if (table->records.isEmpty())
            continue;
        head.key(table->name.toStdString());
        head.beginArray();
        flush();
        table->records.writeTo(gzip);
        head.endArray();
    }
    head.endObject();
    for (const auto* list : {_outstandings.get(), _financialReports.get()}) {
        head.key(list == _outstandings.get() ? "outstandings" : "financial_reports");
        head.beginArray();
        flush();
        list->records.writeTo(gzip);
        head.endArray();
    }
    head.endObject();
    flush();
}

void BulkSyncBuffer::clear()
{
    _tables.clear();
    _checkpoints.clear();
    _companyInfo.reset();
    _outstandings->records.clear();
    _financialReports->records.clear();
}
