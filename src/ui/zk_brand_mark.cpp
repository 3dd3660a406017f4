#include "ui/zk_brand_mark.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include "ui/zk.h"

void ZkBrandMark::paint(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = qMin(rect.width(), rect.height());
    const QRectF box(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Zk::accent());
    painter.drawRoundedRect(box, s * 0.26, s * 0.26);

    const auto at = [&box, s](double x, double y) { return QPointF(box.left() + x * s, box.top() + y * s); };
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

QImage ZkBrandMark::image()
{
    QImage image(QString::fromLatin1(resourcePath));
    return image.isNull() ? render(512) : image;
}
