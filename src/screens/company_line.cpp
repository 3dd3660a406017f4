/*
 * Draws one clickable, focusable row of the company picker as a button. Its child widgets ignore
 * the mouse, so a click anywhere on the row reaches the button. The tick state and the
 * already-synced note live in the child widgets and are read back from them rather than kept in
 * fields. Hover only flips a flag that paintEvent uses to darken the background.
 */
#include "screens/company_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "ui/zk.h"
#include "ui/zk_elided_label.h"
#include "ui/zk_label.h"
#include "ui/zk_tick_box.h"

CompanyLine::CompanyLine(const QString& name, bool allRow, bool lineAbove, QWidget* parent)
    : QAbstractButton(parent), _name(name), _allRow(allRow), _lineAbove(lineAbove), _box(new ZkTickBox),
      _label(allRow ? new ZkElidedLabel(name, 12, Zk::slate(), Zk::semibold)
                    : new ZkElidedLabel(name, 13, Zk::text())),
      _note(ZkLabel::make(QStringLiteral("Already on Zentrik"), 12, Zk::muted()))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(name);
    setToolTip(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    row->addWidget(_box);
    _label->setObjectName(QStringLiteral("companyName"));
    // Without this the label would take clicks over the name and the row would not toggle there.
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_label, 1);
    _note->setObjectName(QStringLiteral("alreadySynced"));
    _note->setAttribute(Qt::WA_TransparentForMouseEvents);
    _note->hide();
    row->addWidget(_note);
}

QSize CompanyLine::sizeHint() const
{
    return {300, _allRow ? 36 : 42};
}

void CompanyLine::setState(Qt::CheckState state)
{
    _box->setState(state);
}

Qt::CheckState CompanyLine::state() const
{
    return _box->state();
}

void CompanyLine::setAlreadySynced(bool synced)
{
    _note->setVisible(synced);
}

bool CompanyLine::alreadySynced() const
{
    // isVisibleTo follows setAlreadySynced even while the row itself is hidden or not yet shown.
    return _note->isVisibleTo(this);
}

void CompanyLine::enterEvent(QEnterEvent* event)
{
    _hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CompanyLine::leaveEvent(QEvent* event)
{
    _hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CompanyLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor back = _allRow ? Zk::rowTint() : Zk::surface();
    if (_hover)
        back = back.darker(103);
    painter.fillRect(rect(), back);
    if (_lineAbove)
        painter.fillRect(QRect(0, 0, width(), 1), Zk::line());
    if (hasFocus()) {
        painter.setPen(QPen(Zk::accent(), 1));
        // The 1.5 inset puts the one-pixel pen on whole pixels just inside the edges, so the focus
        // frame is not clipped.
        painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
}
