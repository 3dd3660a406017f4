/*
 * Paints a coloured dot and one line of text in a single widget. set replaces the text, both
 * colours and the font size together and asks for a new layout. The text is also kept as a
 * tooltip, so a cut line can still be read in full.
 */
#include "ui/zk_dot_label.h"

#include <QPainter>

#include "ui/zk.h"

namespace {
constexpr int dotSize = 7;
constexpr int gap = 6;
} // namespace

ZkDotLabel::ZkDotLabel(QWidget* parent) : QWidget(parent), _dot(Zk::muted()), _textColor(Zk::slate())
{
    setFont(Zk::font(12));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ZkDotLabel::set(const QString& text, const QColor& dot, const QColor& textColor, double fontSize)
{
    _text = text;
    _dot = dot;
    _textColor = textColor;
    setFont(Zk::font(fontSize));
    setToolTip(text);
    updateGeometry();
    update();
}

QSize ZkDotLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {dotSize + gap + metrics.horizontalAdvance(_text) + 2, qMax(metrics.height(), dotSize)};
}

QSize ZkDotLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // The minimum width fits the dot, the gap and three ellipsis widths, so the label can shrink
    // to little more than the dot.
    return {dotSize + gap + metrics.horizontalAdvance(QStringLiteral("…")) * 3,
            qMax(metrics.height(), dotSize)};
}

void ZkDotLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_dot);
    painter.drawEllipse(QRectF(0, (height() - dotSize) / 2.0, dotSize, dotSize));
    painter.setPen(_textColor);
    painter.setFont(font());
    const int x = dotSize + gap;
    const QString shown = QFontMetrics(font()).elidedText(_text, Qt::ElideRight, width() - x);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}
