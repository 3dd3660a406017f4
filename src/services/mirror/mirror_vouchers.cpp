#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/payload/bulk_sync_buffer.h"
#include "core/tally/alter_id_floor.h"
#include "core/tally/requests/voucher_requests.h"
#include "core/values/financial_year.h"
#include "core/values/month_ranges.h"
#include "services/cloud/api_service.h"
#include "services/mirror/mirror_service.h"
#include "services/mirror/voucher_period_reader.h"
#include "services/shell/diag_print.h"

namespace {

QString preview(const QString& text, qsizetype length)
{
    QString cut = text.left(length);
    cut.replace(QLatin1Char('\r'), QLatin1Char(' '));
    cut.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return cut;
}

} // namespace

QCoro::Task<qint64> MirrorService::_fetchAndUploadVouchers(QString companyName, QString from, QString to,
                                                           QString label, qint64 sinceAlterId,
                                                           Progress onProgress, BulkSyncBuffer* buffer)
{
    const std::optional<qint64> floor = AlterIdFloor::of(sinceAlterId);
    const QString request = VoucherRequests::voucherCollection(companyName, from, floor, to);
    _emit(QStringLiteral("%1: TDL bytes=%2 | sent_preview: %3")
              .arg(label, QString::number(request.size()), preview(request, 300)));

    // A full sync asks for the year a month at a time: TallyPrime builds each
    // answer whole before sending it, and a year of a large company is
    // hundreds of megabytes. The log still speaks of the year.
    const bool compress = buffer != nullptr;
    std::vector<std::pair<QString, QString>> periods;
    if (buffer)
        periods = MonthRanges::of(from, to);
    else
        periods.emplace_back(from, to);
    const auto requestFor = [&](std::size_t i) {
        return periods.size() == 1 ? request
                                   : VoucherRequests::voucherCollection(companyName, periods[i].first, floor,
                                                                        periods[i].second);
    };

    qint64 answerLength = 0;
    QString answerPreview;
    qint64 found = 0;
    qint64 accepted = 0;
    qint64 highest = sinceAlterId;
    QString broken;
    Records collected;
    // The year's records, compressed; staged only once every month of it
    // has been read to its end, so that a broken answer stages nothing.
    std::vector<std::pair<DeflateSegment, qsizetype>> year;

    // While one month's last slices are read, the next month's request is
    // already at TallyPrime, which still gets one request at a time: it is
    // sent once the previous answer has arrived whole.
    auto reader = std::make_unique<VoucherPeriodReader>(sinceAlterId, compress);
    const QString firstRequest = requestFor(0);
    std::optional<QCoro::Task<void>> receiving(_tally.streamRequest(firstRequest, *reader));
    for (std::size_t i = 0; i < periods.size(); ++i) {
        co_await std::move(*receiving);
        receiving.reset();
        std::unique_ptr<VoucherPeriodReader> next;
        if (i + 1 < periods.size() && broken.isEmpty()) {
            next = std::make_unique<VoucherPeriodReader>(sinceAlterId, compress);
            const QString nextRequest = requestFor(i + 1);
            receiving.emplace(_tally.streamRequest(nextRequest, *next));
        }
        co_await reader->finish();
        if (i == 0)
            answerPreview = reader->preview();
        answerLength += reader->answerLength();
        found += reader->voucherCount();
        if (periods.size() > 1)
            diagPrint(QStringLiteral("%1: %2..%3: response %4 bytes, %5 <VOUCHER> elements, %6 vouchers")
                          .arg(label, periods[i].first, periods[i].second)
                          .arg(reader->answerLength())
                          .arg(reader->voucherCount())
                          .arg(reader->accepted()));
        if (reader->broken() && broken.isEmpty())
            broken = reader->error();
        if (broken.isEmpty()) {
            accepted += reader->accepted();
            highest = std::max(highest, reader->highestAlterId());
            if (compress) {
                for (auto& segment : reader->takeSegments())
                    year.push_back(std::move(segment));
            } else {
                Records records = reader->takeRecords();
                collected.insert(collected.end(), std::make_move_iterator(records.begin()),
                                 std::make_move_iterator(records.end()));
            }
        }
        reader = std::move(next);
        if (!reader)
            break;
    }

    _emit(QStringLiteral("%1: response %2 bytes | preview: %3")
              .arg(label, QString::number(answerLength), preview(answerPreview, 120)));
    if (!broken.isEmpty()) {
        _stepFailed(QStringLiteral("%1: XML parse error — %2").arg(label, broken));
        // In a full sync the year fails, so that the bulk import never
        // replaces the cloud's year with a shrunken one.
        if (buffer)
            throw std::runtime_error(label.toStdString() + ": " + broken.toStdString());
        co_return 0;
    }
    _emit(QStringLiteral("%1: found %2 <VOUCHER> elements in parsed doc").arg(label, QString::number(found)));

    if (accepted == 0) {
        _emit(QStringLiteral("%1: no vouchers").arg(label));
        co_return 0;
    }
    _emit(QStringLiteral("%1: %2 vouchers collected").arg(label, QString::number(accepted)));

    const MirrorStep step{QStringLiteral("vouchers"), QStringLiteral("vouchers"), &ApiService::syncVouchers,
                          50};
    if (buffer) {
        buffer->stageCompressed(step.table, std::move(year));
        buffer->setCheckpoint(step.checkpoint, highest);
        co_return accepted;
    }
    Fraction fraction;
    if (onProgress) {
        fraction = [onProgress, label](double done) {
            onProgress(QStringLiteral("%1 (%2%)...").arg(label, QString::number(int(done * 100.0))), done);
        };
    }
    const qint64 synced =
        co_await _deliver(companyName, step, std::move(collected), highest, sinceAlterId, nullptr, fraction);
    _emit(QStringLiteral("%1: %2 vouchers synced [OK]").arg(label, QString::number(synced)));
    co_return synced;
}

QCoro::Task<void> MirrorService::mirrorCurrentFYVouchers(QString companyName)
{
    _emit(QStringLiteral("Current FY voucher sync for %1").arg(companyName));
    const std::pair<QString, QString> range = FinancialYear::_currentFYRange();
    const qint64 since = co_await _getCheckpoint(companyName, QStringLiteral("vouchers"));
    co_await _fetchAndUploadVouchers(companyName, range.first, range.second, QStringLiteral("Current FY"),
                                     since);
}
