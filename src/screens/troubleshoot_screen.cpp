#include "screens/troubleshoot_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/autostart.h"
#include "screens/fix_row.h"
#include "services/async/detach.h"
#include "services/runtime/activity_log.h"
#include "services/shell/app_settings.h"
#include "services/shell/error_guard.h"
#include "ui/dialogs.h"
#include "ui/page_host.h"
#include "ui/zk.h"
#include "ui/zk_button.h"
#include "ui/zk_card.h"
#include "ui/zk_label.h"
#include "ui/zk_page.h"
#include "ui/zk_text_button.h"
#include "ui/zk_toast.h"

namespace {
QLabel* sectionLabel(const QString& text)
{
    auto* label = ZkLabel::make(text.toUpper(), 11, Zk::slate(), Zk::semibold);
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    return label;
}
} // namespace

bool TroubleshootScreen::isWarningLine(const QString& line)
{
    return line.contains(QLatin1String("rror")) || line.contains(QLatin1String("FAIL")) ||
           line.contains(QLatin1String("ailed"));
}

TroubleshootScreen::TroubleshootScreen(const QString& pcName, const QStringList& companyNames,
                                       Actions actions, QWidget* parent)
    : QWidget(parent), _actions(std::move(actions)), _selected(companyNames.value(0)),
      _lookButton(new ZkButton(QStringLiteral("Look again"), ZkButton::Style::Outlined)),
      _log(new QListWidget)
{
    setObjectName(QStringLiteral("troubleshootScreen"));
    const ZkPage::Parts parts = ZkPage::build(this, 52);
    QHBoxLayout* barRow = parts.bar;
    QVBoxLayout* column = parts.column;
    column->setSpacing(20);
    barRow->setContentsMargins(12, 0, 20, 0);
    auto* home = new ZkTextButton(QStringLiteral("Home"));
    home->setObjectName(QStringLiteral("homeButton"));
    home->setIcon(ZkIcon::Kind::Back);
    home->setColor(Zk::panelText());
    barRow->addWidget(home);
    barRow->addSpacing(8);
    barRow->addWidget(ZkLabel::make(QStringLiteral("Troubleshoot"), 15, Zk::panelText(), Zk::bold));
    barRow->addStretch(1);

    auto* fixes = new ZkCard(20);
    fixes->body()->setSpacing(0);
    fixes->body()->addWidget(sectionLabel(QStringLiteral("Quick fixes")));
    fixes->body()->addSpacing(8);
    _lookButton->setObjectName(QStringLiteral("lookAgainButton"));
    fixes->body()->addWidget(new FixRow(QStringLiteral("Look for companies again"),
                                        QStringLiteral("After opening or closing a company in TallyPrime."),
                                        _lookButton, true));
    QWidget* copyControl;
    if (companyNames.isEmpty()) {
        copyControl = ZkLabel::make(QStringLiteral("Open a company in TallyPrime first"), 12.5, Zk::muted());
        copyControl->setObjectName(QStringLiteral("noCompanyText"));
    } else {
        copyControl = new QWidget;
        auto* controls = new QHBoxLayout(copyControl);
        controls->setContentsMargins(0, 0, 0, 0);
        controls->setSpacing(8);
        _companies = new QComboBox;
        _companies->setObjectName(QStringLiteral("companyChoice"));
        _companies->addItems(companyNames);
        _companies->setMaximumWidth(260);
        _companies->setMinimumHeight(34);
        connect(_companies, &QComboBox::currentTextChanged, this,
                [this](const QString& name) { _selected = name; });
        auto* copy = new ZkButton(QStringLiteral("Copy again"), ZkButton::Style::Outlined);
        copy->setObjectName(QStringLiteral("copyAgainButton"));
        connect(copy, &QAbstractButton::clicked, this, [this] { detach(copyAgain(), ErrorGuard::report); });
        controls->addWidget(_companies, 1);
        controls->addWidget(copy);
    }
    fixes->body()->addWidget(
        new FixRow(QStringLiteral("Copy a company again from scratch"),
                   QStringLiteral("When numbers on the phone don't match TallyPrime. Takes a few "
                                  "minutes; the phone keeps working."),
                   copyControl, false));
    auto* autostart = new QCheckBox(QStringLiteral("On"));
    autostart->setObjectName(QStringLiteral("autostartBox"));
    autostart->setChecked(Autostart::isOn());
    connect(autostart, &QCheckBox::toggled, this, [this, autostart](bool on) {
        if (!Autostart::set(on, QCoreApplication::applicationFilePath())) {
            const QSignalBlocker quiet(autostart);
            autostart->setChecked(Autostart::isOn());
            _toast(QStringLiteral("Could not change how the Bridge starts."));
        }
    });
    fixes->body()->addWidget(
        new FixRow(QStringLiteral("Start the Bridge with this PC"),
                   QStringLiteral("It opens by itself when you sign in to Windows, so your books "
                                  "keep reaching the phone after a restart."),
                   autostart, false));
    column->addWidget(fixes);

    auto* logCard = new ZkCard(20);
    auto* logHead = new QHBoxLayout;
    logHead->addWidget(sectionLabel(QStringLiteral("Activity log")));
    logHead->addStretch(1);
    auto* copyLog = new ZkTextButton(QStringLiteral("Copy"));
    copyLog->setObjectName(QStringLiteral("copyLogButton"));
    copyLog->setIcon(ZkIcon::Kind::Copy);
    auto* openLog = new ZkTextButton(QStringLiteral("Open log file"));
    openLog->setObjectName(QStringLiteral("openLogButton"));
    openLog->setIcon(ZkIcon::Kind::Folder);
    logHead->addWidget(copyLog);
    logHead->addWidget(openLog);
    logCard->body()->addLayout(logHead);
    _log->setObjectName(QStringLiteral("activityLog"));
    _log->setFixedHeight(220);
    _log->setFont(Zk::monoFont(11.5));
    _log->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _log->setTextElideMode(Qt::ElideRight);
    _log->setStyleSheet(
        QStringLiteral("QListWidget { background: %1; color: %2; border: none; border-radius: 8px; "
                       "padding: 8px; } QListWidget::item { padding: 1px 2px; }")
            .arg(Zk::css(Zk::logBackground()), Zk::css(Zk::logText())));
    logCard->body()->addWidget(_log);
    column->addWidget(logCard);

    auto* footer = new QHBoxLayout;
    const QString phone = AppSettings::instance().supportPhone();
    auto* footerText = ZkLabel::make(
        pcName + QStringLiteral(" · Need help? Call ") + phone + QStringLiteral(" or"), 12.5, Zk::slate());
    footerText->setObjectName(QStringLiteral("footerText"));
    footer->addWidget(footerText);
    auto* contact = new ZkTextButton(QStringLiteral("contact support"));
    contact->setObjectName(QStringLiteral("contactSupportButton"));
    footer->addWidget(contact);
    footer->addStretch(1);
    column->addLayout(footer);
    column->addStretch(1);

    connect(home, &QAbstractButton::clicked, this, [this] {
        if (PageHost* host = PageHost::of(this))
            host->pop();
    });
    connect(_lookButton, &QAbstractButton::clicked, this,
            [this] { detach(lookAgain(), ErrorGuard::report); });
    connect(copyLog, &QAbstractButton::clicked, this, [this] {
        QApplication::clipboard()->setText(ActivityLog::instance().lines().join(QLatin1Char('\n')));
        _toast(QStringLiteral("Log copied — paste it in a message to Zentrik support."));
    });
    connect(openLog, &QAbstractButton::clicked, this, [this] {
        QPointer<TroubleshootScreen> self(this);
        detach(
            [](QPointer<TroubleshootScreen> page) -> QCoro::Task<void> {
                const bool opened = co_await ActivityLog::openLogFolder();
                if (page && !opened)
                    page->_toast(QStringLiteral("Could not open the log folder."));
            }(self),
            ErrorGuard::report);
    });
    connect(contact, &QAbstractButton::clicked, this, [] {
        const QUrl pageUrl(AppSettings::instance().webBaseUrl() + QStringLiteral("/support.php"));
        detach(ActivityLog::openUrl(pageUrl), ErrorGuard::report);
    });
    connect(&ActivityLog::instance(), &ActivityLog::linesChanged, this, &TroubleshootScreen::_showLines);
    _showLines(ActivityLog::instance().lines());
}

