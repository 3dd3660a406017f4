#include "services/mirror_service.h"

#include <exception>
#include <memory>

#include "core/bulk_sync_buffer.h"
#include "core/failure_text.h"
#include "core/financial_year.h"
#include "core/group_ledger_requests.h"
#include "core/group_reader.h"
#include "core/ledger_balance_reader.h"
#include "core/ledger_reader.h"
#include "core/round_off_reader.h"
#include "services/api_service.h"

namespace {

constexpr std::size_t balanceBatchSize = 500;

std::optional<qint64> alterIdFloor(qint64 checkpoint)
{
    return checkpoint >= 1 ? std::optional<qint64>(checkpoint) : std::nullopt;
}

QString joinedNames(const std::vector<std::string>& names)
{
    QStringList list;
    list.reserve(qsizetype(names.size()));
    for (const std::string& name : names)
        list.append(QString::fromStdString(name));
    return list.join(QStringLiteral(", "));
}

} // namespace

QCoro::Task<void> MirrorService::_mirrorGroups(QString companyName, Progress onProgress, BulkSyncBuffer* buffer)
{
    std::exception_ptr failure;
    try {
        _emit(QStringLiteral("Syncing account groups..."));
        if (onProgress)
            onProgress(QStringLiteral("Fetching Groups..."), 0.05);
        const qint64 checkpoint = co_await _getCheckpoint(companyName, QStringLiteral("groups"));
        const QString answer =
            co_await _tally.sendRequest(GroupLedgerRequests::groupCollection(companyName, alterIdFloor(checkpoint)));
        MasterRecords batch = GroupReader::read(answer, checkpoint);
        if (batch.records.empty()) {
            _emit(QStringLiteral("Groups: nothing new (checkpoint: %1)").arg(checkpoint));
        } else {
            _emit(QStringLiteral("Groups: %1 collected").arg(qsizetype(batch.records.size())));
            const qint64 highest = batch.highest;
            if (buffer) {
                buffer->stage(QStringLiteral("account_groups"), std::move(batch.records));
                buffer->setCheckpoint(QStringLiteral("groups"), highest);
            } else {
                const Upload upload = [companyName, highest](nlohmann::ordered_json records) {
                    return ApiService::syncGroups(companyName, std::move(records), highest);
                };
                const Fraction fraction = [onProgress](double done) {
                    if (onProgress)
                        onProgress(QStringLiteral("Uploading Groups..."), done);
                };
                const qint64 synced = co_await _syncInBatches(std::move(batch.records), upload, 500, fraction);
                if (highest > checkpoint)
                    co_await _saveCheckpoint(companyName, QStringLiteral("groups"), highest, synced);
                _emit(QStringLiteral("Groups done [OK] (%1 synced, checkpoint: %2)").arg(synced).arg(highest));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        _emit(QStringLiteral("Groups error: %1").arg(FailureText::of(failure)));
}

QCoro::Task<void> MirrorService::_mirrorLedgers(QString companyName, Progress onProgress, BulkSyncBuffer* buffer)
{
    std::exception_ptr failure;
    try {
        _emit(QStringLiteral("Syncing ledgers..."));
        if (onProgress)
            onProgress(QStringLiteral("Fetching Ledgers..."), 0.05);
        const qint64 checkpoint = co_await _getCheckpoint(companyName, QStringLiteral("ledgers"));
        const QString fyFrom = FinancialYear::_currentFYRange().first;
        const QString today = FinancialYear::_todayYmd();
        // Only the parsed tree stays while the round-off report is asked
        // for; the answer text goes as soon as it is parsed.
        std::unique_ptr<LedgerReader> ledgers;
        qsizetype answerLength = 0;
        {
            const QString answer = co_await _tally.sendRequest(
                GroupLedgerRequests::ledgerCollection(companyName, fyFrom, alterIdFloor(checkpoint), today));
            answerLength = answer.size();
            ledgers = std::make_unique<LedgerReader>(answer);
        }
        _emit(QStringLiteral("Ledgers: %1 from %2B (checkpoint %3)")
                  .arg(ledgers->lineCount())
                  .arg(answerLength)
                  .arg(checkpoint));

        RoundOffMap roundOff;
        std::exception_ptr roundOffFailure;
        try {
            const QString roundAnswer = co_await _tally.sendRequest(GroupLedgerRequests::roundOffLedgers(companyName));
            roundOff = RoundOffReader::read(roundAnswer);
        } catch (...) {
            roundOffFailure = std::current_exception();
        }
        if (roundOffFailure) {
            roundOff = RoundOffMap();
            _emit(QStringLiteral("Round-off config skipped: %1").arg(FailureText::of(roundOffFailure)));
        } else if (!roundOff.isEmpty()) {
            _emit(QStringLiteral("Round-off ledgers: ") + joinedNames(roundOff.names()));
        }

        MasterRecords batch = ledgers->read(checkpoint, roundOff);
        if (batch.records.empty()) {
            _emit(QStringLiteral("Ledgers: nothing new (checkpoint: %1)").arg(checkpoint));
        } else {
            _emit(QStringLiteral("Ledgers: %1 collected").arg(qsizetype(batch.records.size())));
            const qint64 highest = batch.highest;
            if (buffer) {
                buffer->stage(QStringLiteral("ledgers"), std::move(batch.records));
                buffer->setCheckpoint(QStringLiteral("ledgers"), highest);
            } else {
                const Upload upload = [companyName, highest](nlohmann::ordered_json records) {
                    return ApiService::syncLedgers(companyName, std::move(records), highest);
                };
                const Fraction fraction = [onProgress](double done) {
                    if (onProgress)
                        onProgress(QStringLiteral("Uploading Ledgers (%1%)...").arg(int(done * 100)), done);
                };
                const qint64 synced = co_await _syncInBatches(std::move(batch.records), upload, 500, fraction);
                if (highest > checkpoint)
                    co_await _saveCheckpoint(companyName, QStringLiteral("ledgers"), highest, synced);
                _emit(QStringLiteral("Ledgers done [OK] (%1 synced, checkpoint: %2)").arg(synced).arg(highest));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        _emit(QStringLiteral("Ledgers error: %1").arg(FailureText::of(failure)));
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> MirrorService::_refreshLedgerBalances(QString companyName)
{
    std::exception_ptr failure;
    try {
        _emit(QStringLiteral("Refreshing ledger closing balances via NATIVEMETHOD..."));
        const QString answer = co_await _tally.sendRequest(GroupLedgerRequests::ledgerAllNativeBalances(
            companyName, FinancialYear::_currentFyFrom(), FinancialYear::_currentFyTo()));
        const std::vector<nlohmann::ordered_json> balances = LedgerBalanceReader::read(answer);
        if (balances.empty()) {
            _emit(QStringLiteral("Balance refresh: no ledgers found"));
        } else {
            qint64 updated = 0;
            for (std::size_t from = 0; from < balances.size(); from += balanceBatchSize) {
                const std::size_t to = std::min(balances.size(), from + balanceBatchSize);
                nlohmann::ordered_json batch = nlohmann::ordered_json::array();
                for (std::size_t i = from; i < to; ++i)
                    batch.push_back(balances[i]);
                updated += co_await ApiService::syncLedgerBalances(companyName, std::move(batch));
            }
            _emit(QStringLiteral("Balance refresh done [OK] — %1 updated / %2 submitted")
                      .arg(updated)
                      .arg(qsizetype(balances.size())));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        _emit(QStringLiteral("Balance refresh error: %1").arg(FailureText::of(failure)));
}
