/*
 * Paints one line of text in a chosen colour, eliding it on the right to the widget's width.
 */
#include "ui/zk_elided_label.h"

#include <QPainter>

#include "ui/zk.h"

ZkElidedLabel::ZkElidedLabel(const QString& text, double size, const QColor& color, int weight,
                             QWidget* parent)
    : QWidget(parent), _text(text), _color(color)
{
    setFont(Zk::font(size, weight));
    // Expanding lets it take spare width, while Fixed height holds it to the single line from
    // sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ZkElidedLabel::setText(const QString& text)
{
    _text = text;
    updateGeometry();
    update();
}

void ZkElidedLabel::setColor(const QColor& color)
{
    _color = color;
    update();
}

QSize ZkElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(_text) + 2, metrics.height()};
}

QSize ZkElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // The minimum keeps room for three letters and the ellipsis, so the label never collapses to
    // nothing.
    return {metrics.horizontalAdvance(QStringLiteral("Abc…")), metrics.height()};
}

void ZkElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(_color);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font()).elidedText(_text, Qt::ElideRight, width()));
}
