/*
 * Shows one company's sync status on the home screen and turns its buttons into signals that carry
 * the company name. show stores the given State, which the click handlers and paintEvent read
 * later. It picks one status branch in a fixed priority: open but off, not open, syncing, last
 * sync failed, never synced, synced. The status cell shows either a dot label or a progress bar
 * with a percentage, never both, and statusText reads whichever is visible.
 */
#include "screens/company_row.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include "core/values/time_words.h"
#include "ui/zk.h"
#include "ui/zk_button.h"
#include "ui/zk_dot_label.h"
#include "ui/zk_elided_label.h"
#include "ui/zk_label.h"
#include "ui/zk_progress.h"

CompanyRow::CompanyRow(QWidget* parent)
    : QWidget(parent), _name(new ZkElidedLabel(QString(), 13, Zk::text(), 500)), _dot(new ZkDotLabel),
      _progressCell(new QWidget), _progress(new ZkProgress(0.0, 6)),
      _percent(ZkLabel::make(QString(), 12, Zk::slate(), Zk::semibold)),
      _turnOn(new ZkButton(QStringLiteral("Turn on"), ZkButton::Style::Outlined)),
      _sync(new ZkButton(QStringLiteral("Sync"), ZkButton::Style::Outlined)),
      _more(new ZkButton(QString(), ZkButton::Style::Outlined))
{
    setObjectName(QStringLiteral("companyRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    _name->setObjectName(QStringLiteral("companyName"));
    row->addWidget(_name, 5);
    auto* cell = new QHBoxLayout(_progressCell);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->setSpacing(8);
    cell->addWidget(_progress, 1);
    cell->addWidget(_percent);
    _percent->setMinimumWidth(34);
    _dot->setObjectName(QStringLiteral("statusDot"));
    _progressCell->setObjectName(QStringLiteral("statusProgress"));
    auto* status = new QWidget;
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(_dot);
    statusLayout->addWidget(_progressCell);
    row->addWidget(status, 4);
    _turnOn->setObjectName(QStringLiteral("turnOnButton"));
    _sync->setObjectName(QStringLiteral("syncButton"));
    _sync->setIcon(ZkIcon::Kind::Sync);
    _more->setObjectName(QStringLiteral("moreButton"));
    _more->setIcon(ZkIcon::Kind::Dots);
    _more->setToolTip(QStringLiteral("More"));
    _more->setFixedWidth(38);
    // A fixed room for the actions keeps the status column aligned from row
    // to row, whatever each row offers.
    auto* actions = new QWidget;
    actions->setFixedWidth(actionsWidth);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    actionRow->addStretch(1);
    actionRow->addWidget(_turnOn);
    actionRow->addWidget(_sync);
    actionRow->addWidget(_more);
    row->addWidget(actions);

    // The handlers read _state when clicked, so they always name the company from the latest show
    // call.
    connect(_turnOn, &QAbstractButton::clicked, this, [this] { emit turnOn(_state.name); });
    connect(_sync, &QAbstractButton::clicked, this, [this] { emit syncNow(_state.name); });
    connect(_more, &QAbstractButton::clicked, this, [this] {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("moreMenu"));
        QAction* full = menu.addAction(QStringLiteral("Full sync (copy again)"));
        // Full sync is listed but disabled when the state is not live; Stop syncing is always
        // enabled.
        full->setEnabled(_state.live);
        QAction* stop = menu.addAction(QStringLiteral("Stop syncing"));
        // Right edges aligned: the button sits at the row's end, and a menu
        // opening rightwards would leave the window.
        const QPoint below(_more->width() - menu.sizeHint().width(), _more->height() + 4);
        QAction* chosen = menu.exec(_more->mapToGlobal(below));
        // exec returns null when the menu is dismissed; that matches neither action, so no signal
        // is emitted.
        if (chosen == full)
            emit fullSync(_state.name);
        else if (chosen == stop)
            emit stopSyncing(_state.name);
    });
}

QString CompanyRow::statusText() const
{
    return _progressCell->isVisibleTo(this) ? _percent->text() : _dot->text();
}

void CompanyRow::show(const State& state)
{
    _state = state;
    _name->setText(state.name);
    _name->setToolTip(state.name);
    _name->setColor(state.open && state.on ? Zk::text() : Zk::muted());
    // An absent status counts as idle; only a present status with isSyncing set counts as syncing.
    const bool syncing = state.status && state.status->isSyncing;
    bool dot = true;
    QString tooltip;
    bool turnOn = false;
    bool actions = true;
    // The order of the branches sets priority. A company that is off or closed shows that state
    // even while a sync status says syncing, and it hides Sync and More.
    if (state.open && !state.on) {
        _dot->set(QStringLiteral("Not syncing"), Zk::muted(), Zk::slate());
        turnOn = true;
        actions = false;
    } else if (!state.open) {
        _dot->set(QStringLiteral("Not open in TallyPrime"), Zk::muted(), Zk::slate());
        tooltip = QStringLiteral("Open it in TallyPrime to keep it updated");
        actions = false;
    } else if (syncing) {
        dot = false;
        // Progress is clamped to 0..1 and truncated to a whole percent, so 0.999 shows 99% and 1.4
        // shows 100%.
        const double progress = std::clamp(state.status->progress, 0.0, 1.0);
        _progress->setValue(progress);
        _percent->setText(QString::number(int(progress * 100)) + QLatin1Char('%'));
        tooltip = state.status->message.isEmpty() ? QStringLiteral("Syncing") : state.status->message;
    } else if (state.status && state.status->message == QLatin1String("Sync failed")) {
        _dot->set(QStringLiteral("Last sync didn't finish"), Zk::amber(), Zk::amberDark());
        tooltip = QStringLiteral("Press Sync to try again");
    } else if (!state.lastSync) {
        _dot->set(QStringLiteral("Not synced yet"), Zk::muted(), Zk::slate());
    } else {
        _dot->set(QStringLiteral("Synced ") + TimeWords::ago(*state.lastSync, state.now), Zk::accent(),
                  Zk::slate());
        tooltip = QStringLiteral("Last synced ") +
                  state.lastSync->toLocalTime().toString(QStringLiteral("d/M/yyyy HH:mm"));
    }
    // dot is false only in the syncing branch, which is what swaps the dot label for the progress
    // cell.
    _dot->setVisible(dot);
    _progressCell->setVisible(!dot);
    _dot->setToolTip(tooltip);
    _progressCell->setToolTip(tooltip);
    _turnOn->setVisible(turnOn);
    // During a sync, Sync is hidden and More stays visible but is marked unavailable. Sync's
    // availability follows live separately from its visibility.
    _sync->setVisible(actions && !syncing);
    _sync->setAvailable(state.live);
    _more->setVisible(actions);
    _more->setAvailable(!syncing);
    update();
}

void CompanyRow::paintEvent(QPaintEvent*)
{
    // Rows that are told to have no line above skip painting entirely; the background comes from
    // the parent.
    if (!_state.lineAbove)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), Zk::line());
}
