/*
 * Shows the brand mark beside its name. Child labels hold the words, pushed right by a margin of
 * the icon size plus 10. paintEvent draws the cached image into the freed square at x 0, centred
 * vertically and clipped to rounded corners.
 */
#include "ui/zk_brand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/zk.h"
#include "ui/zk_brand_mark.h"
#include "ui/zk_label.h"

ZkBrand::ZkBrand(int size, const QString& subtitle, QWidget* parent)
    : QWidget(parent), _size(size), _icon(ZkBrandMark::image())
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(size + 10, 0, 0, 0);
    row->setSpacing(0);
    auto* words = new QVBoxLayout;
    words->setSpacing(1);
    auto* name = ZkLabel::make(QStringLiteral("Zentrik Bridge"), 14, Zk::panelText(), Zk::bold);
    name->setObjectName(QStringLiteral("brandName"));
    words->addWidget(name);
    if (!subtitle.isEmpty()) {
        auto* under = ZkLabel::make(subtitle, 11.5, Zk::panelMuted());
        under->setObjectName(QStringLiteral("brandSubtitle"));
        words->addWidget(under);
    }
    row->addLayout(words);
    setMinimumHeight(size);
}

void ZkBrand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With the default size 28 in a 40-high widget, the square spans y 6 to 34.
    const QRectF box(0, (height() - _size) / 2.0, _size, _size);
    QPainterPath clip;
    clip.addRoundedRect(box, _size * 0.26, _size * 0.26);
    painter.setClipPath(clip);
    painter.drawImage(box, _icon);
}
