#pragma once

#include <QProxyStyle>

// The platform's own style with the theme's timings: tooltips after 400 ms.
class ZkStyle : public QProxyStyle
{
    Q_OBJECT

public:
    ZkStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
