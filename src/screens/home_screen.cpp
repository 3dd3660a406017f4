/*
 * Drives the running bridge's main screen. The constructor builds a BridgeManager whose callbacks
 * copy Tally and relay state, companies and sync statuses into fields and call _redraw, which
 * recomputes the status card and refills both company lists from those fields alone. A short
 * single shot starts the bridge through _start. A periodic timer redraws so relative times
 * advance, and every tenth tick it reloads the companies other PCs sync. User actions run as
 * detached coroutines whose errors go to ErrorGuard::report.
 */
#include "screens/home_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/base/failure_text.h"
#include "core/values/time_words.h"
#include "screens/company_row.h"
#include "screens/screen_routes.h"
#include "screens/status_card.h"
#include "screens/troubleshoot_screen.h"
#include "services/async/detach.h"
#include "services/cloud/api_service.h"
#include "services/runtime/activity_log.h"
#include "services/runtime/bridge_manager.h"
#include "services/shell/app_settings.h"
#include "services/shell/error_guard.h"
#include "services/shell/preferences.h"
#include "services/shell/sync_selection.h"
#include "services/tally/tally_service.h"
#include "ui/dialogs.h"
#include "ui/page_host.h"
#include "ui/zk.h"
#include "ui/zk_brand.h"
#include "ui/zk_button.h"
#include "ui/zk_card.h"
#include "ui/zk_dot_label.h"
#include "ui/zk_elided_label.h"
#include "ui/zk_label.h"
#include "ui/zk_page.h"
#include "ui/zk_text_button.h"

namespace {
// Heading style shared by the "On this PC" and "On your other PCs" sections.
QLabel* sectionTitle(const QString& text)
{
    return ZkLabel::make(text, 15, Zk::text(), Zk::bold);
}

// Builds a tinted header row whose column stretches match the stretch factors of the rows below
// it, with a missing stretch counting as 1. The trailing value adds fixed space at the right, so
// the headers line up with rows that end in an actions area of that width.
QWidget* tableHeader(const QStringList& columns, const QList<int>& stretches, int trailing = 0)
{
    auto* header = new QWidget;
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, Zk::rowTint());
    header->setPalette(palette);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    for (qsizetype i = 0; i < columns.size(); ++i)
        row->addWidget(ZkLabel::make(columns.at(i), 11, Zk::slate(), Zk::semibold), stretches.value(i, 1));
    if (trailing > 0)
        row->addSpacing(trailing);
    return header;
}

// Repeatedly takes the front item until the layout is empty. Its widgets are deleted later through
// the event loop, while the layout items themselves are deleted at once.
void clearLayout(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}
} // namespace

