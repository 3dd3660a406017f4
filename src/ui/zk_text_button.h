#pragma once

#include <optional>

#include <QAbstractButton>
#include <QColor>

#include "ui/zk_icon.h"

// A text button: accent text, at least 30 high, corners of 6, a pale tint
// under the pointer; grey when disabled.
class ZkTextButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ZkTextButton(const QString& label, QWidget* parent = nullptr);

    void setIcon(std::optional<ZkIcon::Kind> icon);
    void setColor(const QColor& color);
    // Smaller, muted text for footers and side notes.
    void setQuiet(bool quiet);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::optional<ZkIcon::Kind> _icon;
    QColor _color;
    bool _hover = false;
};
