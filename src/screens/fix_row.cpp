/*
 * Lays out one fix as a row, with a bold title over a wrapped description on the left and the
 * given control centred on the right. It paints a one-pixel divider at its top edge unless it was
 * built as the first row.
 */
#include "screens/fix_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/zk.h"
#include "ui/zk_label.h"

FixRow::FixRow(const QString& title, const QString& description, QWidget* control, bool first,
               QWidget* parent)
    : QWidget(parent), _first(first)
{
    auto* row = new QHBoxLayout(this);
    // The first row starts 8 px down and later rows 16 px, which leaves room under the divider
    // painted at y 0.
    row->setContentsMargins(0, first ? 8 : 16, 0, 8);
    row->setSpacing(16);
    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    words->addWidget(ZkLabel::make(title, 13.5, Zk::text(), Zk::semibold));
    auto* text = ZkLabel::make(description, 12.5, Zk::slate());
    text->setWordWrap(true);
    text->setMaximumWidth(440);
    words->addWidget(text);
    row->addLayout(words, 1);
    row->addWidget(control, 0, Qt::AlignVCenter);
}

void FixRow::paintEvent(QPaintEvent*)
{
    // The first row draws nothing, so the list has no line above its top entry.
    if (_first)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), Zk::line());
}
