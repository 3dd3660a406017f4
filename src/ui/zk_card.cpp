/*
 * Draws a rounded box whose children look clipped to its corners. The card paints its fill beneath
 * the children. The Rim child is kept the card's size and raised above the other children; it
 * paints the four corner areas in the parent's background colour and then the border, hiding the
 * children's square corners.
 */
#include "ui/zk_card.h"

#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/zk.h"

namespace {
constexpr double radius = 10;
}

// Drawn over the card's children: the corners outside the rounded box in
// the colour behind the card, then the border. Children's own backgrounds
// thus end at the rounded edge without a jagged mask.
class ZkCard::Rim : public QWidget
{
public:
    explicit Rim(ZkCard* card) : QWidget(card), _card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath inside;
        inside.addRoundedRect(box, radius, radius);
        const QWidget* behind = _card->parentWidget();
        // The corners take the parent's background-role colour; a card without a parent falls back
        // to the page background.
        const QColor back = behind ? behind->palette().color(behind->backgroundRole()) : Zk::pageBackground();
        painter.fillPath(outside.subtracted(inside), back);
        painter.setPen(QPen(_card->_border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(inside);
    }

private:
    ZkCard* _card;
};

ZkCard::ZkCard(int padding, QWidget* parent) : QFrame(parent), _border(Zk::line()), _fill(Zk::surface())
{
    _body = new QVBoxLayout(this);
    _rim = new Rim(this);
    _body->setContentsMargins(padding, padding, padding, padding);
    // Children sit 8 apart only when the card is padded; a padding of 0 packs them edge to edge.
    _body->setSpacing(padding > 0 ? 8 : 0);
}

void ZkCard::setBorderColor(const QColor& color)
{
    _border = color;
    update();
    _rim->update();
}

void ZkCard::setFill(const QColor& color)
{
    _fill = color;
    update();
}

void ZkCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void ZkCard::resizeEvent(QResizeEvent* event)
{
    // The rim must cover the whole card and stay on top after every resize.
    _rim->setGeometry(rect());
    _rim->raise();
    QFrame::resizeEvent(event);
}

bool ZkCard::event(QEvent* event)
{
    // A child added later would otherwise paint over the rim.
    if (_rim && (event->type() == QEvent::ChildAdded || event->type() == QEvent::LayoutRequest))
        _rim->raise();
    return QFrame::event(event);
}
