/*
 * Wraps Qt's Fusion style and changes a single hint: tooltips wake after 400 ms. Every other hint
 * goes to Fusion unchanged.
 */
#include "ui/zk_style.h"

#include <QStyleFactory>

ZkStyle::ZkStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int ZkStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                       QStyleHintReturn* returnData) const
{
    if (hint == SH_ToolTip_WakeUpDelay)
        return 400;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
