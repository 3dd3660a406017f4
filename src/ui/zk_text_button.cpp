/*
 * Paints a borderless text button with an optional leading icon, sized to its text. Hover and
 * press add a translucent tint of the button's colour, and focus adds a 1-pixel accent outline. A
 * disabled button draws in the muted colour and shows an arrow cursor. setIcon and setQuiet change
 * the width that sizeHint reports, so both call updateGeometry.
 */
#include "ui/zk_text_button.h"

#include <QEvent>
#include <QPainter>

#include "ui/zk.h"

namespace {
constexpr int glyphSize = 15;
constexpr int gap = 6;
constexpr int padding = 10;
} // namespace

ZkTextButton::ZkTextButton(const QString& label, QWidget* parent)
    : QAbstractButton(parent), _color(Zk::accent())
{
    setText(label);
    setFont(Zk::font(13, Zk::semibold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // With the Maximum horizontal policy, layouts never make the button wider than its sizeHint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void ZkTextButton::setIcon(std::optional<ZkIcon::Kind> icon)
{
    _icon = icon;
    updateGeometry();
    update();
}

void ZkTextButton::setColor(const QColor& color)
{
    _color = color;
    update();
}

void ZkTextButton::setQuiet(bool quiet)
{
    // Quiet only swaps the font size from 13 to 12; the colour stays _color. Because sizeHint
    // measures the font, the layout is told to re-measure.
    setFont(quiet ? Zk::font(12, Zk::semibold) : Zk::font(13, Zk::semibold));
    updateGeometry();
}

QSize ZkTextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Example: text 60 wide gives 60 + 20 = 80, or 80 + 15 + 6 = 101 with an icon. The height is
    // always 30.
    int width = metrics.horizontalAdvance(text()) + 2 * padding;
    if (_icon)
        width += glyphSize + gap;
    return {width, 30};
}

void ZkTextButton::enterEvent(QEnterEvent* event)
{
    _hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ZkTextButton::leaveEvent(QEvent* event)
{
    _hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ZkTextButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractButton::changeEvent(event);
}

void ZkTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor content = isEnabled() ? _color : Zk::muted();
    if (isEnabled() && (_hover || isDown())) {
        QColor tint = _color;
        // A press tints at 14% alpha and a hover at 8%, so a pressed button reads darker.
        tint.setAlphaF(isDown() ? 0.14 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    if (hasFocus() && isEnabled()) {
        painter.setPen(QPen(Zk::accent(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    double x = padding;
    if (_icon) {
        ZkIcon::paint(painter, QRectF(x, (height() - glyphSize) / 2.0, glyphSize, glyphSize), *_icon,
                      content);
        x += glyphSize + gap;
    }
    painter.setPen(content);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    // The text gets the rest of the width after the icon and is cut with an ellipsis if it does
    // not fit.
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(text(), Qt::ElideRight, int(width() - x)));
}
