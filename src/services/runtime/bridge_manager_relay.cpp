/*
 * Carries out relay commands for BridgeManager and tracks how many are in flight.
 * _handleRelayCommand refuses commands for companies this PC does not hold or sync, acknowledges
 * sync triggers and starts a detached mirror sync, and otherwise hands the command to
 * _executeAtTally, which queues it behind earlier commands through the TallyTurn chain. Outcomes
 * reach the cloud through _postResult, and each handler and post holds a RelayWorkCount on the
 * shared _relayWork counter so finishRelayWork can wait for them. Background syncs receive the
 * shared MirrorService and a QPointer, so they can outlive the manager.
 */
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QPointer>

#include "core/base/clock.h"
#include "core/base/failure_text.h"
#include "core/relay/import_answer.h"
#include "services/async/async_sleep.h"
#include "services/async/detach.h"
#include "services/cloud/api_service.h"
#include "services/mirror/mirror_service.h"
#include "services/runtime/bridge_manager.h"
#include "services/runtime/relay_link.h"
#include "services/runtime/tally_turn.h"
#include "services/shell/sync_selection.h"

// Relay commands: checked against this PC, then either a mirror sync or the
// command's XML sent to TallyPrime once, judged by TallyPrime's answer,
// reported to the cloud and followed by a re-mirror.

namespace {

// Counts one piece of relay work for as long as it lives.
class RelayWorkCount
{
public:
    // Raises the shared counter on construction and lowers it on destruction, so a coroutine
    // holding one counts as busy until its frame ends, whichever co_return it takes; the
    // shared_ptr keeps the counter alive after the manager is destroyed.
    explicit RelayWorkCount(std::shared_ptr<int> count) : _count(std::move(count)) { ++*_count; }
    ~RelayWorkCount() { --*_count; }
    // Copying is deleted so each object accounts for exactly one increment and one decrement.
    RelayWorkCount(const RelayWorkCount&) = delete;
    RelayWorkCount& operator=(const RelayWorkCount&) = delete;

private:
    std::shared_ptr<int> _count;
};

} // namespace

void BridgeManager::_reportFailure(const RelayCommand& command, const QString& text)
{
    // The failure is posted in the background, so the caller returns at once; sync triggers carry
    // no phone entry, so only other commands reach onEntryFailed.
    detach(_postResult(command.id, false, text, std::nullopt), nullptr);
    if (!command.isSyncTrigger() && _callbacks.onEntryFailed)
        _callbacks.onEntryFailed(command, text);
}

QCoro::Task<void> BridgeManager::_postResult(qint64 jobId, bool success, std::optional<QString> resultError,
                                             std::optional<QString> resultXml)
{
    // Counted as relay work so finishRelayWork also waits for results still on their way to the
    // cloud; with no relay link nothing is posted and the count drops at once.
    const RelayWorkCount working(_relayWork);
    if (_relay)
        co_await _relay->postResult(jobId, success, resultError, resultXml);
}

QCoro::Task<void> BridgeManager::finishRelayWork(std::chrono::milliseconds limit)
{
    QPointer<BridgeManager> self(this);
    // Copied to a local so the loop can keep reading the counter even if the manager is destroyed
    // while this coroutine sleeps; self guards the final log.
    const std::shared_ptr<int> work = _relayWork;
    // Stopping listening first means no new command can raise the count during the wait.
    if (_relay)
        _relay->stopListening();
    if (*work > 0)
        _log(QStringLiteral("[Relay] Letting %1 relay task(s) finish before stopping…").arg(*work));
    QElapsedTimer waited;
    waited.start();
    // Polls every 50 ms until the count reaches zero or the limit passes: a 2000 ms limit allows
    // about 40 sleeps, and the wait can overrun by one poll.
    while (*work > 0 && waited.elapsed() < limit.count()) {
        const std::chrono::milliseconds poll(50);
        co_await asyncSleep(poll);
    }
    if (self && *work > 0)
        _log(QStringLiteral("[Relay] Stopping with %1 relay task(s) unfinished after %2 s")
                 .arg(*work)
                 .arg(waited.elapsed() / 1000));
}

