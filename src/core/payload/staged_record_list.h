#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include <QtGlobal>

#include "core/payload/deflate_segment.h"

class GzipMemberWriter;

// One list of the bulk payload: records as JSON text joined by commas,
// compressed a megabyte at a time into segments of the final gzip stream so
// that only the compressed form stays in memory. A list made to stay
// editable keeps its text instead, record by record.
//
// Segments are compressed on worker threads while the caller goes on
// producing records; a few may be in flight at once, after which append
// waits for the oldest, which bounds both memory and the work queued.
class StagedRecordList
{
public:
    static constexpr std::size_t segmentSize = std::size_t(1) << 20;
    static constexpr std::size_t maxPendingSegments = 4;

    explicit StagedRecordList(bool keepAsText = false);

    void append(std::string_view record);
    // count records compressed elsewhere (their JSON joined by commas, as
    // one DeflateSegment), after the list's own.
    void appendCompressed(DeflateSegment segment, qsizetype count);
    qsizetype count() const { return _count; }
    bool isEmpty() const { return _count == 0; }

    // Writes the records, comma-separated, without brackets.
    void writeTo(GzipMemberWriter& out) const;

    // Replaces every record of an editable list by what edit makes of it
    // (edit appends the new record to its second argument).
    void rewrite(const std::function<void(std::string_view record, std::string& out)>& edit);

    void clear();

private:
    void _seal(bool reserveNext = true);
    void _collectOldest() const;
    void _collectAll() const;

    bool _keepAsText;
    qsizetype _count = 0;
    mutable std::vector<DeflateSegment> _segments;
    mutable std::deque<std::future<DeflateSegment>> _pending; // in stream order, after _segments
    mutable std::exception_ptr _failure;
    std::string _text;              // records not yet sealed
    std::vector<std::size_t> _ends; // end of each record in _text (editable lists only)
};
