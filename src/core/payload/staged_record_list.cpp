#include "core/payload/staged_record_list.h"

#include <memory>

#include <QThreadPool>

#include "core/payload/gzip_member_writer.h"

namespace {

// A few long-lived threads rather than one per segment: each keeps its
// compressor and its allocator arena, so memory freed by one segment serves
// the next instead of piling up in ever new arenas.
QThreadPool& compressionPool()
{
    static QThreadPool pool;
    return pool;
}

} // namespace

StagedRecordList::StagedRecordList(bool keepAsText) : _keepAsText(keepAsText) {}

void StagedRecordList::append(std::string_view record)
{
    if (_count > 0)
        _text.push_back(',');
    _text.append(record);
    ++_count;
    if (_keepAsText)
        _ends.push_back(_text.size());
    else if (_text.size() >= segmentSize)
        _seal();
}

void StagedRecordList::appendCompressed(DeflateSegment segment, qsizetype count)
{
    Q_ASSERT(!_keepAsText);
    if (count == 0)
        return;
    if (_count > 0)
        _text.push_back(',');
    if (!_text.empty())
        _seal(false);
    std::promise<DeflateSegment> ready;
    ready.set_value(std::move(segment));
    _pending.push_back(ready.get_future());
    _count += count;
}

void StagedRecordList::_seal(bool reserveNext)
{
    if (_failure)
        std::rethrow_exception(_failure);
    if (_pending.size() >= maxPendingSegments)
        _collectOldest();
    std::string text;
    if (reserveNext)
        text.reserve(segmentSize + segmentSize / 4);
    text.swap(_text);
    auto done = std::make_shared<std::promise<DeflateSegment>>();
    _pending.push_back(done->get_future());
    auto sealed = std::make_shared<const std::string>(std::move(text));
    compressionPool().start([done, sealed] {
        try {
            done->set_value(DeflateSegment::compress(*sealed));
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
}

void StagedRecordList::_collectOldest() const
{
    std::future<DeflateSegment> oldest = std::move(_pending.front());
    _pending.pop_front();
    try {
        _segments.push_back(oldest.get());
    } catch (...) {
        // A lost segment would leave a hole in the list: the list stays
        // failed, so that no payload is ever written without it.
        _failure = std::current_exception();
        throw;
    }
}

void StagedRecordList::_collectAll() const
{
    while (!_pending.empty())
        _collectOldest();
}

void StagedRecordList::writeTo(GzipMemberWriter& out) const
{
    if (_failure)
        std::rethrow_exception(_failure);
    _collectAll();
    for (const DeflateSegment& segment : _segments)
        out.appendSegment(segment);
    out.write(_text);
}

void StagedRecordList::rewrite(const std::function<void(std::string_view, std::string&)>& edit)
{
    Q_ASSERT(_keepAsText);
    if (!_keepAsText)
        return;
    std::string text;
    std::vector<std::size_t> ends;
    text.reserve(_text.size());
    ends.reserve(_ends.size());
    std::size_t start = 0;
    for (const std::size_t end : _ends) {
        if (!ends.empty())
            text.push_back(',');
        edit(std::string_view(_text).substr(start, end - start), text);
        ends.push_back(text.size());
        start = end + 1; // past the comma
    }
    _text = std::move(text);
    _ends = std::move(ends);
}

void StagedRecordList::clear()
{
    _count = 0;
    _failure = nullptr;
    _pending.clear(); // work in flight owns its text and finishes unread
    _segments.clear();
    _segments.shrink_to_fit();
    std::string().swap(_text);
    std::vector<std::size_t>().swap(_ends);
}
