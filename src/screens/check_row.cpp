/*
 * Builds and repaints one line of the check list: a status icon beside a column with the title, a
 * selectable detail, a numbered step list and an optional action widget from the caller. The
 * constructor lays the widgets out once, then calls set with a waiting mark, so a new row shows
 * only its title. set is the one way later states arrive, and mark, detail and steps read that
 * state back. paintEvent picks the background and the top rule from the icon's current mark.
 */
#include "screens/check_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/zk.h"
#include "ui/zk_label.h"
#include "ui/zk_status_icon.h"

CheckRow::CheckRow(const QString& title, bool first, QWidget* action, QWidget* parent)
    : QWidget(parent), _first(first), _icon(new ZkStatusIcon(ZkMark::wait, 22)), _action(action)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    _icon->setObjectName(QStringLiteral("mark"));
    row->addWidget(_icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* titleLabel = ZkLabel::make(title, 13.5, Zk::text(), Zk::semibold);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setWordWrap(true);
    titleLabel->setMinimumHeight(22);
    column->addWidget(titleLabel);
    _detail = ZkLabel::make(QString(), 12.5, Zk::slate());
    _detail->setObjectName(QStringLiteral("detail"));
    _detail->setWordWrap(true);
    _detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(_detail);
    _stepsLabel = ZkLabel::make(QString(), 12.5, Zk::amberDark());
    _stepsLabel->setObjectName(QStringLiteral("steps"));
    _stepsLabel->setWordWrap(true);
    column->addWidget(_stepsLabel);
    // The action is added only when given, so rows without one keep no spacing for it, and set
    // leaves its visibility alone.
    if (_action) {
        column->addSpacing(2);
        column->addWidget(_action, 0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);
    set(ZkMark::wait, {}, {}, false);
}

void CheckRow::set(ZkMark mark, const QString& detail, const QStringList& steps, bool showAction)
{
    _icon->setMark(mark);
    _detail->setText(detail);
    _detail->setVisible(!detail.isEmpty());
    _steps = steps;
    QStringList numbered;
    // Steps are numbered from 1 for display. For example, {"Open Tally", "Retry"} becomes "1. Open
    // Tally" and "2. Retry" on two lines. _steps keeps the raw list, so steps() returns them
    // without numbers.
    for (qsizetype i = 0; i < steps.size(); ++i)
        numbered << QStringLiteral("%1. %2").arg(i + 1).arg(steps.at(i));
    ZkLabel::setSpacedText(_stepsLabel, numbered.join(QLatin1Char('\n')), 1.45);
    _stepsLabel->setVisible(!steps.isEmpty());
    if (_action)
        _action->setVisible(showAction);
    update();
}

ZkMark CheckRow::mark() const
{
    return _icon->mark();
}

QString CheckRow::detail() const
{
    // Returns empty whenever the label is hidden, which set does for an empty detail. isVisibleTo
    // is used so the answer holds even before the row itself is shown.
    return _detail->isVisibleTo(this) ? _detail->text() : QString();
}

void CheckRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool warn = _icon->mark() == ZkMark::warn;
    if (warn)
        painter.fillRect(rect(), Zk::amberPale());
    // The first row skips the one-pixel top rule, so no line is drawn above the list's top entry.
    if (!_first)
        painter.fillRect(QRect(0, 0, width(), 1), warn ? Zk::amber() : Zk::line());
}
