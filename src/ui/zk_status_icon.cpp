/*
 * Paints one of the four ZkMark states in a fixed square. An ok mark is a check on a pale accent
 * disc, warn an exclamation on a pale amber disc, wait a grey ring, and busy a spinning arc. The
 * ZkSpinner, owned as a child, runs only for busy, and setMark keeps it in step with the mark.
 */
#include "ui/zk_status_icon.h"

#include <QPainter>

#include "ui/zk.h"
#include "ui/zk_icon.h"
#include "ui/zk_spinner.h"

ZkStatusIcon::ZkStatusIcon(ZkMark mark, int size, QWidget* parent)
    : QWidget(parent), _mark(mark), _size(size), _spinner(new ZkSpinner(this))
{
    setFixedSize(size, size);
    _spinner->setRunning(mark == ZkMark::busy);
}

void ZkStatusIcon::setMark(ZkMark mark)
{
    // Setting the same mark again returns early, so it causes no repaint or spinner restart.
    if (_mark == mark)
        return;
    _mark = mark;
    _spinner->setRunning(mark == ZkMark::busy);
    update();
}

void ZkStatusIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, _size, _size);
    // The glyph is 55% of the size and centred. Example: size 22 gives a 12.1 square starting at
    // 4.95.
    const double glyph = _size * 0.55;
    const QRectF glyphBox(box.center().x() - glyph / 2, box.center().y() - glyph / 2, glyph, glyph);
    switch (_mark) {
    case ZkMark::ok:
        painter.setPen(Qt::NoPen);
        painter.setBrush(Zk::accentPale());
        painter.drawEllipse(box);
        ZkIcon::paint(painter, glyphBox, ZkIcon::Kind::Check, Zk::accent(), 3.0);
        break;
    case ZkMark::warn:
        // A faint amber ring keeps the disc visible on a warning row's own
        // pale amber.
        painter.setPen(QPen(QColor(0xD9, 0x77, 0x06, 90), 1));
        painter.setBrush(Zk::amberPale());
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        ZkIcon::paint(painter, glyphBox, ZkIcon::Kind::Exclamation, Zk::amber(), 3.4);
        break;
    case ZkMark::wait:
        painter.setPen(QPen(Zk::line(), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The inset of half the 1.5 pen keeps the ring inside the widget.
        painter.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
        break;
    case ZkMark::busy:
        // The spinner gets the box less 3 on each side. Example: size 22 leaves a 16-square arc.
        _spinner->paint(painter, box.adjusted(3, 3, -3, -3), Zk::accent(), 2);
        break;
    }
}
