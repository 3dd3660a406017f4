/*
 * Paints a fixed 18-pixel box for a Qt::CheckState and ignores the mouse, so presses pass through
 * to the widget beneath.
 */
#include "ui/zk_tick_box.h"

#include <QPainter>

#include "ui/zk.h"
#include "ui/zk_icon.h"

ZkTickBox::ZkTickBox(QWidget* parent) : QWidget(parent)
{
    setFixedSize(18, 18);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ZkTickBox::setState(Qt::CheckState state)
{
    _state = state;
    update();
}

void ZkTickBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    if (_state == Qt::Unchecked) {
        painter.setPen(QPen(Zk::muted(), 1.5));
        painter.setBrush(Zk::surface());
        painter.drawRoundedRect(box, 4, 4);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Zk::accent());
    painter.drawRoundedRect(box, 4, 4);
    // Every state other than Unchecked fills the box with the accent colour. Checked adds a check
    // mark, and any other state, such as PartiallyChecked, adds a dash.
    ZkIcon::paint(painter, box.adjusted(2, 2, -2, -2),
                  _state == Qt::Checked ? ZkIcon::Kind::Check : ZkIcon::Kind::Dash, Zk::surface(), 3);
}
