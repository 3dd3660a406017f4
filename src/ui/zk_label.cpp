/*
 * Builds labels in the theme's font and colour, and lets a label show spaced rich text while
 * keeping the text it was given. setSpacedText wraps the text in an HTML block and stores the
 * original in a "plainText" property, which plainText reads back before falling back to the
 * label's text.
 */
#include "ui/zk_label.h"

#include <QLabel>
#include <QVariant>

#include "ui/zk.h"

QLabel* ZkLabel::make(const QString& text, double size, const QColor& color, int weight)
{
    auto* label = new QLabel(text);
    label->setFont(Zk::font(size, weight));
    label->setTextFormat(Qt::PlainText);
    setColor(label, color);
    return label;
}

void ZkLabel::setColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    // Both the WindowText and Text roles are set, so the label takes the colour under either role.
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

void ZkLabel::setSpacedText(QLabel* label, const QString& text, double lineHeight)
{
    label->setTextFormat(Qt::RichText);
    // Example: lineHeight 1.45 gives "line-height:145%". The text is HTML-escaped first and then
    // has its newlines turned into <br>, so markup in the text shows as typed.
    label->setText(QStringLiteral("<div style=\"line-height:%1%;\">%2</div>")
                       .arg(qRound(lineHeight * 100))
                       .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    label->setProperty("plainText", text);
}

QString ZkLabel::plainText(const QLabel* label)
{
    const QVariant plain = label->property("plainText");
    return plain.isValid() ? plain.toString() : label->text();
}
