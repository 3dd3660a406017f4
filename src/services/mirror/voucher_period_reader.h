#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCoroTask>
#include <QFuture>
#include <QString>

#include "core/payload/deflate_segment.h"
#include "core/tally/readers/voucher_answer_scanner.h"
#include "services/tally/tally_service.h"

// Reads one ZK_VoucherReport answer as it arrives: the text is checked and
// cut into slices of complete vouchers on the event loop (quick work), and
// each slice is parsed on a worker, which hands back the records, or for a
// full sync their JSON already compressed. A few slices are in flight at
// once; beyond that the reading waits, and with it the socket. Nothing is
// staged here: the caller takes the outcome once the answer has ended, and
// an answer that turned out broken yields nothing.
class VoucherPeriodReader : public TallyService::AnswerSink
{
public:
    static constexpr std::size_t slicesInFlight = 6;
    static constexpr qsizetype previewCharacters = 120;

    // compress: records come out as compressed segments (full sync), else
    // as one text each.
    VoucherPeriodReader(qint64 sinceAlterId, bool compress);
    ~VoucherPeriodReader() override;

    void restart() override;
    QCoro::Task<void> take(const QByteArray& text) override;
    // The answer has ended: waits for the slices still being read.
    QCoro::Task<void> finish();

    bool broken() const { return !_error.empty(); }
    QString error() const { return QString::fromStdString(_error); }
    // The answer's length in UTF-16 characters and its first characters.
    qint64 answerLength() const { return _answerLength; }
    QString preview() const;
    qint64 voucherCount() const { return qint64(_scanner ? _scanner->voucherCount() : 0); }
    qint64 accepted() const { return _accepted; }
    qint64 highestAlterId() const { return _highest; }

    std::vector<std::string> takeRecords() { return std::exchange(_records, {}); }
    std::vector<std::pair<DeflateSegment, qsizetype>> takeSegments() { return std::exchange(_segments, {}); }

    // What one worker makes of a slice.
    struct SliceResult
    {
        std::vector<std::string> records;
        DeflateSegment segment;
        qint64 accepted = 0;
        qint64 highestAlterId = 0;
        std::string error;
    };

private:
    QCoro::Task<void> _collectOldest();
    void _dispatch(VoucherAnswerScanner::Slice slice);

    qint64 _since;
    bool _compress;
    std::unique_ptr<VoucherAnswerScanner> _scanner;
    // Results are shared pointers: awaiting a future copies its result.
    std::deque<QFuture<std::shared_ptr<SliceResult>>> _inFlight;
    std::string _error;
    qint64 _answerLength = 0;
    QByteArray _head;
    qint64 _accepted = 0;
    qint64 _highest = 0;
    std::vector<std::string> _records;
    std::vector<std::pair<DeflateSegment, qsizetype>> _segments;
};
