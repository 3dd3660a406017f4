/*
 * Runs BridgeManager's mirror syncs and keeps each company's SyncStatus in step with them.
 * _periodicSync walks a snapshot of the open companies, skipping those switched off or already
 * syncing; syncCompanyToCloud picks an incremental sync when the company has synced before or the
 * cloud holds a ledger checkpoint, and otherwise falls into _runFullSync, which fullResyncCompany
 * also uses directly. Each sync reports its end through _syncFinished; onSynced fires after a
 * manual sync succeeds or after a periodic round with no failure. Every await is followed by a
 * QPointer check, since the manager may be destroyed while a mirror call runs.
 */
#include <QPointer>

#include "core/base/clock.h"
#include "core/base/failure_text.h"
#include "services/cloud/api_service.h"
#include "services/mirror/mirror_service.h"
#include "services/runtime/bridge_manager.h"
#include "services/shell/sync_selection.h"

// The syncs: the periodic round of every turned-on open company, the manual
// smart or full sync of one company, and the full re-copy.

QCoro::Task<void> BridgeManager::_periodicSync()
{
    // Cleared only when the loop completes, not on an early return after the manager is gone.
    _periodicRunning = true;
    QPointer<BridgeManager> self(this);
    const std::shared_ptr<MirrorService> mirror = _mirror();
    _log(QStringLiteral("⏰ Periodic sync triggered (vouchers + masters incremental)..."));
    bool allOk = true;
    // Copied so a change to _openCompanies during an await cannot disturb the loop.
    const QStringList companies = _openCompanies;
    for (const QString& name : companies) {
        if (!self)
            co_return;
        if (!SyncSelection::instance().isOn(name))
            continue;
        // A company in a manual sync is skipped rather than raced; the periodic round never marks
        // companies as syncing itself.
        if (_statusOf(name).isSyncing) {
            _log(QStringLiteral("Skipping periodic sync for %1 — manual sync in progress").arg(name));
            continue;
        }
        std::exception_ptr failure;
        try {
            co_await mirror->mirrorMastersIncremental(name);
            if (!self)
                co_return;
            co_await mirror->mirrorCurrentFYVouchers(name);
            if (!self)
                co_return;
            const QDateTime now = Clock::instance().now();
            const auto last = _lastBillsSync.constFind(name);
            // Bills are mirrored at most once per scaled billsEvery interval per company; a
            // company with no entry yet gets them on its first round.
            if (last == _lastBillsSync.constEnd() ||
                last.value().msecsTo(now) >= _timing.scaled(_timing.billsEvery).count()) {
                // Recorded before the upload, so that a failed one waits its turn too.
                _lastBillsSync.insert(name, now);
                co_await mirror->mirrorBills(name);
                if (!self)
                    co_return;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // A failure leaves the shown status untouched, reports the failed sync, moves to the next
        // company and withholds onSynced for the whole round.
        if (failure) {
            _log(QStringLiteral("Periodic sync error for %1: %2").arg(name, FailureText::of(failure)));
            allOk = false;
            _syncFinished(name, false);
            continue;
        }
        _setSyncState(name, SyncStatus::synced(Clock::instance().now()));
        _syncedSinceHeartbeat.insert(name);
        _syncFinished(name, true);
    }
    _log(QStringLiteral("⏰ Periodic sync completed"));
    _periodicRunning = false;
    if (allOk && _callbacks.onSynced)
        _callbacks.onSynced(Clock::instance().now());
}

QCoro::Task<void> BridgeManager::syncCompanyToCloud(QString bridgeId, QString companyName)
{
    const SyncStatus before = _statusOf(companyName);
    // One sync per company at a time; a second request while isSyncing is dropped with a log line.
    if (before.isSyncing) {
        _log(QStringLiteral("Sync already in progress for ") + companyName);
        co_return;
    }
    // Not through _setSyncState: the screen hears of it with the next change.
    _syncStatus.insert(companyName,
                       before.copyWith({QStringLiteral("Starting sync…"), 0.02, true, std::nullopt}));
    QPointer<BridgeManager> self(this);

    // A company never synced before asks the cloud for its ledgers checkpoint: a positive value
    // switches to the incremental path, 0 leads to the full sync.
    bool smart = before.hasEverSynced;
    if (!smart) {
        const QString ledgers = QStringLiteral("ledgers");
        qint64 checkpoint = 0;
        std::exception_ptr readFailure;
        try {
            checkpoint = co_await ApiService::getCheckpoint(companyName, ledgers);
        } catch (...) {
            readFailure = std::current_exception();
        }
        if (!self)
            co_return;
        // Only a checkpoint the cloud gave as 0 means a first sync: a read
        // that failed would replace a copy the cloud may well hold.
        if (readFailure) {
            _log(QStringLiteral("Sync error for %1: %2").arg(companyName, FailureText::of(readFailure)));
            _setSyncState(companyName, _statusOf(companyName)
                                           .copyWith({QStringLiteral("Sync failed"), 0.0, false,
                                                      _statusOf(companyName).hasEverSynced}));
            _syncFinished(companyName, false);
            co_return;
        }
        if (checkpoint > 0) {
            _log(QStringLiteral("[%1] Checkpoint found (ledgers: %2) → smart sync")
                     .arg(companyName)
                     .arg(checkpoint));
            // Written straight into the map like the starting status, without going through
            // _setSyncState.
            _syncStatus.insert(
                companyName,
                _statusOf(companyName).copyWith({std::nullopt, std::nullopt, std::nullopt, true}));
            smart = true;
        }
    }
    if (!smart) {
        co_await _runFullSync(bridgeId, companyName);
        co_return;
    }

    // The incremental path mirrors masters and then current-year vouchers, showing 0.05 and 0.5
    // progress; it does not mirror bills.
    _log(QStringLiteral("Smart sync (incremental) for %1...").arg(companyName));
    const std::shared_ptr<MirrorService> mirror = _mirror();
    _setSyncState(companyName,
                  _statusOf(companyName).copyWith({QStringLiteral("Smart sync..."), 0.05, true, true}));
    std::exception_ptr failure;
    try {
        co_await mirror->mirrorMastersIncremental(companyName);
        if (!self)
            co_return;
        _setSyncState(
            companyName,
            _statusOf(companyName).copyWith({QStringLiteral("Syncing vouchers..."), 0.5, true, true}));
        co_await mirror->mirrorCurrentFYVouchers(companyName);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        _log(QStringLiteral("Smart sync error for %1: %2").arg(companyName, FailureText::of(failure)));
        _setSyncState(companyName,
                      _statusOf(companyName).copyWith({QStringLiteral("Sync failed"), 0.0, false, true}));
        _syncFinished(companyName, false);
        co_return;
    }
    const QDateTime now = Clock::instance().now();
    _setSyncState(companyName, SyncStatus::synced(now));
    _log(QStringLiteral("Smart sync completed for %1 ✅").arg(companyName));
    _syncedSinceHeartbeat.insert(companyName);
    if (_callbacks.onSynced)
        _callbacks.onSynced(now);
    _syncFinished(companyName, true);
}

void BridgeManager::_syncFinished(const QString& companyName, bool ok)
{
    if (_callbacks.onSyncFinished)
        _callbacks.onSyncFinished(companyName, ok);
}

QCoro::Task<void> BridgeManager::_runFullSync(QString bridgeId, QString companyName)
{
    // Read once before the sync so every progress update keeps the same ever-synced value while
    // the status is rewritten.
    const bool everSynced = _statusOf(companyName).hasEverSynced;
    QPointer<BridgeManager> self(this);
    // Progress marks the company as syncing only strictly between 0 and 1: 0.4 shows syncing, 0.0
    // or 1.0 show idle. The lambda checks self because it may be called after the manager is gone.
    const MirrorService::Progress progress = [this, self, companyName, everSynced](const QString& message,
                                                                                   double fraction) {
        if (!self)
            return;
        _setSyncState(companyName,
                      _statusOf(companyName)
                          .copyWith({message, fraction, fraction > 0.0 && fraction < 1.0, everSynced}));
    };
    const std::shared_ptr<MirrorService> mirror = _mirror();
    std::exception_ptr failure;
    try {
        co_await mirror->syncEverything(bridgeId, companyName, progress);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The ever-synced value is kept from the current status, so a company that synced before still
    // takes the smart path next time.
    if (failure) {
        _log(QStringLiteral("Full sync error for %1: %2").arg(companyName, FailureText::of(failure)));
        _setSyncState(companyName, _statusOf(companyName)
                                       .copyWith({QStringLiteral("Sync failed"), 0.0, false,
                                                  _statusOf(companyName).hasEverSynced}));
        _syncFinished(companyName, false);
        co_return;
    }
    const QDateTime now = Clock::instance().now();
    _setSyncState(companyName, SyncStatus::synced(now));
    if (_callbacks.onSynced)
        _callbacks.onSynced(now);
    _syncFinished(companyName, true);
}

QCoro::Task<void> BridgeManager::fullResyncCompany(QString bridgeId, QString companyName)
{
    const SyncStatus before = _statusOf(companyName);
    // Refused while any sync of the company runs; otherwise it always takes the full path, without
    // checking checkpoints or past syncs.
    if (before.isSyncing) {
        _log(QStringLiteral("Sync already in progress for %1 — cannot start resync").arg(companyName));
        co_return;
    }
    _log(QStringLiteral("Full resync requested for %1...").arg(companyName));
    _setSyncState(companyName,
                  before.copyWith({QStringLiteral("Full resync starting..."), 0.01, true, std::nullopt}));
    co_await _runFullSync(bridgeId, companyName);
}
