#include "services/mirror/voucher_period_reader.h"

#include <algorithm>

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include "core/base/utf8_text.h"
#include "core/tally/readers/voucher_reader.h"

namespace {

std::shared_ptr<VoucherPeriodReader::SliceResult> readSlice(const VoucherAnswerScanner::Slice& slice,
                                                            qint64 since, bool compress)
{
    auto shared = std::make_shared<VoucherPeriodReader::SliceResult>();
    VoucherPeriodReader::SliceResult& result = *shared;
    // One text per worker thread, kept from slice to slice: a slice's JSON is
    // about a megabyte, and fresh memory costs more than the copy.
    thread_local std::string joined;
    joined.clear();
    VoucherReader::Batch batch = VoucherReader::readVouchers(slice.text, slice.vouchers, since,
                                                             compress ? &joined : nullptr, slice.offset);
    result.accepted = batch.accepted;
    result.highestAlterId = batch.highestAlterId;
    result.error = std::move(batch.error);
    if (!result.error.empty())
        return shared;
    if (compress) {
        if (!joined.empty())
            result.segment = DeflateSegment::compress(joined);
    } else {
        result.records = std::move(batch.records);
    }
    return shared;
}

} // namespace

VoucherPeriodReader::VoucherPeriodReader(qint64 sinceAlterId, bool compress)
    : _since(sinceAlterId), _compress(compress)
{
    restart();
}

VoucherPeriodReader::~VoucherPeriodReader() = default;

void VoucherPeriodReader::restart()
{
    // Slices still on workers own their text and finish unread.
    _inFlight.clear();
    _scanner = std::make_unique<VoucherAnswerScanner>();
    _error.clear();
    _answerLength = 0;
    _head.clear();
    _accepted = 0;
    _highest = _since;
    _records.clear();
    _segments.clear();
}

QString VoucherPeriodReader::preview() const
{
    return Utf8Text::left(Utf8Text::view(_head), previewCharacters);
}

QCoro::Task<void> VoucherPeriodReader::take(const QByteArray& text)
{
    const std::string_view view = Utf8Text::view(text);
    _answerLength += Utf8Text::utf16Length(view);
    if (_head.size() < previewCharacters * 4)
        _head.append(text.left(previewCharacters * 4 - _head.size()));
    if (broken())
        co_return;
    if (!_scanner->feed(view)) {
        _error = _scanner->error();
        co_return;
    }
    for (VoucherAnswerScanner::Slice& slice : _scanner->takeSlices())
        _dispatch(std::move(slice));
    while (_inFlight.size() > slicesInFlight)
        co_await _collectOldest();
}

QCoro::Task<void> VoucherPeriodReader::finish()
{
    if (!broken()) {
        if (_scanner->finish()) {
            for (VoucherAnswerScanner::Slice& slice : _scanner->takeSlices())
                _dispatch(std::move(slice));
        } else {
            _error = _scanner->error();
        }
    }
    while (!_inFlight.empty())
        co_await _collectOldest();
    if (broken()) {
        _records.clear();
        _segments.clear();
        _accepted = 0;
        _highest = _since;
    }
}

void VoucherPeriodReader::_dispatch(VoucherAnswerScanner::Slice slice)
{
    const qint64 since = _since;
    const bool compress = _compress;
    _inFlight.push_back(QtConcurrent::run(
        [since, compress](VoucherAnswerScanner::Slice taken) { return readSlice(taken, since, compress); },
        std::move(slice)));
}

QCoro::Task<void> VoucherPeriodReader::_collectOldest()
{
    QFuture<std::shared_ptr<SliceResult>> oldest = _inFlight.front();
    _inFlight.pop_front();
    const std::shared_ptr<SliceResult> shared = co_await oldest;
    SliceResult& result = *shared;
    if (broken())
        co_return;
    if (!result.error.empty()) {
        _error = std::move(result.error);
        co_return;
    }
    _accepted += result.accepted;
    _highest = std::max(_highest, result.highestAlterId);
    if (_compress) {
        if (result.accepted > 0)
            _segments.emplace_back(std::move(result.segment), result.accepted);
    } else {
        _records.insert(_records.end(), std::make_move_iterator(result.records.begin()),
                        std::make_move_iterator(result.records.end()));
    }
}
