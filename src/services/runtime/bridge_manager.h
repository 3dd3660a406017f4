#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include "core/relay/relay_command.h"
#include "core/tally/tally_company_info.h"
#include "services/runtime/runtime_timing.h"
#include "services/runtime/sync_status.h"
#include "services/tally/tally_service.h"

class MirrorService;
class RelayLink;
class TallyTurn;

// The running bridge: watches TallyPrime, tells the cloud which companies
// this PC serves, keeps the turned-on companies in step by timer, runs the
// syncs the user asks for, and executes relay commands. Reports through the
// callbacks; holds one sync status per company.
class BridgeManager : public QObject
{
    Q_OBJECT
public:
    struct Callbacks
    {
        std::function<void(const QString&)> onLog;
        std::function<void(bool)> onTallyStatus;
        std::function<void(bool)> onRelayStatus;
        std::function<void(const QList<TallyCompanyInfo>&)> onCompanies;
        std::function<void(const QMap<QString, SyncStatus>&)> onSyncStatus;
        std::function<void(const QDateTime&)> onSynced;
        // Each sync of one company as it ends (periodic, manual or full),
        // for the notices that follow a run of failures.
        std::function<void(const QString& companyName, bool ok)> onSyncFinished;
        // An entry from the phone that did not get into TallyPrime, with
        // the reason as the cloud was told it.
        std::function<void(const RelayCommand& command, const QString& reason)> onEntryFailed;
    };

    explicit BridgeManager(Callbacks callbacks,
                           TallyService tally = TallyService(TallyService::defaultEndpoint()),
                           RuntimeTiming timing = {});
    ~BridgeManager() override;

    QCoro::Task<void> start(QString bridgeId, QString machineName);
    void stop();
    // Before stop(): takes no more relay commands and waits, at most `limit`,
    // for those already taken to finish and their results to reach the
    // cloud. A command cut off at TallyPrime would leave an entry saved there
    // that the phone never hears of.
    QCoro::Task<void> finishRelayWork(std::chrono::milliseconds limit);
    QCoro::Task<void> refreshDiscovery();
    QCoro::Task<void> _sendStatus();
    QCoro::Task<void> syncCompanyToCloud(QString bridgeId, QString companyName);
    QCoro::Task<void> fullResyncCompany(QString bridgeId, QString companyName);
    QCoro::Task<void> _handleRelayCommand(RelayCommand command);

    bool tallyConnected() const { return _tallyConnected; }
    const QStringList& openCompanies() const { return _openCompanies; }
    const QStringList& allCompanies() const { return _allCompanies; }
    QMap<QString, SyncStatus> syncStatus() const { return _syncStatus; }
    bool relayRunning() const { return _relay != nullptr; }

private:
    QCoro::Task<void> _discoverAndPublishCompanies();
    QCoro::Task<void> _quickStatusCheck();
    QCoro::Task<void> _periodicSync();
    QCoro::Task<void> _runFullSync(QString bridgeId, QString companyName);
    QCoro::Task<void> _executeAtTally(RelayCommand command);
    void _startPostImportSync(const RelayCommand& command);
    void _startTriggeredSync(const RelayCommand& command);
    void _reportFailure(const RelayCommand& command, const QString& text);
    QCoro::Task<void> _postResult(qint64 jobId, bool success, std::optional<QString> resultError,
                                  std::optional<QString> resultXml);
    void _syncFinished(const QString& companyName, bool ok);
    void _setSyncState(const QString& companyName, const SyncStatus& status);
    SyncStatus _statusOf(const QString& companyName) const;
    bool _anySyncing() const;
    QStringList _reported(const QStringList& names) const;
    // Shared with the syncs running in the background, so that a sync keeps
    // its mirror when the manager goes first.
    std::shared_ptr<MirrorService> _mirror();
    void _log(const QString& line) const;

    Callbacks _callbacks;
    TallyService _tally;
    RuntimeTiming _timing;
    std::shared_ptr<MirrorService> _mirrorService;
    bool _tallyConnected = false;
    QStringList _openCompanies;
    QStringList _allCompanies;
    QMap<QString, SyncStatus> _syncStatus;
    QString _machineName;
    QSet<QString> _syncedSinceHeartbeat;
    QHash<QString, QDateTime> _lastBillsSync;
    std::unique_ptr<RelayLink> _relay;
    QTimer _statusTimer;
    QTimer _quickCheckTimer;
    QTimer _syncTimer;
    bool _quickCheckBusy = false;
    bool _periodicRunning = false;
    std::shared_ptr<TallyTurn> _tallyLock;
    // Relay commands being carried out and results being posted; shared with
    // their tasks, which may outlive the manager.
    std::shared_ptr<int> _relayWork = std::make_shared<int>(0);
    QHash<QString, QDateTime> _recentImports;
};
