/*
 * Builds a page's frame inside `page` and hands back the two layouts the caller fills. A dark top
 * bar of fixed height holds one row. Below it, a frameless scroll area that only scrolls
 * vertically holds a padded body. The body centres a content column capped at maxWidth, and the
 * scroll area takes all remaining height.
 */
#include "ui/zk_page.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/zk.h"

ZkPage::Parts ZkPage::build(QWidget* page, int barHeight, int maxWidth)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setAutoFillBackground(true);
    QPalette dark = bar->palette();
    dark.setColor(QPalette::Window, Zk::darkGreen());
    bar->setPalette(dark);
    bar->setFixedHeight(barHeight);
    auto* barRow = new QHBoxLayout(bar);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("scrollBody"));
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(24, 24, 24, 24);
    auto* content = new QWidget;
    content->setMaximumWidth(maxWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Equal stretches of 1 on each side of the content, which has weight 100, keep the column
    // centred. Once the column reaches maxWidth, the spare width goes to the two stretches.
    bodyRow->addStretch(1);
    bodyRow->addWidget(content, 100);
    bodyRow->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    return {barRow, column};
}
