/*
 * Draws line icons from paths laid out on a 24 by 24 grid. pathOf builds the outline for a kind.
 * paint scales that grid to fit a rect, centres it and strokes the path with round caps and joins
 * and no fill. pixmap and icon render the same drawing into transparent images.
 */
#include "ui/zk_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Coordinates are in grid units with 12, 12 at the centre; paint's scaling turns them into pixels.
QPainterPath pathOf(ZkIcon::Kind kind)
{
    using Kind = ZkIcon::Kind;
    QPainterPath path;
    switch (kind) {
    case Kind::Check:
        path.moveTo(5, 12.5);
        path.lineTo(10, 17.5);
        path.lineTo(19, 7);
        break;
    case Kind::Exclamation:
        path.moveTo(12, 5);
        path.lineTo(12, 14);
        // A stroke a tenth of a unit long shows almost only its round cap; this is how the points
        // here and in Dots and Error are made.
        path.moveTo(12, 18.6);
        path.lineTo(12, 18.7);
        break;
    case Kind::Chevron:
        path.moveTo(9.5, 6);
        path.lineTo(15.5, 12);
        path.lineTo(9.5, 18);
        break;
    case Kind::Back:
        path.moveTo(19, 12);
        path.lineTo(5, 12);
        path.moveTo(11, 6);
        path.lineTo(5, 12);
        path.lineTo(11, 18);
        break;
    case Kind::Refresh:
        // Arc angles are in degrees counter-clockwise from three o'clock. This arc starts at 60
        // and sweeps 300, leaving a gap at the upper right where the arrow head sits.
        path.arcMoveTo(5, 5, 14, 14, 60);
        path.arcTo(5, 5, 14, 14, 60, 300);
        path.moveTo(15.5, 4.5);
        path.lineTo(15.5, 7.9);
        path.lineTo(19, 7.9);
        break;
    case Kind::Sync:
        path.arcMoveTo(5, 5, 14, 14, 20);
        path.arcTo(5, 5, 14, 14, 20, 140);
        path.moveTo(4, 8);
        path.lineTo(5.6, 10.9);
        path.lineTo(8.6, 9.6);
        path.arcMoveTo(5, 5, 14, 14, 200);
        path.arcTo(5, 5, 14, 14, 200, 140);
        path.moveTo(20, 16);
        path.lineTo(18.4, 13.1);
        path.lineTo(15.4, 14.4);
        break;
    case Kind::Folder:
        path.moveTo(4, 7);
        path.lineTo(4, 18);
        path.lineTo(20, 18);
        path.lineTo(20, 9);
        path.lineTo(12, 9);
        path.lineTo(10, 6.5);
        path.lineTo(4.5, 6.5);
        path.closeSubpath();
        break;
    case Kind::Copy:
        path.addRoundedRect(QRectF(8.5, 8.5, 11, 11), 2, 2);
        path.moveTo(15.5, 5.5);
        path.lineTo(15.5, 5);
        path.lineTo(5, 5);
        path.lineTo(5, 15.5);
        path.lineTo(5.5, 15.5);
        break;
    case Kind::Shop:
        path.moveTo(4, 9);
        path.lineTo(5.5, 5);
        path.lineTo(18.5, 5);
        path.lineTo(20, 9);
        path.closeSubpath();
        path.moveTo(5.5, 9);
        path.lineTo(5.5, 19);
        path.lineTo(18.5, 19);
        path.lineTo(18.5, 9);
        path.moveTo(10, 19);
        path.lineTo(10, 14);
        path.lineTo(14, 14);
        path.lineTo(14, 19);
        break;
    case Kind::Dots:
        for (const double x : {6.0, 12.0, 18.0}) {
            path.moveTo(x, 12);
            path.lineTo(x + 0.1, 12);
        }
        break;
    case Kind::Error:
        path.addEllipse(QPointF(12, 12), 8.5, 8.5);
        path.moveTo(12, 7.5);
        path.lineTo(12, 12.8);
        path.moveTo(12, 16.2);
        path.lineTo(12, 16.3);
        break;
    case Kind::Phone:
        path.addRoundedRect(QRectF(7, 3.5, 10, 17), 2, 2);
        path.moveTo(11, 17.5);
        path.lineTo(13, 17.5);
        break;
    case Kind::Dash:
        path.moveTo(6.5, 12);
        path.lineTo(17.5, 12);
        break;
    case Kind::Power:
        path.arcMoveTo(5, 5.5, 14, 14, 60);
        // The negative sweep runs clockwise from 60 degrees round to 120, leaving the top open for
        // the stem.
        path.arcTo(5, 5.5, 14, 14, 60, -300);
        path.moveTo(12, 3.5);
        path.lineTo(12, 11);
        break;
    case Kind::Log:
        path.addRoundedRect(QRectF(5, 4, 14, 16), 2, 2);
        path.moveTo(8.5, 9);
        path.lineTo(15.5, 9);
        path.moveTo(8.5, 12.5);
        path.lineTo(15.5, 12.5);
        path.moveTo(8.5, 16);
        path.lineTo(13, 16);
        break;
    }
    return path;
}
} // namespace

void ZkIcon::paint(QPainter& painter, const QRectF& rect, Kind kind, const QColor& color, double strokeUnits)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The grid is fit to the shorter side and centred. For a 48 by 32 rect the scale is 32 / 24 =
    // 1.33, and the grid starts 8 pixels in from the left.
    const double scale = qMin(rect.width(), rect.height()) / 24.0;
    painter.translate(rect.center().x() - 12 * scale, rect.center().y() - 12 * scale);
    painter.scale(scale, scale);
    // The stroke width is in grid units, so it grows with the scale as well.
    QPen pen(color, strokeUnits, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Dots and the exclamation's point are zero-length strokes: the round
    // cap is the dot, and it wants to be a little heavier than a line.
    if (kind == Kind::Dots)
        pen.setWidthF(strokeUnits * 1.6);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(pathOf(kind));
    painter.restore();
}

QPixmap ZkIcon::pixmap(Kind kind, int size, const QColor& color, double devicePixelRatio)
{
    // The pixmap holds size times the ratio in device pixels but reports its size in logical
    // pixels. A ratio of 2 gives a 32-pixel image for a 16-pixel icon.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(0, 0, size, size), kind, color);
    return pixmap;
}

QIcon ZkIcon::icon(Kind kind, const QColor& color, int size)
{
    return QIcon(pixmap(kind, size, color));
}
