#pragma once

#include <QAbstractButton>

#include "ui/zk_icon.h"

// A full-width row to press: an icon, a label and a chevron, tinted under
// the pointer; for lists of choices.
class ZkRowButton : public QAbstractButton
{
    Q_OBJECT

public:
    ZkRowButton(ZkIcon::Kind icon, const QString& label, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ZkIcon::Kind _icon;
    bool _hover = false;
};