QCoro::Task<void> BridgeManager::_handleRelayCommand(RelayCommand command)
{
    const RelayWorkCount working(_relayWork);
    _log(QStringLiteral("[Relay] ⚡ Processing command %1: %2 (type=%3)")
             .arg(command.id)
             .arg(command.label, command.type));
    const QString& company = command.companyName;
    // The membership check applies only once both company lists are filled; while either is empty
    // the command goes on. With both known, a company in neither list is refused.
    if (!company.isEmpty() && !_openCompanies.isEmpty() && !_allCompanies.isEmpty() &&
        !_openCompanies.contains(company) && !_allCompanies.contains(company)) {
        _log(QStringLiteral("[Relay] Company \"%1\" not on this machine — skipping").arg(company));
        _reportFailure(command, QStringLiteral("Company not on this bridge machine"));
        co_return;
    }
    // A company present on this machine is still refused unless it is switched on in
    // SyncSelection.
    if (!company.isEmpty() && !SyncSelection::instance().isOn(company)) {
        _log(QStringLiteral("[Relay] \"%1\" is not synced from this PC — skipping").arg(company));
        _reportFailure(command,
                       QStringLiteral("This company is not synced from the Zentrik Bridge on this PC"));
        co_return;
    }
    // A trigger is answered as successful before the mirror sync starts, so the cloud does not
    // wait for the sync; a sync that later fails is only logged.
    if (command.isSyncTrigger()) {
        _log(QStringLiteral("[Relay] Sync trigger received — running mirror sync for ") + company);
        QPointer<BridgeManager> self(this);
        if (_relay) {
            const std::optional<QString> noError;
            const std::optional<QString> ok = QStringLiteral("<OK/>");
            co_await _relay->postResult(command.id, true, noError, ok);
        }
        // The manager may have gone while the result was posted, so the sync starts only if it
        // still exists.
        if (self)
            _startTriggeredSync(command);
        co_return;
    }
    // Checked after the trigger branch, so triggers run their mirror sync even while Tally is seen
    // as not connected.
    if (!_tallyConnected) {
        _reportFailure(command, QStringLiteral("Tally is not running on this machine"));
        co_return;
    }
    co_await _executeAtTally(command);
}

void BridgeManager::_startTriggeredSync(const RelayCommand& command)
{
    QPointer<BridgeManager> self(this);
    // Everything the sync needs travels as parameters: a coroutine lambda's
    // captures would go with the lambda, before the sync ends.
    auto sync = [](QPointer<BridgeManager> self, std::shared_ptr<MirrorService> mirror, QString company,
                   bool vouchers) -> QCoro::Task<void> {
        const QString entity = vouchers ? QStringLiteral("vouchers") : QStringLiteral("masters");
        if (vouchers)
            co_await mirror->mirrorCurrentFYVouchers(company);
        else
            co_await mirror->mirrorMastersIncremental(company);
        if (self)
            self->_log(vouchers ? QStringLiteral("[Relay] Voucher sync done ✅")
                                : QStringLiteral("[Relay] Masters sync done ✅"));
        co_await ApiService::notifyDataChanged(company, entity);
    };
    // Errors from the detached sync are only logged, and only while the manager still exists.
    detach(sync(self, _mirror(), command.companyName, command.asksForVouchers()),
           [self](std::exception_ptr failure) {
               if (self)
                   self->_log(QStringLiteral("[Relay] Mirror sync error: ") + FailureText::of(failure));
           });
}

