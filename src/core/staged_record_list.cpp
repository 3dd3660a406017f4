#include "core/staged_record_list.h"

#include "core/gzip_member_writer.h"

namespace {

constexpr std::size_t historySize = 32768;

} // namespace

StagedRecordList::StagedRecordList(bool keepAsText) : _keepAsText(keepAsText)
{
}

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

void StagedRecordList::_seal()
{
    _segments.push_back(DeflateSegment::compress(_text, _history));
    // The next segment follows this text directly in the stream, so its
    // tail is what the next segment may refer back to.
    const std::size_t keep = std::min(_text.size(), historySize);
    _history.assign(_text, _text.size() - keep, keep);
    _text.clear();
    if (_text.capacity() > 2 * segmentSize)
        _text.shrink_to_fit();
}

void StagedRecordList::writeTo(GzipMemberWriter& out) const
{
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
    _segments.clear();
    _segments.shrink_to_fit();
    std::string().swap(_text);
    std::vector<std::size_t>().swap(_ends);
    std::string().swap(_history);
}
