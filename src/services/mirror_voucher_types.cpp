#include "services/mirror_service.h"
#include "core/bulk_sync_buffer.h"
#include "core/failure_text.h"
#include "core/gst_registration_reader.h"
#include "core/number_series_reader.h"
#include "core/voucher_type_reader.h"
#include "core/voucher_type_requests.h"
#include "services/api_service.h"

namespace {

std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

} // namespace

QCoro::Task<void> MirrorService::_mirrorVoucherTypes(QString companyName, BulkSyncBuffer* buffer)
{
    _emit(QStringLiteral("Syncing voucher types..."));
    QString failure;
    try {
        const QByteArray answer =
            (co_await _tally.sendRequest(VoucherTypeRequests::voucherTypeCollection(companyName))).toUtf8();
        std::vector<VoucherTypeRecord> records = VoucherTypeReader::read(view(answer));
        if (records.empty()) {
            _emit(QStringLiteral("Voucher Types: nothing found"));
            co_return;
        }
        _emit(QStringLiteral("Voucher Types: %1 collected").arg(qsizetype(records.size())));

        // Without the series the server numbers by its own guess, so their
        // failure costs only that.
        QString seriesFailure;
        try {
            const QByteArray seriesAnswer =
                (co_await _tally.sendRequest(VoucherTypeRequests::voucherTypeSeries(companyName))).toUtf8();
            const NumberSeriesMap series = NumberSeriesReader::parseNumberSeries(view(seriesAnswer));
            VoucherTypeReader::attachNumberSeries(records, series);
            _emit(QStringLiteral("Voucher Types: number series read for %1 types").arg(series.size()));
        } catch (...) {
            seriesFailure = FailureText::of(std::current_exception());
        }
        if (!seriesFailure.isEmpty())
            _emit(QStringLiteral("Voucher Types: number series not read (%1) — server keeps guessing")
                      .arg(seriesFailure));

        if (buffer) {
            buffer->stage(QStringLiteral("voucher_types"), VoucherTypeReader::texts(std::move(records)));
        } else {
            const Upload upload = [companyName](nlohmann::ordered_json batch) {
                return ApiService::syncVoucherTypes(companyName, std::move(batch));
            };
            const qint64 synced =
                co_await _syncInBatches(VoucherTypeReader::texts(std::move(records)), upload);
            _emit(QStringLiteral("Voucher Types done [OK] (%1 synced)").arg(synced));
        }
    } catch (...) {
        failure = FailureText::of(std::current_exception());
    }
    if (!failure.isEmpty())
        _emit(QStringLiteral("Voucher Types error: %1").arg(failure));
}

QCoro::Task<void> MirrorService::_mirrorGstRegistrations(QString companyName, BulkSyncBuffer* buffer)
{
    _emit(QStringLiteral("Syncing GST registrations..."));
    QString failure;
    try {
        const QByteArray answer =
            (co_await _tally.sendRequest(VoucherTypeRequests::taxUnitCollection(companyName))).toUtf8();
        std::vector<std::string> records = GstRegistrationReader::read(view(answer));
        if (records.empty()) {
            _emit(QStringLiteral("GST Registrations: nothing found"));
        } else {
            _emit(QStringLiteral("GST Registrations: %1 collected").arg(qsizetype(records.size())));
            if (buffer)
                buffer->stage(QStringLiteral("gst_registrations"), std::move(records));
        }
    } catch (...) {
        failure = FailureText::of(std::current_exception());
    }
    if (!failure.isEmpty())
        _emit(QStringLiteral("GST Registrations error: %1").arg(failure));
}
