/*
 * Holds the program's look: a font family, a palette, a style and a style sheet, all set on the
 * application by apply(). apply() goes through the font folders in the given order and takes the
 * family of the first Inter font that loads; font() and every style sheet built afterwards then
 * use that family. Until then, or when no folder has such a font, family() falls back to the
 * application's font. The style sheet names colours as @role, and styleSheet() replaces each one
 * with the colour of that role.
 */
#include "ui/zk.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPalette>

#include "ui/zk_style.h"

QString Zk::family()
{
    return _family.isEmpty() ? QApplication::font().family() : _family;
}

QString Zk::monoFamily()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Consolas");
#else
    return QStringLiteral("DejaVu Sans Mono");
#endif
}

QFont Zk::font(double pixels, int weight)
{
    QFont font(family());
    // Pixel sizes are rounded and never fall below 1: 11.5 gives 12 and 0.3 gives 1.
    font.setPixelSize(qMax(1, qRound(pixels)));
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont Zk::monoFont(double pixels)
{
    QFont font(monoFamily());
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(qMax(1, qRound(pixels)));
    return font;
}

QString Zk::css(const QColor& color)
{
    // An opaque colour becomes #rrggbb; a translucent one becomes rgba() with its alpha as the 0
    // to 255 number QColor holds.
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

void Zk::apply(QApplication& app, const QStringList& fontFolders)
{
    for (const QString& folder : fontFolders) {
        const QStringList files =
            QDir(folder).entryList({QStringLiteral("Inter-*.otf"), QStringLiteral("Inter-*.ttf")});
        QString loaded;
        // Every matching file in the folder is added, so all weights get registered, but only the
        // first file that loads names the family.
        for (const QString& file : files) {
            const int id = QFontDatabase::addApplicationFont(QDir(folder).filePath(file));
            if (id >= 0 && loaded.isEmpty())
                loaded = QFontDatabase::applicationFontFamilies(id).value(0);
        }
        // The first folder that gives a family wins; later folders are not read.
        if (!loaded.isEmpty()) {
            _family = loaded;
            break;
        }
    }

    // The application takes ownership of the new style.
    app.setStyle(new ZkStyle);
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, pageBackground());
    palette.setColor(QPalette::Base, surface());
    palette.setColor(QPalette::AlternateBase, rowTint());
    palette.setColor(QPalette::Button, surface());
    palette.setColor(QPalette::WindowText, text());
    palette.setColor(QPalette::Text, text());
    palette.setColor(QPalette::ButtonText, text());
    palette.setColor(QPalette::PlaceholderText, muted());
    palette.setColor(QPalette::Highlight, accent());
    palette.setColor(QPalette::HighlightedText, surface());
    // Tooltips are inverted, with the text colour as the background and the surface colour as the
    // text, matching the sheet's QToolTip rule.
    palette.setColor(QPalette::ToolTipBase, text());
    palette.setColor(QPalette::ToolTipText, surface());
    palette.setColor(QPalette::Link, accent());
    palette.setColor(QPalette::Disabled, QPalette::Text, muted());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, muted());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, muted());
    app.setPalette(palette);
    app.setFont(font(13));
    app.setStyleSheet(styleSheet());
}

QString Zk::styleSheet()
{
    // Only what a palette cannot say: outlines, radii and focus rings.
    QString sheet = QStringLiteral(R"(
QLineEdit {
    background: @surface;
    color: @text;
    border: 1px solid @line;
    border-radius: 6px;
    padding: 6px 10px;
    selection-background-color: @accentPale;
    selection-color: @text;
}
QLineEdit:focus { border: 1px solid @accent; padding: 6px 10px; }
QLineEdit:disabled { color: @muted; background: @page; }
QComboBox {
    background: @surface;
    color: @text;
    border: 1px solid @line;
    border-radius: 6px;
    padding: 6px 10px;
}
QComboBox:focus { border: 1px solid @accent; }
QComboBox QAbstractItemView {
    background: @surface;
    border: 1px solid @line;
    selection-background-color: @rowTint;
    selection-color: @text;
}
QToolTip {
    background: @text;
    color: @surface;
    border: none;
    padding: 4px 8px;
}
QScrollArea, QScrollArea > QWidget > QWidget#scrollBody { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: @line; border-radius: 3px; min-height: 24px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
QMenu { background: @surface; border: 1px solid @line; padding: 4px; }
QMenu::item { padding: 6px 16px; border-radius: 4px; color: @text; }
QMenu::item:selected { background: @rowTint; }
QMenu::item:disabled { color: @muted; }
QMenu::separator { height: 1px; background: @line; margin: 4px 8px; }
QDialog { background: @surface; border: 1px solid @line; }
)");
    // @accentPale must be replaced before @accent. In the other order, its "@accent" prefix would
    // be replaced first and leave "Pale" after the colour.
    const std::pair<const char*, QColor> roles[] = {
        {"@accentPale", accentPale()},
        {"@accent", accent()},
        {"@surface", surface()},
        {"@text", text()},
        {"@line", line()},
        {"@muted", muted()},
        {"@page", pageBackground()},
        {"@rowTint", rowTint()},
    };
    for (const auto& [name, color] : roles)
        sheet.replace(QLatin1String(name), css(color));
    return sheet;
}
