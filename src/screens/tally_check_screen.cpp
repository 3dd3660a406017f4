/*
 * Runs three checks in order (TallyPrime installed, answering, add-on loaded) and shows each as a
 * row whose mark and hints come from the three optional results. check is the one coroutine that
 * fills these results, and _checking lets only one run at a time. A timer repeats it until all
 * three pass, and _refresh redraws the heading, rows and buttons from the current results after
 * each step. Continue, or Continue anyway when only the add-on failed, stops the timer and moves
 * to company setup.
 */
#include "screens/tally_check_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/base/failure_text.h"
#include "screens/check_row.h"
#include "screens/screen_routes.h"
#include "services/addon/tdl_manager.h"
#include "services/async/detach.h"
#include "services/runtime/activity_log.h"
#include "services/shell/app_settings.h"
#include "services/shell/error_guard.h"
#include "ui/setup_frame.h"
#include "ui/setup_heading.h"
#include "ui/zk_button.h"
#include "ui/zk_card.h"
#include "ui/zk_text_button.h"

namespace {
// A row's mark: nothing to say until the check before it passed; a value
// not known yet turns while a check runs.
ZkMark markOf(const std::optional<bool>& value, bool predecessorYes, bool checking)
{
    // A row waits while its predecessor has not passed; for example, found true, answering unknown
    // and a check running gives the answering row the busy mark and the add-on row the wait mark.
    if (!predecessorYes)
        return ZkMark::wait;
    if (!value)
        return checking ? ZkMark::busy : ZkMark::wait;
    return *value ? ZkMark::ok : ZkMark::warn;
}
} // namespace