void TroubleshootScreen::_toast(const QString& text)
{
    ZkToast::show(window(), text, std::chrono::seconds(3));
}

void TroubleshootScreen::_showLines(const QStringList& lines)
{
    _log->clear();
    if (lines.isEmpty()) {
        auto* item = new QListWidgetItem(QStringLiteral("Nothing yet."));
        item->setForeground(Zk::panelMuted());
        _log->addItem(item);
        return;
    }
    for (const QString& line : lines) {
        auto* item = new QListWidgetItem(line);
        item->setForeground(isWarningLine(line) ? Zk::logAmber() : Zk::logText());
        _log->addItem(item);
    }
}

QCoro::Task<void> TroubleshootScreen::lookAgain()
{
    QPointer<TroubleshootScreen> self(this);
    _looking = true;
    _lookButton->setBusy(true);
    std::function<QCoro::Task<void>()> action = _actions.lookAgain;
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        if (!failure)
            _toast(QStringLiteral("Done — the company list on Home is up to date."));
        _looking = false;
        _lookButton->setBusy(false);
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> TroubleshootScreen::copyAgain()
{
    if (_selected.isEmpty())
        co_return;
    const QString company = _selected;
    if (_actions.isSyncing && _actions.isSyncing(company)) {
        _toast(company + QStringLiteral(" is syncing right now — try again when it finishes."));
        co_return;
    }
    QPointer<TroubleshootScreen> self(this);
    Dialogs::Question question;
    question.title = QStringLiteral("Copy this company again?");
    question.text =
        QStringLiteral("Everything in \"") + company +
        QStringLiteral("\" is read from TallyPrime again and sent to Zentrik. It takes a few minutes; the "
                       "phone keeps working meanwhile. Your Tally data is not changed.");
    question.confirmLabel = QStringLiteral("Copy again");
    const bool confirmed = co_await Dialogs::instance().ask(self, question);
    if (!confirmed || !self)
        co_return;
    _actions.fullResync(company);
    _toast(QStringLiteral("Started — watch its progress on Home."));
}
