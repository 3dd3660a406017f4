/*
 * Shows an error as a rounded pale red box. paintEvent draws the background and border, and child
 * labels hold the icon and the wrapped, selectable message. setMessage writes that label through
 * ZkLabel with 1.4 line spacing, and message reads it back as plain text.
 */
#include "ui/zk_error.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "ui/zk.h"
#include "ui/zk_icon.h"
#include "ui/zk_label.h"

ZkError::ZkError(const QString& message, QWidget* parent) : QFrame(parent), _text(new QLabel)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(ZkIcon::pixmap(ZkIcon::Kind::Error, 16, Zk::red()));
    // The icon label is 18 high and top-aligned, so the icon lines up with the first line of a
    // message that wraps.
    icon->setFixedSize(16, 18);
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);
    _text->setObjectName(QStringLiteral("errorMessage"));
    _text->setWordWrap(true);
    _text->setFont(Zk::font(12.5));
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ZkLabel::setColor(_text, Zk::red());
    row->addWidget(_text, 1);
    setMessage(message);
}

void ZkError::setMessage(const QString& message)
{
    ZkLabel::setSpacedText(_text, message, 1.4);
}

QString ZkError::message() const
{
    return ZkLabel::plainText(_text);
}

void ZkError::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Zk::red().lighter(160), 1));
    painter.setBrush(Zk::redPale());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