TallyCheckScreen::TallyCheckScreen(const QString& phone, QWidget* parent)
    : QWidget(parent), _tally(AppSettings::instance().tallyUrl()), _timer(new QTimer(this))
{
    setObjectName(QStringLiteral("tallyCheckScreen"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _heading = new SetupHeading(2, QString(), QString());
    column->addWidget(_heading);
    column->addSpacing(20);

    auto* card = new ZkCard(0);
    auto* chooseFolder = new ZkTextButton(QStringLiteral("Choose TallyPrime folder"));
    chooseFolder->setObjectName(QStringLiteral("chooseFolderButton"));
    chooseFolder->setIcon(ZkIcon::Kind::Folder);
    _installed = new CheckRow(QStringLiteral("TallyPrime is installed"), true, chooseFolder);
    _installed->setObjectName(QStringLiteral("installedRow"));
    _open = new CheckRow(QStringLiteral("TallyPrime is open and answering"), false);
    _open->setObjectName(QStringLiteral("answeringRow"));
    _addon = new CheckRow(QStringLiteral("Zentrik add-on is active in TallyPrime"), false);
    _addon->setObjectName(QStringLiteral("addonRow"));
    card->body()->addWidget(_installed);
    card->body()->addWidget(_open);
    card->body()->addWidget(_addon);
    column->addWidget(card);
    column->addSpacing(20);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    _continueButton = new ZkButton(QStringLiteral("Continue"));
    _continueButton->setObjectName(QStringLiteral("continueButton"));
    _checkAgain = new ZkButton(QStringLiteral("Check again"));
    _checkAgain->setObjectName(QStringLiteral("checkAgainButton"));
    _checkAgain->setIcon(ZkIcon::Kind::Refresh);
    _continueAnyway = new ZkTextButton(QStringLiteral("Continue anyway"));
    _continueAnyway->setObjectName(QStringLiteral("continueAnywayButton"));
    auto* help = new ZkTextButton(QStringLiteral("Need help? Call us"));
    help->setObjectName(QStringLiteral("helpButton"));
    help->setIcon(ZkIcon::Kind::Phone);
    buttons->addWidget(_continueButton);
    buttons->addWidget(_checkAgain);
    buttons->addWidget(_continueAnyway);
    buttons->addStretch(1);
    buttons->addWidget(help);
    column->addLayout(buttons);

    // The frame lists the finished first step, naming the phone when one was passed.
    const QString doneLabel =
        phone.isEmpty() ? QStringLiteral("Signed in") : QStringLiteral("Signed in as ") + phone;
    auto* frame = new SetupFrame(2, {doneLabel}, content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    connect(chooseFolder, &QAbstractButton::clicked, this,
            [this] { detach(_chooseFolder(), ErrorGuard::report); });
    // Check again also deploys the add-on; the timer and the first check only look.
    connect(_checkAgain, &QAbstractButton::clicked, this,
            [this] { detach(check(true), ErrorGuard::report); });
    connect(_continueButton, &QAbstractButton::clicked, this, &TallyCheckScreen::_continue);
    connect(_continueAnyway, &QAbstractButton::clicked, this, &TallyCheckScreen::_continue);
    connect(help, &QAbstractButton::clicked, this, [] {
        const QUrl page(AppSettings::instance().webBaseUrl() + QStringLiteral("/support.php"));
        detach(ActivityLog::openUrl(page), ErrorGuard::report);
    });
    connect(_timer, &QTimer::timeout, this, &TallyCheckScreen::_tick);

    // The rows are drawn before any result is known, then the timer starts and the first check
    // runs without deploying.
    _refresh();
    _timer->start(recheckEvery);
    detach(check(false), ErrorGuard::report);
}

bool TallyCheckScreen::allFine() const
{
    // Each result must be explicitly true; an unknown value counts as not fine.
    return _found == true && _answering == true && _addonActive == true;
}

void TallyCheckScreen::_tick()
{
    // Ticks are skipped while a check runs or once everything has passed, so a passing screen does
    // no more checking even though the timer keeps firing.
    if (!allFine() && !_checking)
        detach(check(false), ErrorGuard::report);
}

QCoro::Task<void> TallyCheckScreen::check(bool deploy)
{
    // A second call while a check runs returns at once, so Check again pressed during a timed
    // check does nothing.
    if (_checking)
        co_return;
    _checking = true;
    _refresh();
    QPointer<TallyCheckScreen> self(this);
    TdlManager& tdl = TdlManager::instance();
    // The Tally service is copied into the coroutine frame, so the connection check does not reach
    // into the screen's member across the suspension.
    TallyService tally = _tally;
    try {
        if (deploy)
            co_await tdl.checkAndDeploy();
        const QStringList folders = co_await tdl.findInstallations();
        // Each await may outlive the screen; the QPointer is tested after each one before any
        // member is written.
        if (!self)
            co_return;
        // Any folder counts as found, and the first one is kept for the detail line.
        _found = !folders.isEmpty();
        _firstFolder = folders.value(0);
        _refresh();
        // The connection is tried even when no installation was found.
        const bool answering = co_await tally.checkConnection();
        if (!self)
            co_return;
        _answering = answering;
        _refresh();
        if (answering) {
            const bool loaded = co_await tdl.verifyTdlLoaded();
            if (!self)
                co_return;
            _addonActive = loaded;
        } else {
            // When Tally does not answer, the add-on result is cleared, so its row returns to
            // waiting instead of keeping an old answer.
            _addonActive.reset();
        }
    } catch (...) {
        ActivityLog::instance().add(QStringLiteral("Tally check failed: ") +
                                    FailureText::of(std::current_exception()));
    }
    if (!self)
        co_return;
    // _checking is cleared only after all awaits, so the busy marks and the Check again spinner
    // last for the whole run.
    _checking = false;
    _refresh();
}

QCoro::Task<void> TallyCheckScreen::_chooseFolder()
{
    QPointer<TallyCheckScreen> self(this);
    const bool chosen = co_await TdlManager::instance().pickAndSet();
    // A chosen folder triggers a deploying check; if a check is already running, that call returns
    // at once.
    if (self && chosen)
        co_await check(true);
}

void TallyCheckScreen::_continue()
{
    // The timer is stopped first so no tick starts a check while the route replaces this screen.
    _timer->stop();
    ScreenRoutes::toCompanySetup(this);
}

void TallyCheckScreen::_refresh()
{
    const bool fine = allFine();
    if (fine)
        _heading->set(QStringLiteral("TallyPrime is ready"),
                      QStringLiteral("Everything the Bridge needs is in place."));
    else
        _heading->set(
            QStringLiteral("Finding TallyPrime on this PC"),
            QStringLiteral("We check three things and keep checking by ourselves. Fix anything marked "
                           "below."));

    // An unknown result reads as still looking; the last argument to set is true only after a
    // search that found nothing.
    QString installedDetail = QStringLiteral("Looking…");
    if (_found == true)
        installedDetail = _firstFolder.isEmpty() ? QStringLiteral("Found on this PC")
                                                 : QStringLiteral("Found in ") + _firstFolder;
    else if (_found == false)
        installedDetail =
            QStringLiteral("We couldn't find TallyPrime. If it is installed in an unusual folder, "
                           "choose it.");
    _installed->set(markOf(_found, true, _checking), installedDetail, {}, _found == false);

    QString openDetail;
    QStringList openSteps;
    // _answering has three states: true gives the port line, unknown gives a checking line, and
    // false gives the steps to open TallyPrime or set its port.
    if (_answering == true)
        openDetail = QStringLiteral("Connected on port 9000.");
    else if (!_answering)
        openDetail = QStringLiteral("Checking…");
    else
        openSteps = {
            QStringLiteral("Open TallyPrime on this PC and open your company."),
            QStringLiteral("Already open? In TallyPrime press F1 › Settings › Connectivity, set \"TallyPrime "
                           "acts as\" to Both and Port to 9000.")};
    _open->set(markOf(_answering, _found == true, _checking), openDetail, openSteps, false);

    QString addonDetail;
    QStringList addonSteps;
    if (_addonActive == true)
        addonDetail = QStringLiteral("It loads every time TallyPrime starts. Nothing to do.");
    else if (!_addonActive)
        addonDetail = QStringLiteral("Checked once TallyPrime answers.");
    else
        addonSteps = {
            QStringLiteral("We have added it — close TallyPrime and open it again once so it loads.")};
    // A row whose predecessor shows anything but a pass only waits.
    _addon->set(markOf(_addonActive, _found == true && _answering == true, _checking), addonDetail,
                addonSteps, false);

    _continueButton->setVisible(fine);
    _checkAgain->setVisible(!fine);
    _checkAgain->setBusy(_checking);
    // Continue anyway appears only when the add-on alone failed, that is, found and answering true
    // with the add-on false; an unknown add-on result keeps it hidden.
    _continueAnyway->setVisible(!fine && _found == true && _answering == true && _addonActive == false);
}
