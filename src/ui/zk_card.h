#pragma once

#include <QColor>
#include <QFrame>

class QVBoxLayout;

// A white box with corners of 10 and a 1-pixel border; what it holds is
// clipped to the rounded corners (rows that paint their own background
// included).
class ZkCard : public QFrame
{
    Q_OBJECT

public:
    explicit ZkCard(int padding = 16, QWidget* parent = nullptr);

    QVBoxLayout* body() const { return _body; }
    void setBorderColor(const QColor& color);
    void setFill(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Rim;

    QVBoxLayout* _body = nullptr;
    Rim* _rim = nullptr;
    QColor _border;
    QColor _fill;
};
