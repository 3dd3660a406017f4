/*
 * Runs the setup step where the user names this PC and ticks which open TallyPrime companies to
 * sync. The constructor builds the form, restores a stored PC name, then starts two independent
 * coroutines: one asks TallyPrime for its companies, the other asks the cloud which companies this
 * bridge already syncs. Both write shared state (_companies, _ticked, _alreadySynced, _looking,
 * _lookFailed), and each change ends in _refresh, which redraws every label, card and button from
 * that state. _rebuildRows recreates row widgets only after a fresh company list.
 */
#include "screens/company_setup_screen.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/base/bridge_error.h"
#include "core/base/failure_text.h"
#include "core/cloud/api_response_reader.h"
#include "platform/autostart.h"
#include "screens/company_line.h"
#include "screens/screen_routes.h"
#include "services/async/detach.h"
#include "services/cloud/api_service.h"
#include "services/shell/app_settings.h"
#include "services/shell/diag_print.h"
#include "services/shell/error_guard.h"
#include "services/shell/preferences.h"
#include "services/shell/sync_selection.h"
#include "ui/setup_frame.h"
#include "ui/setup_heading.h"
#include "ui/zk.h"
#include "ui/zk_button.h"
#include "ui/zk_card.h"
#include "ui/zk_error.h"
#include "ui/zk_label.h"
#include "ui/zk_progress.h"
#include "ui/zk_text_button.h"

