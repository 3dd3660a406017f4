#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QWidget>

#include "core/cloud/remote_companies.h"
#include "core/tally/tally_company_info.h"
#include "screens/home_notices.h"
#include "screens/status_card_state.h"
#include "services/runtime/runtime_timing.h"
#include "services/runtime/sync_status.h"

class BridgeManager;
class CompanyRow;
class QLabel;
class QTimer;
class QVBoxLayout;
class StatusCard;
class ZkCard;

// The screen of the running bridge: owns the bridge manager for as long as
// it is shown, says whether the books get through, lists this PC's
// companies with their state and actions and the account's companies that
// other PCs sync.
class BridgeHomeScreen : public QWidget
{
    Q_OBJECT

public:
    // The bridge's waits (tests scale them down).
    static inline RuntimeTiming timing;

    BridgeHomeScreen(const QString& bridgeId, const QString& pcName, bool firstRun,
                     QWidget* parent = nullptr);
    ~BridgeHomeScreen() override;

    QString bridgeId() const { return _bridgeId; }
    QString pcName() const { return _pcName; }
    bool firstRun() const { return _firstRun; }
    bool ready() const { return _ready; }
    bool syncingAll() const { return _syncingAll; }
    QStringList activeCompanies() const;
    BridgeManager* manager() const { return _bridge.get(); }
    // What the status card says now.
    const StatusCardState& statusCard() const { return _card; }

    QCoro::Task<void> syncAll();
    QCoro::Task<void> setSync(QString name, bool on);
    QCoro::Task<void> lookAgain();
    QCoro::Task<void> loadElsewhere();
    void openTroubleshoot();
    // Ends the bridge for good (the program quits): timers stop, entries from
    // the phone already at TallyPrime finish and are reported (a few seconds
    // at most), then the relay stops; syncs still running are left to end
    // with the program.
    QCoro::Task<void> stopBridge();

signals:
    void statusCardChanged(const StatusCardState& card);

private:
    QCoro::Task<void> _start();
    QCoro::Task<void> _fullResync(QString name);
    QCoro::Task<void> _logout();
    void _syncOne(const QString& name);
    void _maybeStartFirstRun();
    void _rememberSynced(const QDateTime& at);
    std::optional<QDateTime> _lastSyncOf(const QString& name) const;
    bool _isSyncing(const QString& name) const;
    bool _live() const { return _tallyConnected && _relayConnected; }
    void _log(const QString& line) const;
    void _redraw();
    void _redrawCompanies();
    void _redrawElsewhere();

    QString _bridgeId;
    QString _pcName;
    bool _firstRun;
    std::unique_ptr<BridgeManager> _bridge;
    bool _tallyConnected = false;
    bool _relayConnected = false;
    bool _ready = false;
    QList<TallyCompanyInfo> _companies;
    QMap<QString, SyncStatus> _statuses;
    std::optional<QDateTime> _lastSynced;
    bool _syncingAll = false;
    bool _firstRunStarted = false;
    int _ticks = 0;
    QList<RemoteCompanies::Company> _elsewhere;
    QHash<QString, QDateTime> _serverSynced;
    QTimer* _timer;
    StatusCardState _card;
    HomeNotices _notices;

    StatusCard* _status;
    QLabel* _companyCount;
    ZkCard* _companyCard;
    QVBoxLayout* _companyRows;
    QLabel* _companyMessage;
    QWidget* _elsewhereSection;
    QLabel* _elsewhereCount;
    QVBoxLayout* _elsewhereRows;
};
