#pragma once

#include <QtGlobal>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/deflate_segment.h"

class GzipMemberWriter;

// One list of the bulk payload: records as JSON text joined by commas,
// compressed a megabyte at a time into segments of the final gzip stream so
// that only the compressed form stays in memory. A list made to stay
// editable keeps its text instead, record by record.
class StagedRecordList
{
public:
    static constexpr std::size_t segmentSize = std::size_t(1) << 20;

    explicit StagedRecordList(bool keepAsText = false);

    void append(std::string_view record);
    qsizetype count() const { return _count; }
    bool isEmpty() const { return _count == 0; }

    // Writes the records, comma-separated, without brackets.
    void writeTo(GzipMemberWriter& out) const;

    // Replaces every record of an editable list by what edit makes of it
    // (edit appends the new record to its second argument).
    void rewrite(const std::function<void(std::string_view record, std::string& out)>& edit);

    void clear();

private:
    void _seal();

    bool _keepAsText;
    qsizetype _count = 0;
    std::vector<DeflateSegment> _segments;
    std::string _text;              // records not yet sealed
    std::vector<std::size_t> _ends; // end of each record in _text (editable lists only)
    std::string _history;           // the sealed text just before _text
};