CompanySetupScreen::CompanySetupScreen(QWidget* parent)
    : QWidget(parent), _tally(AppSettings::instance().tallyUrl())
{
    setObjectName(QStringLiteral("companySetupScreen"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SetupHeading(
        3, QStringLiteral("Your companies"),
        QStringLiteral("Tick the companies you want on your phone and ") +
            AppSettings::instance().webSiteName() +
            QStringLiteral(". Only those are sent, and they keep updating every couple of minutes.")));
    column->addSpacing(20);

    column->addWidget(ZkLabel::make(QStringLiteral("Name this PC"), 13, Zk::text(), Zk::semibold));
    column->addSpacing(6);
    _pcName = new QLineEdit(QStringLiteral("My Office PC"));
    _pcName->setObjectName(QStringLiteral("pcNameField"));
    _pcName->setPlaceholderText(QStringLiteral("e.g. Office PC"));
    _pcName->setMinimumHeight(36);
    column->addWidget(_pcName);
    column->addSpacing(5);
    auto* pcHint = ZkLabel::make(
        QStringLiteral("Shown in the app, so you know which PC your data comes from."), 12, Zk::slate());
    pcHint->setWordWrap(true);
    column->addWidget(pcHint);
    column->addSpacing(18);

    auto* statusRow = new QHBoxLayout;
    _status = ZkLabel::make(QString(), 12.5, Zk::slate(), 500);
    _status->setObjectName(QStringLiteral("companyStatus"));
    statusRow->addWidget(_status, 1);
    _lookAgain = new ZkTextButton(QStringLiteral("Look again"));
    _lookAgain->setObjectName(QStringLiteral("lookAgainButton"));
    _lookAgain->setIcon(ZkIcon::Kind::Refresh);
    statusRow->addWidget(_lookAgain);
    column->addLayout(statusRow);
    column->addSpacing(6);

    _lookingCard = new ZkCard(16);
    _lookingCard->setObjectName(QStringLiteral("lookingCard"));
    _lookingCard->body()->addWidget(new ZkProgress(std::nullopt, 4));
    column->addWidget(_lookingCard);
    _listCard = new ZkCard(0);
    _listCard->setObjectName(QStringLiteral("companyList"));
    column->addWidget(_listCard);
    _emptyCard = new ZkCard(14);
    _emptyCard->setObjectName(QStringLiteral("emptyCard"));
    _emptyCard->setFill(Zk::amberPale());
    _emptyCard->setBorderColor(Zk::amber());
    _emptyText = ZkLabel::make(QString(), 12.5, Zk::amberDark());
    _emptyText->setObjectName(QStringLiteral("emptyText"));
    _emptyText->setWordWrap(true);
    _emptyCard->body()->addWidget(_emptyText);
    column->addWidget(_emptyCard);
    column->addSpacing(8);
    _closedNote = ZkLabel::make(QString(), 12, Zk::slate());
    _closedNote->setObjectName(QStringLiteral("closedNote"));
    _closedNote->setWordWrap(true);
    column->addWidget(_closedNote);
    column->addSpacing(12);

    _error = new ZkError;
    _error->setObjectName(QStringLiteral("startError"));
    column->addWidget(_error);
    column->addSpacing(12);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    _start = new ZkButton(QString());
    _start->setObjectName(QStringLiteral("startButton"));
    buttons->addWidget(_start);
    buttons->addStretch(1);
    _signOut = new ZkTextButton(QStringLiteral("Sign out"));
    _signOut->setObjectName(QStringLiteral("signOutButton"));
    _signOut->setColor(Zk::slate());
    buttons->addWidget(_signOut);
    column->addLayout(buttons);
    column->addSpacing(10);
    _note = ZkLabel::make(QString(), 12, Zk::slate());
    _note->setObjectName(QStringLiteral("startNote"));
    _note->setWordWrap(true);
    column->addWidget(_note);

    auto* frame =
        new SetupFrame(3, {QStringLiteral("Signed in"), QStringLiteral("TallyPrime found")}, content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    // Editing the name re-runs _refresh, so Start becomes unavailable once the trimmed name is
    // empty.
    connect(_pcName, &QLineEdit::textChanged, this, &CompanySetupScreen::_refresh);
    // Enter acts like pressing Start, but only while the button is enabled; _connect checks the
    // name and _connecting again anyway.
    connect(_pcName, &QLineEdit::returnPressed, this, [this] {
        if (_start->isEnabled())
            detach(_connect(), ErrorGuard::report);
    });
    connect(_lookAgain, &QAbstractButton::clicked, this,
            [this] { detach(refreshCompanies(), ErrorGuard::report); });
    connect(_start, &QAbstractButton::clicked, this, [this] { detach(_connect(), ErrorGuard::report); });
    connect(_signOut, &QAbstractButton::clicked, this, [this] { detach(_logout(), ErrorGuard::report); });

    // A failed read of the stored name is only logged, and the default name stays, so the screen
    // still opens.
    try {
        if (const std::optional<QString> stored = Preferences::instance().get(QStringLiteral("pc_name")))
            _pcName->setText(*stored);
    } catch (const std::exception& error) {
        diagPrint(QStringLiteral("Could not read the stored PC name: ") + QString::fromUtf8(error.what()));
    }
    // _refresh runs first so the screen shows a consistent state before either lookup answers. The
    // two lookups may finish in either order.
    _refresh();
    detach(refreshCompanies(), ErrorGuard::report);
    detach(loadAlreadySynced(), ErrorGuard::report);
}

// Keeps Tally's order, so rows and ticked names follow the order in which Tally listed the
// companies.
QList<TallyCompanyInfo> CompanySetupScreen::_openCompanies() const
{
    QList<TallyCompanyInfo> open;
    for (const TallyCompanyInfo& company : _companies)
        if (company.isOpen)
            open.append(company);
    return open;
}

// Ticks are filtered through the currently open companies. A name ticked earlier but no longer
// open is neither counted nor sent.
QStringList CompanySetupScreen::tickedNames() const
{
    QStringList names;
    for (const TallyCompanyInfo& company : _openCompanies())
        if (_ticked.contains(company.name))
            names.append(company.name);
    return names;
}

QCoro::Task<void> CompanySetupScreen::refreshCompanies()
{
    _looking = true;
    _lookFailed = false;
    _refresh();
    // The coroutine may resume after the screen is destroyed; self then becomes null, and each
    // resume checks it before touching members.
    QPointer<CompanySetupScreen> self(this);
    TallyService tally = _tally;
    try {
        const bool answering = co_await tally.checkConnection();
        if (!self)
            co_return;
        // A Tally that does not answer ends the lookup as failed, which switches the empty card to
        // the not-answering text.
        if (!answering) {
            _lookFailed = true;
            _looking = false;
            _refresh();
            co_return;
        }
        QList<TallyCompanyInfo> companies = co_await tally.fetchAllCompanies();
        if (!self)
            co_return;
        _companies = std::move(companies);
        _looking = false;
        QSet<QString> openNames;
        for (const TallyCompanyInfo& company : _openCompanies())
            openNames.insert(company.name);
        // Ticks for companies that are no longer open are dropped, then companies the cloud
        // already syncs are ticked, then the rows are rebuilt. For example, ticked {A,B}, open
        // {B,C} and cloud {C} gives {B,C}.
        _ticked.intersect(openNames);
        _tickAlreadySynced();
        _rebuildRows();
    } catch (const std::exception& error) {
        diagPrint(QStringLiteral("Company look-up failed: ") + QString::fromUtf8(error.what()));
        if (!self)
            co_return;
        _lookFailed = true;
        _looking = false;
    }
    _refresh();
}

QCoro::Task<void> CompanySetupScreen::loadAlreadySynced()
{
    QPointer<CompanySetupScreen> self(this);
    try {
        // The bridge id comes from the in-memory value, falling back to the stored preference.
        std::optional<QString> bridgeId = ApiService::bridgeId;
        if (!bridgeId)
            bridgeId = Preferences::instance().get(QStringLiteral("bridge_id"));
        const std::vector<ApiService::Json> companies = co_await ApiService::getCompanies();
        if (!self)
            co_return;
        QSet<QString> synced;
        for (const ApiService::Json& company : companies) {
            const std::optional<QString> owner = ApiResponseReader::text(company, "bridge_id");
            // Only companies whose bridge_id equals this PC's are collected; with no known id
            // nothing matches. Names go through SyncSelection::_norm, the same form used when
            // comparing with Tally's names in _tickAlreadySynced and _refresh.
            if (bridgeId && owner == bridgeId)
                synced.insert(SyncSelection::_norm(
                    ApiResponseReader::text(company, "company_name").value_or(QString())));
        }
        _alreadySynced = std::move(synced);
        _tickAlreadySynced();
        _refresh();
    } catch (...) {
        // Without the cloud's list the screen shows no badges and ticks
        // nothing; there is nothing the user could do about it here.
    }
}

void CompanySetupScreen::_tickAlreadySynced()
{
    // Adds ticks and never removes them, so a company the user unticked is ticked again when
    // either list arrives afterwards.
    for (const TallyCompanyInfo& company : _openCompanies())
        if (_alreadySynced.contains(SyncSelection::_norm(company.name)))
            _ticked.insert(company.name);
}

void CompanySetupScreen::_toggle(const QString& name)
{
    if (_ticked.contains(name))
        _ticked.remove(name);
    else
        _ticked.insert(name);
    _refresh();
}

void CompanySetupScreen::_toggleAll()
{
    const QList<TallyCompanyInfo> open = _openCompanies();
    // If every open company is ticked, all ticks are cleared; otherwise all open companies are
    // ticked. With 3 open and 2 ticked, a click ticks the third.
    if (tickedNames().size() == open.size()) {
        _ticked.clear();
    } else {
        for (const TallyCompanyInfo& company : open)
            _ticked.insert(company.name);
    }
    _refresh();
}

void CompanySetupScreen::_rebuildRows()
{
    QVBoxLayout* body = _listCard->body();
    // Each old row is taken out of the layout, and its widget is handed to deleteLater so it is
    // destroyed from the event loop; the layout item itself is deleted at once.
    while (QLayoutItem* item = body->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    _rows.clear();
    _allRow = nullptr;
    const QList<TallyCompanyInfo> open = _openCompanies();
    // The All companies row appears only with two or more open companies. Each company row gets a
    // line above unless it is the very first row.
    if (open.size() >= 2) {
        _allRow = new CompanyLine(QStringLiteral("All companies"), true, false);
        _allRow->setObjectName(QStringLiteral("allCompaniesRow"));
        connect(_allRow, &QAbstractButton::clicked, this, &CompanySetupScreen::_toggleAll);
        body->addWidget(_allRow);
    }
    for (const TallyCompanyInfo& company : open) {
        auto* row = new CompanyLine(company.name, false, _allRow || !_rows.isEmpty());
        row->setObjectName(QStringLiteral("companyRow"));
        // The name is captured by value, so the click toggles that name even after _companies is
        // replaced.
        connect(row, &QAbstractButton::clicked, this, [this, name = company.name] { _toggle(name); });
        body->addWidget(row);
        _rows.append(row);
    }
}

void CompanySetupScreen::_refresh()
{
    const QList<TallyCompanyInfo> open = _openCompanies();
    const qsizetype ticked = tickedNames().size();
    _status->setText(
        _looking ? QStringLiteral("Looking for companies…")
                 : QStringLiteral("Open in TallyPrime now · %1 of %2 ticked").arg(ticked).arg(open.size()));
    _lookAgain->setEnabled(!_looking);

    _lookingCard->setVisible(_looking);
    _listCard->setVisible(!_looking && !open.isEmpty());
    _emptyCard->setVisible(!_looking && open.isEmpty());
    _emptyText->setText(
        _lookFailed ? QStringLiteral("TallyPrime isn't answering. Open it, open your company, then "
                                     "press Look again.")
                    : QStringLiteral("No company is open in TallyPrime. Open the companies you want on "
                                     "your phone, then press Look again."));
    for (CompanyLine* row : std::as_const(_rows)) {
        row->setState(_ticked.contains(row->name()) ? Qt::Checked : Qt::Unchecked);
        row->setAlreadySynced(_alreadySynced.contains(SyncSelection::_norm(row->name())));
    }
    if (_allRow)
        _allRow->setState(ticked == 0             ? Qt::Unchecked
                          : ticked == open.size() ? Qt::Checked
                                                  : Qt::PartiallyChecked);

    // Closed is all companies Tally reported minus the open ones. With 5 reported and 3 open, the
    // note reads "2 more companies are…".
    const qsizetype closed = _companies.size() - open.size();
    _closedNote->setVisible(!_looking && closed > 0);
    _closedNote->setText(
        QString::number(closed) + QStringLiteral(" more ") +
        (closed == 1 ? QStringLiteral("company is") : QStringLiteral("companies are")) +
        QStringLiteral(" on this PC but not open in TallyPrime. Open one there any time and turn it "
                       "on from the Bridge."));

    _error->setMessage(_startError);
    _error->setVisible(!_startError.isEmpty());
    _start->setText(ticked == 0
                        ? QStringLiteral("Continue without syncing")
                        : QStringLiteral("Start sync · %1 %2")
                              .arg(ticked)
                              .arg(ticked == 1 ? QStringLiteral("company") : QStringLiteral("companies")));
    _start->updateGeometry();
    // Start needs only a non-empty trimmed name. Ticking nothing is allowed and relabels the
    // button to continue without syncing.
    _start->setAvailable(!_pcName->text().trimmed().isEmpty());
    _start->setBusy(_connecting);
    _note->setText(ticked == 0
                       ? QStringLiteral("Nothing is sent until you turn a company on. You can do that any "
                                        "time from the Bridge.")
                       : QStringLiteral("The first sync takes a few minutes per company. You can change this "
                                        "any time from the Bridge."));
}

QCoro::Task<void> CompanySetupScreen::_connect()
{
    const QString name = _pcName->text().trimmed();
    // A press while a connect is already running returns at once.
    if (name.isEmpty() || _connecting)
        co_return;
    _connecting = true;
    _startError.clear();
    _refresh();
    QPointer<CompanySetupScreen> self(this);
    // Ticks are read once here, so changes made while connecting do not alter this attempt.
    const QStringList ticked = tickedNames();
    try {
        Preferences::instance().set(QStringLiteral("pc_name"), name);
        co_await SyncSelection::instance().setAll(ticked);
        std::optional<QString> bridgeId;
        // Without a session token the bridge id stays empty, which raises the not-logged-in error
        // below.
        if (ApiService::hasJwt()) {
            bridgeId = ApiService::bridgeId;
            if (!bridgeId)
                bridgeId = Preferences::instance().get(QStringLiteral("bridge_id"));
        }
        if (!bridgeId || bridgeId->isEmpty())
            throw BridgeError(QStringLiteral("User not logged in"));
        Preferences::instance().set(QStringLiteral("bridge_id"), *bridgeId);
        // A sync agent that does not come back after a restart loses the
        // books silently: starting at sign-in is the default, switchable on
        // the troubleshoot page.
        if (!Autostart::set(true, QCoreApplication::applicationFilePath()))
            diagPrint(QStringLiteral("Could not turn on starting with this PC"));
        if (self)
            ScreenRoutes::toHome(self, *bridgeId, name, true);
    } catch (...) {
        const QString error = FailureText::of(std::current_exception());
        diagPrint(QStringLiteral("Connection error: ") + error + QStringLiteral("\n"));
        if (self) {
            QString shown = error;
            // Only the first "Exception: " and its 11 characters are cut, so "Exception: timeout"
            // shows as "Could not start: timeout".
            if (const qsizetype prefix = shown.indexOf(QStringLiteral("Exception: ")); prefix >= 0)
                shown.remove(prefix, 11);
            _startError = QStringLiteral("Could not start: ") + shown;
        }
    }
    // _connecting is cleared after success as well as failure, so a failed start can be tried
    // again.
    if (!self)
        co_return;
    _connecting = false;
    _refresh();
}

QCoro::Task<void> CompanySetupScreen::_logout()
{
    // Each step is tried on its own: a sign-out always ends on the sign-in
    // screen, whatever fails on the way.
    try {
        co_await ApiService::clearJwt();
    } catch (const std::exception& error) {
        diagPrint(QStringLiteral("Sign-out: the session could not be cleared: ") +
                  QString::fromUtf8(error.what()));
    }
    try {
        co_await SyncSelection::instance().clear();
    } catch (const std::exception& error) {
        diagPrint(QStringLiteral("Sign-out: the company selection could not be cleared: ") +
                  QString::fromUtf8(error.what()));
    }
    ScreenRoutes::toSignIn();
}
