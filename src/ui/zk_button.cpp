/*
 * Paints a custom push button and keeps its enabled state in step with two flags. setBusy and
 * setAvailable both feed _refresh, which enables the button only when it has an action and is not
 * busy. paintEvent picks the fill and content colour from the style, an optional colour override,
 * hover, press and focus. It then draws either the spinner alone or an optional glyph followed by
 * elided text.
 */
#include "ui/zk_button.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/zk.h"
#include "ui/zk_spinner.h"

namespace {
constexpr int buttonHeight = 34;
constexpr int glyphSize = 15;
constexpr int gap = 6;
constexpr int sidePadding = 16;
} // namespace

ZkButton::ZkButton(const QString& label, Style style, QWidget* parent)
    : QAbstractButton(parent), _style(style), _spinner(new ZkSpinner(this))
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(Zk::font(13, Zk::semibold));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Pressed and released change only isDown, which the fill depends on, so both ask for a
    // repaint.
    connect(this, &QAbstractButton::pressed, this, [this] { update(); });
    connect(this, &QAbstractButton::released, this, [this] { update(); });
}

void ZkButton::setBusy(bool busy)
{
    // A repeated value returns before touching the spinner or the enabled state.
    if (_busy == busy)
        return;
    _busy = busy;
    _spinner->setRunning(busy);
    _refresh();
}

void ZkButton::setAvailable(bool available)
{
    _available = available;
    _refresh();
}

void ZkButton::setColor(std::optional<QColor> color)
{
    _color = color;
    update();
}

void ZkButton::setIcon(std::optional<ZkIcon::Kind> icon)
{
    _icon = icon;
    // A glyph adds 15 + 6 pixels to sizeHint, so the layout must be told.
    updateGeometry();
    update();
}

void ZkButton::setStyle(Style style)
{
    _style = style;
    update();
}

void ZkButton::_refresh()
{
    setEnabled(_available && !_busy);
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QSize ZkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The width is the text plus 16 on each side, plus 21 for a glyph, never under 64. A 40-pixel
    // label with a glyph asks for 40 + 32 + 21 = 93 by 34.
    int width = metrics.horizontalAdvance(text()) + 2 * sidePadding;
    if (_icon)
        width += glyphSize + gap;
    return {qMax(width, 64), buttonHeight};
}

QColor ZkButton::_mainColor() const
{
    if (_color)
        return *_color;
    return _style == Style::Primary ? Zk::accent() : Zk::text();
}

void ZkButton::enterEvent(QEnterEvent* event)
{
    _hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ZkButton::leaveEvent(QEvent* event)
{
    _hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ZkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 7, 7);

    const QColor main = _mainColor();
    QColor content;
    if (_style == Style::Primary) {
        QColor fill = main;
        // Without a colour override the theme's own hover and pressed shades are used. With one,
        // the shade comes from darkening it by a factor of 1.25 when pressed or 1.12 when hovered.
        if (!_color && isEnabled())
            fill = isDown() ? Zk::accentPressed() : _hover ? Zk::accentHover() : Zk::accent();
        else if (isEnabled() && (isDown() || _hover))
            fill = main.darker(isDown() ? 125 : 112);
        // A busy button keeps its full colour: it is working, not refused.
        if (!isEnabled() && !_busy)
            fill.setAlphaF(0.45);
        painter.fillPath(shape, fill);
        content = Zk::surface();
    } else {
        painter.fillPath(shape, (isEnabled() && _hover) ? Zk::rowTint() : Zk::surface());
        QColor outline = _color ? *_color : Zk::line();
        if (_color)
            outline.setAlphaF(0.35);
        painter.setPen(QPen(outline, 1));
        painter.drawPath(shape);
        content = main;
        if (!isEnabled() && !_busy)
            content = Zk::muted();
    }
    if (hasFocus() && isEnabled()) {
        painter.setPen(QPen(Zk::accent(), 1.5));
        painter.drawRoundedRect(box.adjusted(-0.0, -0.0, 0, 0), 7, 7);
    }

    if (_busy) {
        const QRectF spin(width() / 2.0 - glyphSize / 2.0, height() / 2.0 - glyphSize / 2.0, glyphSize,
                          glyphSize);
        _spinner->paint(painter, spin, content, 2);
        return;
    }

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int total = textWidth + (_icon ? glyphSize + gap : 0);
    // Content is centred, but when it is wider than the button it never starts closer than 8
    // pixels to the left edge.
    double x = qMax(double(sidePadding) / 2, (width() - total) / 2.0);
    if (_icon) {
        ZkIcon::paint(painter, QRectF(x, (height() - glyphSize) / 2.0, glyphSize, glyphSize), *_icon,
                      content);
        x += glyphSize + gap;
    }
    painter.setFont(font());
    painter.setPen(content);
    // The text is elided to leave 8 pixels on the right, matching the left minimum.
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, int(width() - x - sidePadding / 2));
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}
