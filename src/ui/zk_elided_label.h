#pragma once

#include <QColor>
#include <QWidget>

// One line of text cut with an ellipsis to the room it is given.
class ZkElidedLabel : public QWidget
{
    Q_OBJECT

public:
    ZkElidedLabel(const QString& text, double size, const QColor& color, int weight = 400,
                  QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return _text; }
    void setColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    QColor _color;
};
