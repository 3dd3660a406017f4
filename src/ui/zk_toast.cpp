/*
 * Shows a short note floating near the bottom centre of its parent window, one per window. of
 * finds or creates that child, and showText sets the text, sizes and places it, slides it up 12
 * pixels over 150 ms, and starts a single-shot timer that hides it. An event filter on the window
 * re-places a visible note when the window is resized. The toast ignores the mouse so it does not
 * block the page under it.
 */
#include "ui/zk_toast.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

#include "ui/zk.h"
#include "ui/zk_label.h"

namespace {
constexpr int bottomGap = 24;
constexpr int maxWidth = 520;
} // namespace

ZkToast::ZkToast(QWidget* window)
    : QWidget(window), _label(ZkLabel::make(QString(), 13, Zk::surface(), 500)), _timer(new QTimer(this)),
      _slide(new QPropertyAnimation(this, "pos", this))
{
    setObjectName(QStringLiteral("toast"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 11, 16, 11);
    _label->setObjectName(QStringLiteral("toastText"));
    _label->setWordWrap(true);
    row->addWidget(_label);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 60));
    setGraphicsEffect(shadow);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, [this] { hide(); });
    _slide->setDuration(150);
    _slide->setEasingCurve(QEasingCurve::OutCubic);
    window->installEventFilter(this);
    hide();
}

ZkToast* ZkToast::of(QWidget* window)
{
    // The lookup is by the object name "toast" among direct children, so repeated calls reuse the
    // same toast.
    if (auto* existing = window->findChild<ZkToast*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly))
        return existing;
    return new ZkToast(window);
}

void ZkToast::show(QWidget* window, const QString& text, std::chrono::milliseconds duration)
{
    // A null window is ignored.
    if (window)
        of(window)->showText(text, duration);
}

QString ZkToast::text() const
{
    return _label->text();
}

void ZkToast::showText(const QString& text, std::chrono::milliseconds duration)
{
    _label->setText(text);
    // The toast is placed 12 below its resting spot, and the slide below moves it up those 12.
    _place(true);
    QWidget::show();
    raise();
    const QPoint end = pos() - QPoint(0, 12);
    _slide->stop();
    _slide->setStartValue(pos());
    _slide->setEndValue(end);
    _slide->start();
    // Restarting the timer gives a new note its full duration and drops the pending hide of the
    // one it replaces.
    _timer->start(duration);
    emit shown(text);
}

void ZkToast::_place(bool hidden)
{
    QWidget* window = parentWidget();
    // The width available to the label is the window width less 48, capped at 520, minus 32 for
    // the row's margins. Example: a 400-wide window gives 320, and the label is never narrower
    // than 40.
    const int room = qMin(maxWidth, window->width() - 48) - 32;
    const int wanted = QFontMetrics(_label->font()).horizontalAdvance(_label->text()) + 2;
    _label->setFixedWidth(qMax(40, qMin(room, wanted)));
    adjustSize();
    const int x = (window->width() - this->width()) / 2;
    // With hidden true, the y position is 12 lower so that the slide-in can end at the resting
    // spot.
    const int y = window->height() - height() - bottomGap + (hidden ? 12 : 0);
    move(x, y);
}

bool ZkToast::eventFilter(QObject* watched, QEvent* event)
{
    // On a resize while visible, any running slide is stopped and the toast jumps to its resting
    // spot in the new size.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        _slide->stop();
        _place(false);
    }
    return QWidget::eventFilter(watched, event);
}

void ZkToast::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Zk::text());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}
