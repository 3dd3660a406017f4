#include <exception>
#include <memory>

#include "core/base/failure_text.h"
#include "core/base/utf8_text.h"
#include "core/payload/bulk_sync_buffer.h"
#include "core/tally/alter_id_floor.h"
#include "core/tally/readers/group_reader.h"
#include "core/tally/readers/ledger_balance_reader.h"
#include "core/tally/readers/ledger_reader.h"
#include "core/tally/readers/round_off_reader.h"
#include "core/tally/requests/group_ledger_requests.h"
#include "core/values/financial_year.h"
#include "services/cloud/api_service.h"
#include "services/mirror/mirror_service.h"

namespace {

constexpr std::size_t balanceBatchSize = 500;

MirrorStep groupsStep()
{
    return {QStringLiteral("groups"), QStringLiteral("account_groups"), &ApiService::syncGroups};
}

MirrorStep ledgersStep()
{
    return {QStringLiteral("ledgers"), QStringLiteral("ledgers"), &ApiService::syncLedgers};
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

QCoro::Task<void> MirrorService::_mirrorGroups(QString companyName, Progress onProgress,
                                               BulkSyncBuffer* buffer)
{
    std::exception_ptr failure;
    try {
        _emit(QStringLiteral("Syncing account groups..."));
        if (onProgress)
            onProgress(QStringLiteral("Fetching Groups..."), 0.05);
        const qint64 checkpoint = co_await _getCheckpoint(companyName, QStringLiteral("groups"));
        const QByteArray answer = co_await _tally.sendRequestBytes(
            GroupLedgerRequests::groupCollection(companyName, AlterIdFloor::of(checkpoint)));
        MasterRecords batch = GroupReader::read(Utf8Text::view(answer), checkpoint);
        if (batch.records.empty()) {
            _emit(QStringLiteral("Groups: nothing new (checkpoint: %1)").arg(checkpoint));
        } else {
            _emit(QStringLiteral("Groups: %1 collected").arg(qsizetype(batch.records.size())));
            const Fraction fraction = [onProgress](double done) {
                if (onProgress)
                    onProgress(QStringLiteral("Uploading Groups..."), done);
            };
            const MirrorStep groupStep = groupsStep();
            const QString label = QStringLiteral("Groups");
            co_await _deliverMasters(companyName, label, groupStep, std::move(batch), checkpoint, buffer,
                                     fraction);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        _stepFailed(QStringLiteral("Groups error: %1").arg(FailureText::of(failure)));
        // The bulk import replaces the company's copy: missing groups would
        // be wiped in the cloud.
        if (buffer)
            std::rethrow_exception(failure);
    }
}

QCoro::Task<void> MirrorService::_mirrorLedgers(QString companyName, Progress onProgress,
                                                BulkSyncBuffer* buffer)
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
            const QByteArray answer = co_await _tally.sendRequestBytes(GroupLedgerRequests::ledgerCollection(
                companyName, fyFrom, AlterIdFloor::of(checkpoint), today));
            answerLength = Utf8Text::utf16Length(Utf8Text::view(answer));
            ledgers = std::make_unique<LedgerReader>(Utf8Text::view(answer));
        }
        _emit(QStringLiteral("Ledgers: %1 from %2B (checkpoint %3)")
                  .arg(ledgers->lineCount())
                  .arg(answerLength)
                  .arg(checkpoint));

        RoundOffMap roundOff;
        std::exception_ptr roundOffFailure;
        try {
            const QByteArray roundAnswer =
                co_await _tally.sendRequestBytes(GroupLedgerRequests::roundOffLedgers(companyName));
            roundOff = RoundOffReader::read(Utf8Text::view(roundAnswer));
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
            const Fraction fraction = [onProgress](double done) {
                if (onProgress)
                    onProgress(QStringLiteral("Uploading Ledgers (%1%)...").arg(int(done * 100)), done);
            };
            const MirrorStep ledgerStep = ledgersStep();
            const QString label = QStringLiteral("Ledgers");
            co_await _deliverMasters(companyName, label, ledgerStep, std::move(batch), checkpoint, buffer,
                                     fraction);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        _stepFailed(QStringLiteral("Ledgers error: %1").arg(FailureText::of(failure)));
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> MirrorService::_refreshLedgerBalances(QString companyName)
{
    std::exception_ptr failure;
    try {
        _emit(QStringLiteral("Refreshing ledger closing balances via NATIVEMETHOD..."));
        // Up to today, as the ledger upload asks: a balance taken to the
        // year's end would count entries dated later and differ from it.
        const QString answer = co_await _tally.sendRequest(GroupLedgerRequests::ledgerAllNativeBalances(
            companyName, FinancialYear::_currentFyFrom(), FinancialYear::_todayYmd()));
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
        _stepFailed(QStringLiteral("Balance refresh error: %1").arg(FailureText::of(failure)));
}
