#include <memory>
#include <optional>

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include "core/base/failure_text.h"
#include "core/base/utf8_text.h"
#include "core/payload/bulk_sync_buffer.h"
#include "core/tally/readers/bill_reader.h"
#include "core/tally/readers/outstanding_reader.h"
#include "core/tally/requests/outstanding_requests.h"
#include "core/values/financial_year.h"
#include "services/cloud/api_service.h"
#include "services/mirror/mirror_service.h"

QCoro::Task<void> MirrorService::_mirrorOutstandings(QString companyName, Progress onProgress,
                                                     BulkSyncBuffer* buffer)
{
    _emit(QStringLiteral("Syncing ledger outstandings..."));
    if (onProgress)
        onProgress(QStringLiteral("Fetching Outstandings..."), 0.05);
    std::exception_ptr failure;
    try {
        const QString from = FinancialYear::_currentFyFrom();
        const QString today = FinancialYear::_todayYmd();
        const QByteArray answer = co_await _tally.sendRequestBytes(
            OutstandingRequests::ledgerOutstandings(companyName, from, today));
        std::vector<std::string> records = OutstandingReader::read(Utf8Text::view(answer), today);
        if (records.empty()) {
            _emit(QStringLiteral("Outstandings: no party balances found"));
            co_return;
        }
        _emit(QStringLiteral("Outstandings: %1 collected").arg(qsizetype(records.size())));
        // Outstandings go up only inside a full sync's payload.
        if (buffer)
            buffer->stageOutstandings(std::move(records));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        _stepFailed(QStringLiteral("Outstandings error: %1").arg(FailureText::of(failure)));
        // Outstandings travel only in the bulk import, which replaces them.
        if (buffer)
            std::rethrow_exception(failure);
    }
}

QCoro::Task<void> MirrorService::_mirrorBills(QString companyName)
{
    _emit(QStringLiteral("Syncing open bills..."));
    std::exception_ptr failure;
    try {
        const QString request = OutstandingRequests::openBills(companyName);
        QByteArray answer = co_await _tally.sendRequestBytes(request);
        // Read on a worker: a large company's open bills run to tens of
        // megabytes, which kept the event loop for a second or more. The
        // answer goes with the work and is freed there.
        // The records come back behind a pointer: a future hands its result
        // out as a copy.
        auto held = std::make_shared<QByteArray>(std::move(answer));
        QFuture<std::shared_ptr<BillReader::Bills>> reading =
            QtConcurrent::run([held = std::move(held)]() mutable {
                auto bills = std::make_shared<BillReader::Bills>(BillReader::read(Utf8Text::view(*held)));
                held.reset();
                return bills;
            });
        const std::shared_ptr<BillReader::Bills> read = co_await reading;
        BillReader::Bills& bills = *read;
        if (!bills.isUploadable()) {
            _emit(QStringLiteral(
                "Open bills SKIPPED — no bills and no report container (treating as a failed read, "
                "keeping existing mirror rows)"));
            co_return;
        }
        const qsizetype count = qsizetype(bills.records.size());
        co_await ApiService::syncBills(companyName, std::move(bills.records));
        _emit(QStringLiteral("Open bills done [OK] (%1 bills)").arg(count));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        _stepFailed(QStringLiteral("Open bills error: %1").arg(FailureText::of(failure)));
}
