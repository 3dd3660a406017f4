#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

// The brand icon, a 10-pixel gap and "Zentrik Bridge" in light bold text,
// with an optional muted subtitle under it; for dark panels.
class ZkBrand : public QWidget
{
    Q_OBJECT

public:
    explicit ZkBrand(int size = 28, const QString& subtitle = {}, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _size;
    QImage _icon;
};
