/*
 * Paints a rounded progress track and either a fill to a known value or, while the value is
 * unknown, a looping segment. _value holds the target, while _shown holds the fraction actually
 * drawn. _glide animates _shown between known values, and _sweep drives the unknown-value segment.
 * _syncSweep runs _sweep only while the value is unknown and the widget is visible. It is called
 * on every value change and on show and hide.
 */
#include "ui/zk_progress.h"

#include <algorithm>

#include <QPainter>
#include <QVariantAnimation>

#include "ui/zk.h"

ZkProgress::ZkProgress(std::optional<double> value, int height, QWidget* parent)
    : QWidget(parent), _height(height), _glide(new QVariantAnimation(this)),
      _sweep(new QVariantAnimation(this))
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _glide->setDuration(200);
    connect(_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant& at) {
        _shown = at.toDouble();
        update();
    });
    _sweep->setStartValue(0.0);
    _sweep->setEndValue(1.0);
    _sweep->setDuration(1400);
    _sweep->setLoopCount(-1);
    connect(_sweep, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setValue(value);
}

void ZkProgress::setValue(std::optional<double> value)
{
    // Out-of-range values are clamped, so 1.3 draws a full bar and -0.2 an empty one.
    if (value)
        value = std::clamp(*value, 0.0, 1.0);
    const bool wasKnown = _value.has_value();
    _value = value;
    if (value) {
        _glide->stop();
        // A glide happens only from one known value to another on a visible bar. The first known
        // value, or a change made while hidden, sets _shown directly, so the fill never animates
        // up from the default 0.
        if (wasKnown && isVisible()) {
            _glide->setStartValue(_shown);
            _glide->setEndValue(*value);
            _glide->start();
        } else {
            _shown = *value;
        }
    }
    _syncSweep();
    update();
}

void ZkProgress::_syncSweep()
{
    // Because visibility is part of this test, the show and hide handlers must call this again to
    // start or stop the loop.
    const bool sweep = !_value && isVisible();
    if (sweep && _sweep->state() != QAbstractAnimation::Running)
        _sweep->start();
    else if (!sweep)
        _sweep->stop();
}

void ZkProgress::showEvent(QShowEvent* event)
{
    _syncSweep();
    QWidget::showEvent(event);
}

void ZkProgress::hideEvent(QHideEvent* event)
{
    _syncSweep();
    QWidget::hideEvent(event);
}

void ZkProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double r = height() / 2.0;
    painter.setBrush(Zk::line());
    painter.drawRoundedRect(QRectF(rect()), r, r);
    painter.setBrush(Zk::accent());
    if (_value) {
        const double w = width() * _shown;
        if (w > 0)
            painter.drawRoundedRect(QRectF(0, 0, qMax(w, double(height())), height()), r, r);
        return;
    }
    // An endless bar: a segment a third as long as the track slides across.
    const double length = width() / 3.0;
    // Example: width 300 gives a length of 100, and x runs from -100 at 0 to 300 at 1. The segment
    // enters fully off the left edge and leaves fully off the right, and the clip keeps it inside
    // the widget.
    const double x = -length + (width() + length) * _sweep->currentValue().toDouble();
    painter.setClipRect(rect());
    painter.drawRoundedRect(QRectF(x, 0, length, height()), r, r);
}