BridgeHomeScreen::BridgeHomeScreen(const QString& bridgeId, const QString& pcName, bool firstRun,
                                   QWidget* parent)
    : QWidget(parent), _bridgeId(bridgeId), _pcName(pcName), _firstRun(firstRun), _timer(new QTimer(this))
{
    setObjectName(QStringLiteral("homeScreen"));
    // Each callback holds a QPointer and checks it first, so a report that arrives after the
    // screen is gone does nothing.
    QPointer<BridgeHomeScreen> self(this);
    BridgeManager::Callbacks callbacks;
    callbacks.onLog = [](const QString& line) { ActivityLog::instance().add(line); };
    callbacks.onTallyStatus = [self](bool connected) {
        if (!self)
            return;
        self->_tallyConnected = connected;
        // Any first report from Tally, from the relay or from the company list marks the screen
        // ready. From then on the empty list shows the "No companies yet" text instead of "Looking
        // for your companies…".
        self->_ready = true;
        self->_redraw();
    };
    callbacks.onRelayStatus = [self](bool connected) {
        if (!self)
            return;
        self->_relayConnected = connected;
        self->_ready = true;
        self->_redraw();
    };
    callbacks.onCompanies = [self](const QList<TallyCompanyInfo>& companies) {
        if (!self)
            return;
        self->_companies = companies;
        self->_ready = true;
        self->_redraw();
        // A new company list can be the first with an open, switched-on company, which is when the
        // first-run sync starts. The other PCs' list is reloaded because loadElsewhere passes the
        // local names to RemoteCompanies::read.
        self->_maybeStartFirstRun();
        detach(self->loadElsewhere(), ErrorGuard::report);
    };
    callbacks.onSyncStatus = [self](const QMap<QString, SyncStatus>& statuses) {
        if (!self)
            return;
        self->_statuses = statuses;
        self->_redraw();
    };
    // The newest sync time is stored in the preferences as well, so the status card still has it
    // after a restart.
    callbacks.onSynced = [self](const QDateTime& at) {
        if (self)
            self->_rememberSynced(at);
    };
    // HomeNotices decides whether this result is worth a desktop note.
    callbacks.onSyncFinished = [self](const QString& name, bool ok) {
        if (self)
            self->_notices.syncFinished(name, ok);
    };
    callbacks.onEntryFailed = [self](const RelayCommand& command, const QString& reason) {
        if (self)
            self->_notices.entryFailed(command.companyName, command.label, reason);
    };
    // The bridge is only built here; it starts later, from the single shot at the end of the
    // constructor.
    _bridge =
        std::make_unique<BridgeManager>(callbacks, TallyService(AppSettings::instance().tallyUrl()), timing);

    const ZkPage::Parts parts = ZkPage::build(this, 60);
    QHBoxLayout* barRow = parts.bar;
    QVBoxLayout* column = parts.column;
    barRow->setContentsMargins(20, 0, 16, 0);
    barRow->addWidget(new ZkBrand(28, pcName));
    barRow->addStretch(1);
    auto* troubleshoot = new ZkTextButton(QStringLiteral("Troubleshoot"));
    troubleshoot->setObjectName(QStringLiteral("troubleshootButton"));
    troubleshoot->setIcon(ZkIcon::Kind::Log);
    troubleshoot->setColor(Zk::panelText());
    auto* signOut = new ZkTextButton(QStringLiteral("Sign out"));
    signOut->setObjectName(QStringLiteral("signOutButton"));
    signOut->setIcon(ZkIcon::Kind::Power);
    signOut->setColor(Zk::panelText());
    barRow->addWidget(troubleshoot);
    barRow->addWidget(signOut);

    _status = new StatusCard;
    column->addWidget(_status);
    column->addSpacing(28);

    auto* companiesTitle = new QHBoxLayout;
    companiesTitle->addWidget(sectionTitle(QStringLiteral("On this PC")));
    companiesTitle->addSpacing(10);
    _companyCount = ZkLabel::make(QString(), 12.5, Zk::slate());
    _companyCount->setObjectName(QStringLiteral("companyCount"));
    companiesTitle->addWidget(_companyCount, 1, Qt::AlignBottom);
    column->addLayout(companiesTitle);
    column->addSpacing(10);
    _companyCard = new ZkCard(0);
    _companyCard->setObjectName(QStringLiteral("companyCard"));
    _companyMessage = ZkLabel::make(QString(), 13, Zk::slate());
    _companyMessage->setObjectName(QStringLiteral("companyMessage"));
    _companyMessage->setWordWrap(true);
    _companyMessage->setContentsMargins(16, 16, 16, 16);
    _companyCard->body()->addWidget(_companyMessage);
    // The rows sit in their own layout, so _redrawCompanies can clear and refill them without
    // touching the message label above.
    auto* rowsHolder = new QWidget;
    _companyRows = new QVBoxLayout(rowsHolder);
    _companyRows->setContentsMargins(0, 0, 0, 0);
    _companyRows->setSpacing(0);
    _companyCard->body()->addWidget(rowsHolder);
    column->addWidget(_companyCard);
    column->addSpacing(28);

    // The whole section is hidden while no other PC syncs a company of this account; see
    // _redrawElsewhere.
    _elsewhereSection = new QWidget;
    _elsewhereSection->setObjectName(QStringLiteral("elsewhereSection"));
    auto* elsewhereColumn = new QVBoxLayout(_elsewhereSection);
    elsewhereColumn->setContentsMargins(0, 0, 0, 28);
    elsewhereColumn->setSpacing(10);
    auto* elsewhereTitle = new QHBoxLayout;
    elsewhereTitle->addWidget(sectionTitle(QStringLiteral("On your other PCs")));
    elsewhereTitle->addSpacing(10);
    _elsewhereCount = ZkLabel::make(QString(), 12.5, Zk::slate());
    _elsewhereCount->setObjectName(QStringLiteral("elsewhereCount"));
    elsewhereTitle->addWidget(_elsewhereCount, 1, Qt::AlignBottom);
    elsewhereColumn->addLayout(elsewhereTitle);
    auto* elsewhereCard = new ZkCard(0);
    // The stretches 5, 4 and 3 match those given to each remote row's three cells.
    elsewhereCard->body()->addWidget(tableHeader(
        {QStringLiteral("COMPANY"), QStringLiteral("PC"), QStringLiteral("LAST SYNCED")}, {5, 4, 3}));
    auto* remoteHolder = new QWidget;
    _elsewhereRows = new QVBoxLayout(remoteHolder);
    _elsewhereRows->setContentsMargins(0, 0, 0, 0);
    _elsewhereRows->setSpacing(0);
    elsewhereCard->body()->addWidget(remoteHolder);
    elsewhereColumn->addWidget(elsewhereCard);
    column->addWidget(_elsewhereSection);

    auto* note =
        ZkLabel::make(QStringLiteral("Keep the Bridge running — minimise it, don't close it. While it is "
                                     "closed your phone keeps the last copy, and new entries wait until it "
                                     "is back."),
                      12, Zk::slate());
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);

    connect(_status->syncAllButton(), &QAbstractButton::clicked, this,
            [this] { detach(syncAll(), ErrorGuard::report); });
    connect(_status->checkAgainButton(), &QAbstractButton::clicked, this,
            [this] { detach(lookAgain(), ErrorGuard::report); });
    connect(troubleshoot, &QAbstractButton::clicked, this, &BridgeHomeScreen::openTroubleshoot);
    connect(signOut, &QAbstractButton::clicked, this, [this] { detach(_logout(), ErrorGuard::report); });

    // A stored time that does not parse is ignored and a storage error is only logged, so the
    // screen still opens, just without a last-sync time.
    try {
        if (const auto stored = Preferences::instance().get(QStringLiteral("last_synced_at"))) {
            const QDateTime at = QDateTime::fromString(*stored, Qt::ISODateWithMs);
            if (at.isValid())
                _lastSynced = at;
        }
    } catch (const std::exception& error) {
        _log(QStringLiteral("Could not read the last sync time: ") + QString::fromUtf8(error.what()));
    }

    // The timer fires every 30 s, scaled by timing. Each tick redraws so texts such as "5 minutes
    // ago" advance, and every tenth tick, about every five minutes unscaled, reloads the other
    // PCs' companies.
    connect(_timer, &QTimer::timeout, this, [this] {
        ++_ticks;
        _redraw();
        if (_ticks % 10 == 0)
            detach(loadElsewhere(), ErrorGuard::report);
    });
    _timer->start(timing.scaled(std::chrono::milliseconds(30'000)));
    _log(QStringLiteral("System initialized."));
    _log(QStringLiteral("PC Bridge Name: ") + pcName);
    _redraw();
    // Starting is deferred by a scaled second, so the constructor returns and the first redraw is
    // done before the bridge begins.
    QTimer::singleShot(timing.scaled(std::chrono::milliseconds(1000)), this,
                       [this] { detach(_start(), ErrorGuard::report); });
}

BridgeHomeScreen::~BridgeHomeScreen()
{
    // The timer stops before the bridge, so no tick redraws or fetches during shutdown.
    _timer->stop();
    _bridge->stop();
}

void BridgeHomeScreen::_log(const QString& line) const
{
    ActivityLog::instance().add(line);
}

QStringList BridgeHomeScreen::activeCompanies() const
{
    // A company is active only when it is open in TallyPrime and switched on in SyncSelection.
    // Closed companies are never counted or synced, even when switched on.
    QStringList names;
    for (const TallyCompanyInfo& company : _companies)
        if (company.isOpen && SyncSelection::instance().isOn(company.name))
            names << company.name;
    return names;
}

bool BridgeHomeScreen::_isSyncing(const QString& name) const
{
    return _statuses.contains(name) && _statuses.value(name).isSyncing;
}

// Local statuses are keyed by the exact name, server times by the trimmed lower-case name. When
// both exist the later one wins: local 10:00 and server 10:05 give 10:05. Either alone is returned
// as it is, and neither gives an empty result.
std::optional<QDateTime> BridgeHomeScreen::_lastSyncOf(const QString& name) const
{
    std::optional<QDateTime> local;
    if (_statuses.contains(name))
        local = _statuses.value(name).lastSyncedAt;
    const QString key = name.trimmed().toLower();
    std::optional<QDateTime> server;
    if (_serverSynced.contains(key))
        server = _serverSynced.value(key);
    if (local && server)
        return std::max(*local, *server);
    return local ? local : server;
}

// The sync selection is loaded first because activeCompanies, and so every redraw and sync, reads
// it.
QCoro::Task<void> BridgeHomeScreen::_start()
{
    QPointer<BridgeHomeScreen> self(this);
    // The exception is kept and handled after the try block because the dialog needs co_await,
    // which a catch handler cannot contain.
    std::exception_ptr failure;
    try {
        if (!SyncSelection::instance().loaded())
            co_await SyncSelection::instance().load();
        BridgeManager* bridge = _bridge.get();
        co_await bridge->start(_bridgeId, _pcName);
    } catch (...) {
        failure = std::current_exception();
    }
    // The screen may have been destroyed during either await, so the pointer is checked before any
    // member is touched.
    if (!self)
        co_return;
    // On failure the error is logged and shown in a dialog with only an OK button, and _start
    // returns without marking the screen ready or loading other PCs.
    if (failure) {
        const QString text = FailureText::of(failure);
        _log(QStringLiteral("Bridge start error: ") + text);
        Dialogs::Question crash;
        crash.title = QStringLiteral("The Bridge could not start");
        crash.text = QStringLiteral("Please take a screenshot of this and send it to Zentrik support.");
        crash.confirmLabel = QStringLiteral("OK");
        crash.cancelLabel.clear();
        crash.detail = text + QStringLiteral("\n\n");
        co_await Dialogs::instance().ask(self, crash);
        co_return;
    }
    _ready = true;
    _redraw();
    co_await loadElsewhere();
}

void BridgeHomeScreen::_maybeStartFirstRun()
{
    // Runs at most once per screen, and only on a first run once at least one open company is
    // switched on; until then each new company list tries again.
    if (!_firstRun || _firstRunStarted || activeCompanies().isEmpty())
        return;
    _firstRunStarted = true;
    _log(QStringLiteral("First run: starting the first sync of every open company."));
    detach(syncAll(), ErrorGuard::report);
}

QCoro::Task<void> BridgeHomeScreen::syncAll()
{
    // A second call while one is running returns at once, so repeated clicks do not start parallel
    // loops.
    if (_syncingAll)
        co_return;
    _syncingAll = true;
    _redraw();
    QPointer<BridgeHomeScreen> self(this);
    // The names are fixed up front, so a company turned on mid-run waits for the next run.
    const QStringList names = activeCompanies();
    try {
        for (const QString& name : names) {
            if (!self)
                co_return;
            // A company already syncing, from a single sync or the bridge itself, is skipped
            // rather than started twice.
            if (_isSyncing(name))
                continue;
            _log(QStringLiteral("Smart sync for ") + name + QStringLiteral("..."));
            BridgeManager* bridge = _bridge.get();
            co_await bridge->syncCompanyToCloud(_bridgeId, name);
        }
    } catch (...) {
        if (self)
            _log(QStringLiteral("Sync all failed: ") + FailureText::of(std::current_exception()));
    }
    // The busy flag is cleared only while the screen exists; otherwise the coroutine just ends.
    if (!self)
        co_return;
    _syncingAll = false;
    _redraw();
}

void BridgeHomeScreen::_syncOne(const QString& name)
{
    _log(QStringLiteral("Smart sync for ") + name + QStringLiteral("..."));
    // Fire-and-forget: the row's button returns at once, and a failure reaches ErrorGuard::report.
    detach(_bridge->syncCompanyToCloud(_bridgeId, name), ErrorGuard::report);
}

// Turning sync off asks first and stops if the user cancels; turning it on does not ask. The
// change is saved with the names of all known companies, then the bridge resends its status.
QCoro::Task<void> BridgeHomeScreen::setSync(QString name, bool on)
{
    QPointer<BridgeHomeScreen> self(this);
    if (!on) {
        Dialogs::Question question;
        question.title = QStringLiteral("Stop syncing this company?");
        question.text =
            QStringLiteral("\"") + name + QStringLiteral("\" stops updating on the phone and ") +
            AppSettings::instance().webSiteName() +
            QStringLiteral(", and entries made there for it are not sent to TallyPrime. What is already "
                           "on Zentrik stays. You can turn it on again any time.");
        question.confirmLabel = QStringLiteral("Stop syncing");
        question.destructive = true;
        const bool confirmed = co_await Dialogs::instance().ask(self, question);
        if (!confirmed || !self)
            co_return;
    }
    QStringList all;
    for (const TallyCompanyInfo& company : _companies)
        all << company.name;
    co_await SyncSelection::instance().set(name, on, all);
    if (!self)
        co_return;
    _log((on ? QStringLiteral("Sync turned on for ") : QStringLiteral("Sync turned off for ")) + name);
    _redraw();
    detach(_bridge->_sendStatus(), ErrorGuard::report);
    // A company just turned on syncs at once, but only while both TallyPrime and the relay are
    // connected; otherwise it waits for a later sync.
    if (on && _live())
        _syncOne(name);
}

// The resync is awaited here, so its errors reach the ErrorGuard::report of the detaching caller.
QCoro::Task<void> BridgeHomeScreen::_fullResync(QString name)
{
    QPointer<BridgeHomeScreen> self(this);
    Dialogs::Question question;
    question.title = QStringLiteral("Full sync this company?");
    question.text =
        QStringLiteral("Everything in \"") + name +
        QStringLiteral("\" is read from TallyPrime again and sent to Zentrik. Use it when numbers on the "
                       "phone don't match TallyPrime. It takes a few minutes; the phone keeps working. "
                       "Your Tally data is not changed.");
    question.confirmLabel = QStringLiteral("Full sync");
    const bool confirmed = co_await Dialogs::instance().ask(self, question);
    if (!confirmed || !self)
        co_return;
    _log(QStringLiteral("Full resync triggered for ") + name + QStringLiteral("..."));
    BridgeManager* bridge = _bridge.get();
    co_await bridge->fullResyncCompany(_bridgeId, name);
}

// After rediscovery the other PCs' list is reloaded, so it is split against the new local names.
QCoro::Task<void> BridgeHomeScreen::lookAgain()
{
    QPointer<BridgeHomeScreen> self(this);
    _log(QStringLiteral("Manual Refresh..."));
    BridgeManager* bridge = _bridge.get();
    co_await bridge->refreshDiscovery();
    if (self)
        co_await loadElsewhere();
}

// Fetches the account's companies and passes them, with this bridge's id, the local names and the
// current time, to RemoteCompanies::read. Its elsewhere list feeds the other-PCs section and its
// serverSynced map feeds _lastSyncOf. A failure is only logged, and the previous lists stay on
// screen.
QCoro::Task<void> BridgeHomeScreen::loadElsewhere()
{
    QPointer<BridgeHomeScreen> self(this);
    try {
        const std::vector<ApiService::Json> records = co_await ApiService::getCompanies();
        if (!self)
            co_return;
        QStringList local;
        for (const TallyCompanyInfo& company : _companies)
            local << company.name;
        RemoteCompanies read = RemoteCompanies::read(records, _bridgeId, local, QDateTime::currentDateTime());
        _elsewhere = std::move(read.elsewhere);
        _serverSynced = std::move(read.serverSynced);
        _redraw();
    } catch (...) {
        if (self)
            _log(QStringLiteral("Could not load the account's other companies: ") +
                 FailureText::of(std::current_exception()));
    }
}

void BridgeHomeScreen::_rememberSynced(const QDateTime& at)
{
    _lastSynced = at;
    _redraw();
    try {
        // Stored as ISO text with milliseconds, the same form the constructor parses back.
        Preferences::instance().set(QStringLiteral("last_synced_at"), at.toString(Qt::ISODateWithMs));
    } catch (const std::exception& error) {
        _log(QStringLiteral("Could not store the last sync time: ") + QString::fromUtf8(error.what()));
    }
}

// After confirmation the bridge is stopped, then the token, the PC name and the sync selection are
// cleared. Each step has its own try, so one failing does not skip the rest, and the user always
// ends at the sign-in screen.
QCoro::Task<void> BridgeHomeScreen::_logout()
{
    QPointer<BridgeHomeScreen> self(this);
    Dialogs::Question question;
    question.title = QStringLiteral("Sign out of the Bridge?");
    question.text =
        QStringLiteral("This PC stops sending your books until someone signs in again. Your Tally data "
                       "is not touched.");
    question.confirmLabel = QStringLiteral("Sign out");
    question.destructive = true;
    const bool confirmed = co_await Dialogs::instance().ask(self, question);
    if (!confirmed || !self)
        co_return;
    _bridge->stop();
    try {
        co_await ApiService::clearJwt();
    } catch (...) {
    }
    try {
        Preferences::instance().remove(QStringLiteral("pc_name"));
    } catch (...) {
    }
    try {
        co_await SyncSelection::instance().clear();
    } catch (...) {
    }
    ScreenRoutes::toSignIn();
}

QCoro::Task<void> BridgeHomeScreen::stopBridge()
{
    _log(QStringLiteral("Quit: stopping the bridge. Syncs still running are left unfinished; their "
                        "checkpoints stay where they were."));
    // The timer stops first so no tick starts loadElsewhere while quitting. Relay work gets up to
    // 15 s, not scaled by timing, before the bridge is stopped.
    _timer->stop();
    QPointer<BridgeHomeScreen> self(this);
    const std::chrono::milliseconds finishing(15'000);
    co_await _bridge->finishRelayWork(finishing);
    if (self)
        _bridge->stop();
}

void BridgeHomeScreen::openTroubleshoot()
{
    _log(QStringLiteral("Opening Troubleshoot"));
    QPointer<BridgeHomeScreen> self(this);
    TroubleshootScreen::Actions actions;
    // The actions hold a QPointer, so they do nothing once this screen is gone. The PC name and
    // active names are captured as they are at opening, so the page does not follow later changes.
    actions.isSyncing = [self](const QString& name) { return self && self->_isSyncing(name); };
    actions.lookAgain = [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->lookAgain();
    };
    actions.fullResync = [self](const QString& name) {
        if (!self)
            return;
        self->_log(QStringLiteral("Full resync triggered for ") + name + QStringLiteral("..."));
        // Unlike _fullResync, this path does not ask for confirmation.
        detach(self->_bridge->fullResyncCompany(self->_bridgeId, name), ErrorGuard::report);
    };
    const QString pcName = _pcName;
    const QStringList active = activeCompanies();
    if (PageHost* host = PageHost::of(this))
        host->push([pcName, active, actions] { return new TroubleshootScreen(pcName, active, actions); });
}

// Builds the status card's input from the fields alone. The newest time is the stored last sync or
// any active company's later _lastSyncOf.
void BridgeHomeScreen::_redraw()
{
    const QStringList active = activeCompanies();
    const QDateTime now = QDateTime::currentDateTime();
    StatusCardState::Input input;
    input.ready = _ready;
    input.tallyConnected = _tallyConnected;
    input.relayConnected = _relayConnected;
    input.activeCount = int(active.size());
    input.newest = _lastSynced;
    input.now = now;
    input.webSiteName = AppSettings::instance().webSiteName();
    double progress = 0;
    for (const QString& name : active) {
        const std::optional<QDateTime> last = _lastSyncOf(name);
        if (last && (!input.newest || *last > *input.newest))
            input.newest = last;
        if (!_statuses.contains(name))
            continue;
        const SyncStatus& status = _statuses[name];
        if (status.hasEverSynced)
            ++input.activeEverSynced;
        if (status.isSyncing && !status.hasEverSynced)
            input.firstSyncRunning = true;
        // Progress averages over active companies: one that has synced and is idle counts as 1,
        // any other its progress clamped to 0..1. With two active, one done and one at 0.4, that
        // gives 0.7. A company without a status entry adds nothing but still counts in the
        // divisor.
        progress += status.hasEverSynced && !status.isSyncing ? 1.0 : std::clamp(status.progress, 0.0, 1.0);
    }
    input.progress = active.isEmpty() ? 0 : progress / double(active.size());
    _card = StatusCardState::choose(input);
    _status->show(_card, _ready, _tallyConnected, _relayConnected);
    bool anySyncing = false;
    for (const QString& name : active)
        anySyncing = anySyncing || _isSyncing(name);
    // Sync all is offered only while live, with at least one active company and none already
    // syncing; it shows busy while syncAll runs.
    _status->syncAllButton()->setAvailable(_live() && !active.isEmpty() && !anySyncing);
    _status->syncAllButton()->setBusy(_syncingAll);
    _redrawCompanies();
    _redrawElsewhere();
    emit statusCardChanged(_card);
}

// Row widgets are reused while their count matches the number of companies; otherwise the whole
// table, header included, is rebuilt and its signals connected again. Every row is then given
// fresh state.
void BridgeHomeScreen::_redrawCompanies()
{
    const QDateTime now = QDateTime::currentDateTime();
    int open = 0;
    for (const TallyCompanyInfo& company : _companies)
        open += company.isOpen ? 1 : 0;
    _companyCount->setVisible(!_companies.isEmpty());
    _companyCount->setText(QStringLiteral("%1 syncing · %2 of %3 open in TallyPrime")
                               .arg(activeCompanies().size())
                               .arg(open)
                               .arg(_companies.size()));
    _companyMessage->setVisible(_companies.isEmpty());
    _companyMessage->setText(_ready ? QStringLiteral("No companies yet. Open your company in TallyPrime — it "
                                                     "appears here by itself.")
                                    : QStringLiteral("Looking for your companies…"));

    // On and open first, then off, then closed, each in TallyPrime's order.
    QList<const TallyCompanyInfo*> ordered;
    // Three passes place open and on (group 0), then open and off (1), then closed (2). Closed A,
    // open-off B and open-on C come out as C, B, A.
    for (int pass = 0; pass < 3; ++pass)
        for (const TallyCompanyInfo& company : _companies) {
            const bool on = SyncSelection::instance().isOn(company.name);
            const int group = !company.isOpen ? 2 : on ? 0 : 1;
            if (group == pass)
                ordered.append(&company);
        }
    QList<CompanyRow*> rows;
    // The header is not a CompanyRow, so qobject_cast skips it and only real rows are counted
    // against ordered.
    for (int i = 0; i < _companyRows->count(); ++i)
        if (auto* row = qobject_cast<CompanyRow*>(_companyRows->itemAt(i)->widget()))
            rows.append(row);
    if (rows.size() != ordered.size()) {
        clearLayout(_companyRows);
        rows.clear();
        // The header is added only when there are rows, so an empty list shows just the message.
        if (!ordered.isEmpty())
            _companyRows->addWidget(tableHeader({QStringLiteral("COMPANY"), QStringLiteral("STATUS")}, {5, 4},
                                                CompanyRow::actionsWidth));
        for (qsizetype i = 0; i < ordered.size(); ++i) {
            auto* row = new CompanyRow;
            connect(row, &CompanyRow::turnOn, this,
                    [this](const QString& name) { detach(setSync(name, true), ErrorGuard::report); });
            connect(row, &CompanyRow::stopSyncing, this,
                    [this](const QString& name) { detach(setSync(name, false), ErrorGuard::report); });
            connect(row, &CompanyRow::syncNow, this, &BridgeHomeScreen::_syncOne);
            connect(row, &CompanyRow::fullSync, this,
                    [this](const QString& name) { detach(_fullResync(name), ErrorGuard::report); });
            _companyRows->addWidget(row);
            rows.append(row);
        }
    }
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const TallyCompanyInfo& company = *ordered.at(i);
        CompanyRow::State state;
        state.name = company.name;
        state.open = company.isOpen;
        state.on = SyncSelection::instance().isOn(company.name);
        if (_statuses.contains(company.name))
            state.status = _statuses.value(company.name);
        state.lastSync = _lastSyncOf(company.name);
        state.live = _live();
        state.lineAbove = true;
        state.now = now;
        rows.at(i)->show(state);
    }
}

// Rebuilt from scratch on every redraw, unlike the company rows. The count reads "1 company" or,
// for any other number, "N companies".
void BridgeHomeScreen::_redrawElsewhere()
{
    _elsewhereSection->setVisible(!_elsewhere.isEmpty());
    _elsewhereCount->setText(
        QStringLiteral("%1 %2 · synced by their own Bridge")
            .arg(_elsewhere.size())
            .arg(_elsewhere.size() == 1 ? QStringLiteral("company") : QStringLiteral("companies")));
    clearLayout(_elsewhereRows);
    const QDateTime now = QDateTime::currentDateTime();
    for (const RemoteCompanies::Company& company : std::as_const(_elsewhere)) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("remoteRow"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 10, 16, 10);
        layout->addWidget(new ZkElidedLabel(company.companyName, 13, Zk::text(), 500), 5);
        auto* machine = new ZkDotLabel;
        machine->setObjectName(QStringLiteral("remoteMachine"));
        // A remote company with no machine name shows as "Another PC"; its dot is accent-coloured
        // when online and muted when offline.
        machine->set((company.machineName.isEmpty() ? QStringLiteral("Another PC") : company.machineName) +
                         QStringLiteral(" · ") +
                         (company.online ? QStringLiteral("online") : QStringLiteral("offline")),
                     company.online ? Zk::accent() : Zk::muted(), Zk::slate());
        machine->setToolTip(company.online ? QStringLiteral("Its Bridge is running")
                                           : QStringLiteral("Its Bridge is not running right now"));
        layout->addWidget(machine, 4);
        // A company never synced shows a dash instead of a time.
        auto* last = ZkLabel::make(company.lastSyncedAt
                                       ? TimeWords::capitalised(TimeWords::ago(*company.lastSyncedAt, now))
                                       : QStringLiteral("—"),
                                   12.5, Zk::slate());
        last->setObjectName(QStringLiteral("remoteLastSynced"));
        layout->addWidget(last, 3);
        _elsewhereRows->addWidget(row);
    }
}