QCoro::Task<void> BridgeManager::_executeAtTally(RelayCommand command)
{
    QPointer<BridgeManager> self(this);
    // One relay request at TallyPrime at a time, 200 ms apart.
    const std::shared_ptr<TallyTurn> previous = std::exchange(_tallyLock, std::make_shared<TallyTurn>());
    // Each call puts its own turn in _tallyLock and waits on the one it replaced, forming a chain
    // in call order: command B waits for A's finished signal and then the gap before sending.
    const std::shared_ptr<TallyTurn> turn = _tallyLock;
    if (previous) {
        // A turn already finished has emitted its signal, so waiting on it would never return.
        if (!previous->isFinished())
            co_await qCoro(previous.get(), &TallyTurn::finished);
        const std::chrono::milliseconds gap = _timing.scaled(_timing.relayQueueGap);
        co_await asyncSleep(gap);
    }
    // Every exit after the exchange must call finish on this turn, or the next command in the
    // chain waits forever.
    if (!self) {
        turn->finish();
        co_return;
    }

    std::exception_ptr failure;
    try {
        // Copied into the coroutine frame so the request does not use the manager's member while
        // suspended.
        TallyService tally = _tally;
        const QString answer = co_await tally.sendRequest(command.xmlPayload);
        if (!self) {
            turn->finish();
            co_return;
        }
        // Only import payloads are checked for a refusal; any other answer counts as success and
        // goes to the cloud as result XML.
        const bool isImport = ImportAnswer::isImportPayload(command.xmlPayload);
        const std::optional<QString> refusal = isImport ? ImportAnswer::tallyRefusal(answer) : std::nullopt;
        if (refusal) {
            _log(QStringLiteral("[Relay] Tally did NOT save command %1: %2").arg(command.id).arg(*refusal));
            detach(_postResult(command.id, false, refusal, answer), nullptr);
            if (_callbacks.onEntryFailed)
                _callbacks.onEntryFailed(command, *refusal);
        } else {
            _log(QStringLiteral("[Relay] Tally %1 command %2")
                     .arg(isImport ? QStringLiteral("saved") : QStringLiteral("answered"))
                     .arg(command.id));
            detach(_postResult(command.id, true, std::nullopt, answer), nullptr);
            // A saved import starts a re-mirror of its company; commands without a company skip
            // it.
            if (isImport && !command.companyName.isEmpty())
                _startPostImportSync(command);
        }
    } catch (...) {
        // The exception is held and handled after the turn is released, so reporting the failure
        // does not hold up the queue.
        failure = std::current_exception();
    }
    turn->finish();
    if (!self || !failure)
        co_return;
    const QString text = FailureText::of(failure);
    _log(QStringLiteral("[Relay] Tally error for command %1: %2").arg(command.id).arg(text));
    _reportFailure(command, text);
}

void BridgeManager::_startPostImportSync(const RelayCommand& command)
{
    const QString company = command.companyName;
    // Imports with the same company and GUID within 9 seconds of the last accepted one start one
    // sync: saves at 0 s and 5 s give one sync, a third at 12 s gives another. Payloads without a
    // GUID share the key company::no-guid.
    const QString key = company + QStringLiteral("::") +
                        ImportAnswer::_extractGuid(command.xmlPayload).value_or(QStringLiteral("no-guid"));
    const QDateTime now = Clock::instance().now();
    const auto recent = _recentImports.constFind(key);
    if (recent != _recentImports.constEnd() && recent.value().secsTo(now) <= 9)
        return;
    _recentImports.insert(key, now);
    // Entries older than 30 seconds are pruned on each accepted import, keeping the map small.
    for (auto it = _recentImports.begin(); it != _recentImports.end();) {
        if (it.value().secsTo(now) > 30)
            it = _recentImports.erase(it);
        else
            ++it;
    }
    // Ledger-only when the command type mentions ledger in any case, or when the payload names
    // LEDGER but not VOUCHER; a payload with both gets the masters, vouchers and bills sync.
    const bool ledgerOnly = command.type.toLower().contains(QLatin1String("ledger")) ||
                            (command.xmlPayload.toUpper().contains(QLatin1String("LEDGER")) &&
                             !command.xmlPayload.toUpper().contains(QLatin1String("VOUCHER")));
    _log(QStringLiteral("[Relay] Running post-import %1 sync for %2…")
             .arg(ledgerOnly ? QStringLiteral("ledger") : QStringLiteral("full"), company));
    QPointer<BridgeManager> self(this);
    auto sync = [](QPointer<BridgeManager> self, std::shared_ptr<MirrorService> mirror, QString company,
                   bool ledgerOnly) -> QCoro::Task<void> {
        // Each branch sends its change notice only after its mirror steps succeed; an exception
        // skips the notice and reaches the detach handler.
        if (ledgerOnly) {
            co_await mirror->mirrorLedgersOnly(company);
            const QString entity = QStringLiteral("ledgers");
            co_await ApiService::notifyDataChanged(company, entity);
        } else {
            co_await mirror->mirrorMastersIncremental(company);
            co_await mirror->mirrorCurrentFYVouchers(company);
            co_await mirror->mirrorBills(company);
            const QString entity = QStringLiteral("all");
            co_await ApiService::notifyDataChanged(company, entity);
        }
        if (self)
            self->_log(QStringLiteral("[Relay] Post-import delta sync done ✅ — mobile notified"));
    };
    detach(sync(self, _mirror(), company, ledgerOnly), [self](std::exception_ptr failure) {
        if (self)
            self->_log(QStringLiteral("[Relay] Post-import delta sync error: ") + FailureText::of(failure));
    });
}
