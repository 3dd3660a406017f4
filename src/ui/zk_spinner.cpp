/*
 * Turns a 0–360 value once per second for one target widget and repaints that widget on each step.
 * The owner draws the arc by calling paint from its own paintEvent. _sync runs the loop only while
 * setRunning(true) is in force and the target is visible. The event filter re-checks this on the
 * target's Show and Hide events.
 */
#include "ui/zk_spinner.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

ZkSpinner::ZkSpinner(QWidget* target)
    : QObject(target), _target(target), _animation(new QVariantAnimation(this))
{
    _animation->setStartValue(0.0);
    _animation->setEndValue(360.0);
    _animation->setDuration(1000);
    _animation->setLoopCount(-1);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this] {
        // _target is a QPointer, so once the widget is gone it reads null and no repaint is
        // attempted.
        if (_target)
            _target->update();
    });
    target->installEventFilter(this);
}

void ZkSpinner::setRunning(bool running)
{
    _running = running;
    _sync();
}

void ZkSpinner::_sync()
{
    const bool turn = _running && _target && _target->isVisible();
    if (turn && _animation->state() != QAbstractAnimation::Running)
        _animation->start();
    else if (!turn && _animation->state() == QAbstractAnimation::Running)
        _animation->stop();
}

bool ZkSpinner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _target && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        _sync();
    return QObject::eventFilter(watched, event);
}

void ZkSpinner::paint(QPainter& painter, const QRectF& rect, const QColor& color, double stroke) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The rect is inset by half the stroke so the whole pen width stays inside it.
    const double inset = stroke / 2;
    const QRectF arc = rect.adjusted(inset, inset, -inset, -inset);
    QColor track = color;
    // The full circle is drawn first as a faint track at 20% of the colour's own alpha.
    track.setAlphaF(color.alphaF() * 0.2);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(arc);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    const double angle = _animation->currentValue().toDouble();
    // Qt takes angles in sixteenths of a degree, counter-clockwise. A start of -angle therefore
    // moves the 100-degree arc clockwise as angle grows. Example: angle 90 gives a start of -1440.
    painter.drawArc(arc, int(-angle * 16), 100 * 16);
    painter.restore();
}
