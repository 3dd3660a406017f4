/*
 * Draws the brand mark as vectors at any size and turns it into images. paint works in fractions
 * of the square's side, so one drawing serves every size. render(size) paints it onto a
 * transparent image, and render(size, badge) adds a status disc over that image's lower right
 * quarter. image prefers the bundled PNG and falls back to a 512-pixel rendering.
 */
#include "ui/zk_brand_mark.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include "ui/zk.h"

void ZkBrandMark::paint(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The mark stays square and centred inside a rect of any shape: for 40 by 30 the side is 30
    // and the box starts 5 in from the left.
    const double s = qMin(rect.width(), rect.height());
    const QRectF box(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Zk::accent());
    painter.drawRoundedRect(box, s * 0.26, s * 0.26);

    // Maps fractions of the side to points, so 0.5, 0.5 is the centre at any size.
    const auto at = [&box, s](double x, double y) { return QPointF(box.left() + x * s, box.top() + y * s); };
    // Stroke width is 8.5 % of the side, about 43.5 pixels at 512.
    QPen pen(Qt::white, s * 0.085, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath z;
    z.moveTo(at(0.33, 0.31));
    z.lineTo(at(0.69, 0.31));
    z.lineTo(at(0.31, 0.69));
    z.lineTo(at(0.67, 0.69));
    painter.drawPath(z);
    // The two arrow heads: the books go up at the top, entries come down
    // at the bottom.
    QPainterPath heads;
    heads.moveTo(at(0.42, 0.22));
    heads.lineTo(at(0.31, 0.31));
    heads.lineTo(at(0.42, 0.40));
    heads.moveTo(at(0.58, 0.60));
    heads.lineTo(at(0.69, 0.69));
    heads.lineTo(at(0.58, 0.78));
    painter.drawPath(heads);
    painter.restore();
}

QImage ZkBrandMark::render(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, size, size));
    return image;
}

QImage ZkBrandMark::render(int size, Badge badge)
{
    QImage image = render(size);
    if (badge == Badge::none)
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the mark wide, so that it still reads at 16 px; a white ring
    // parts it from the emerald square beneath.
    const double d = size * 0.5;
    const QRectF disc(size - d, size - d, d, d);
    // The white ring is 7 % of the size but never under one pixel: 1.12 at 16 px, about 36 at 512.
    const double ring = qMax(1.0, size * 0.07);
    const QRectF inner = disc.adjusted(ring, ring, -ring, -ring);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(disc);
    const QColor fill = badge == Badge::tick ? Zk::accent() : badge == Badge::alert ? Zk::amber() : Qt::white;
    painter.setBrush(fill);
    painter.drawEllipse(inner);

    const double w = inner.width();
    const auto at = [&inner, w](double x, double y) {
        return QPointF(inner.left() + x * w, inner.top() + y * w);
    };
    // The turning badge keeps a white fill, so its arc is drawn in the accent; the others draw
    // white on their coloured fill. The pen never thins below 1.2 pixels.
    QPen pen(badge == Badge::turning ? Zk::accent() : QColor(Qt::white), qMax(1.2, w * 0.16), Qt::SolidLine,
             Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (badge) {
    case Badge::tick: {
        QPainterPath tick;
        tick.moveTo(at(0.27, 0.52));
        tick.lineTo(at(0.44, 0.68));
        tick.lineTo(at(0.74, 0.36));
        painter.drawPath(tick);
        break;
    }
    case Badge::turning:
        // Three quarters of a circle, as the spinners on the screens draw it.
        painter.drawArc(inner.adjusted(w * 0.22, w * 0.22, -w * 0.22, -w * 0.22), 90 * 16, -270 * 16);
        break;
    case Badge::alert:
        painter.drawLine(at(0.5, 0.26), at(0.5, 0.56));
        painter.drawPoint(at(0.5, 0.76));
        break;
    case Badge::none:
        break;
    }
    return image;
}

QImage ZkBrandMark::image()
{
    QImage image(QString::fromLatin1(resourcePath));
    return image.isNull() ? render(512) : image;
}
