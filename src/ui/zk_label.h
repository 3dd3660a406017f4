#pragma once

#include <QColor>
#include <QString>

class QLabel;

// Labels in the theme's type: the one place that sets a label's font and
// colour, and the line spacing the screens' longer texts want.
class ZkLabel
{
public:
    ZkLabel() = delete;

    static QLabel* make(const QString& text, double size, const QColor& color, int weight = 400);
    static void setColor(QLabel* label, const QColor& color);
    // Shows the text with this line height (1.45 = 145 %); plainText() gives
    // the text back as set.
    static void setSpacedText(QLabel* label, const QString& text, double lineHeight);
    static QString plainText(const QLabel* label);
};
