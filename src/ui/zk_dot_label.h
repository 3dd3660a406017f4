#pragma once

#include <QColor>
#include <QWidget>

// A 7-pixel round dot, a 6-pixel gap and one line of text, cut with an
// ellipsis when it does not fit.
class ZkDotLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ZkDotLabel(QWidget* parent = nullptr);

    void set(const QString& text, const QColor& dot, const QColor& textColor, double fontSize = 12);
    QString text() const { return _text; }
    QColor dotColor() const { return _dot; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    QColor _dot;
    QColor _textColor;
};
