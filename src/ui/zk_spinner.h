#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>

class QPainter;
class QVariantAnimation;
class QWidget;

// The turning arc of busy buttons and marks: once round per second, and
// only while its widget is shown, so a hidden window costs nothing.
class ZkSpinner : public QObject
{
    Q_OBJECT

public:
    explicit ZkSpinner(QWidget* target);

    void setRunning(bool running);
    bool running() const { return _running; }
    void paint(QPainter& painter, const QRectF& rect, const QColor& color, double stroke) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _sync();

    QPointer<QWidget> _target;
    QVariantAnimation* _animation;
    bool _running = false;
};
