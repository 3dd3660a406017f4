/*
 * Paints a full-width, 44-high choice row by hand. It draws a rounded box with an icon at the
 * left, the label, and a chevron at the right. enterEvent and leaveEvent track _hover, which tints
 * the box along with a press, and keyboard focus turns the border to the accent colour.
 */
#include "ui/zk_row_button.h"

#include <QPainter>

#include "ui/zk.h"

ZkRowButton::ZkRowButton(ZkIcon::Kind icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent), _icon(icon)
{
    setText(label);
    setFont(Zk::font(13, 500));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ZkRowButton::sizeHint() const
{
    return {300, 44};
}

void ZkRowButton::enterEvent(QEnterEvent* event)
{
    _hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ZkRowButton::leaveEvent(QEvent* event)
{
    _hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ZkRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres, so it is drawn sharp and is
    // not clipped at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(hasFocus() ? Zk::accent() : Zk::line(), 1));
    painter.setBrush(_hover || isDown() ? Zk::rowTint() : Zk::surface());
    painter.drawRoundedRect(box, 8, 8);
    ZkIcon::paint(painter, QRectF(12, (height() - 18) / 2.0, 18, 18), _icon, Zk::accent());
    ZkIcon::paint(painter, QRectF(width() - 28, (height() - 16) / 2.0, 16, 16), ZkIcon::Kind::Chevron,
                  Zk::muted());
    painter.setPen(Zk::text());
    painter.setFont(font());
    const int x = 40;
    // The label starts at 40, after the 12 margin, the 18 icon and a 10 gap. It stops 36 before
    // the right edge, where the chevron sits at width - 28. Example: width 300 leaves a room of
    // 224, and longer labels end in an ellipsis.
    const int room = width() - x - 36;
    painter.drawText(QRect(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, room));
}
