#pragma once

#include <optional>

#include <QAbstractButton>
#include <QColor>

#include "ui/zk_icon.h"

class ZkSpinner;

// The screens' button: 34 high, corners of 7. Primary buttons are filled
// with their colour (the accent unless given), others are outlined on
// white. A busy button shows only a spinner and takes no presses; a button
// without an action is disabled.
class ZkButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Style { Primary, Outlined };

    explicit ZkButton(const QString& label, Style style = Style::Primary, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    // Whether the button has an action to run; without one it is disabled.
    void setAvailable(bool available);
    bool isAvailable() const { return _available; }
    void setColor(std::optional<QColor> color);
    void setIcon(std::optional<ZkIcon::Kind> icon);
    void setStyle(Style style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void _refresh();
    QColor _mainColor() const;

    Style _style;
    bool _busy = false;
    bool _available = true;
    bool _hover = false;
    std::optional<QColor> _color;
    std::optional<ZkIcon::Kind> _icon;
    ZkSpinner* _spinner;
};
