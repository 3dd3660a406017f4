#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;

// The one light theme every screen shares: the colours by role, the type
// scale and the style sheet built from them. A colour changes here, never in
// a screen.
class Zk
{
public:
    Zk() = delete;

    static QColor accent() { return QColor(0x05, 0x96, 0x69); }
    static QColor accentHover() { return QColor(0x04, 0x78, 0x57); }
    static QColor accentPressed() { return QColor(0x06, 0x5F, 0x46); }
    static QColor accentPale() { return QColor(0xD1, 0xFA, 0xE5); }
    static QColor darkGreen() { return QColor(0x0B, 0x2E, 0x22); }
    // Done steps on the dark panel: a disc a shade above the panel, a
    // bright green check on it.
    static QColor doneDisc() { return QColor(0x14, 0x4D, 0x3A); }
    static QColor doneCheck() { return QColor(0x34, 0xD3, 0x99); }
    static QColor panelText() { return QColor(0xE7, 0xF5, 0xEE); }
    static QColor panelMuted() { return QColor(0x8F, 0xB8, 0xA6); }
    static QColor pageBackground() { return QColor(0xF4, 0xF7, 0xF5); }
    static QColor surface() { return QColor(0xFF, 0xFF, 0xFF); }
    static QColor text() { return QColor(0x1E, 0x29, 0x3B); }
    static QColor slate() { return QColor(0x47, 0x55, 0x69); }
    static QColor muted() { return QColor(0x94, 0xA3, 0xB8); }
    static QColor line() { return QColor(0xE2, 0xE8, 0xF0); }
    static QColor amber() { return QColor(0xD9, 0x77, 0x06); }
    static QColor amberPale() { return QColor(0xFE, 0xF3, 0xC7); }
    static QColor amberDark() { return QColor(0x92, 0x40, 0x0E); }
    static QColor red() { return QColor(0xDC, 0x26, 0x26); }
    static QColor redPale() { return QColor(0xFE, 0xE2, 0xE2); }
    static QColor redDark() { return QColor(0x99, 0x1B, 0x1B); }
    static QColor logBackground() { return QColor(0x0F, 0x1A, 0x16); }
    static QColor logText() { return QColor(0xCF, 0xE3, 0xD9); }
    static QColor logAmber() { return QColor(0xF5, 0x9E, 0x0B); }
    // The pale grey-green of the "All companies" row and of selected rows.
    static QColor rowTint() { return QColor(0xEE, 0xF4, 0xF1); }

    static constexpr int semibold = 600;
    static constexpr int bold = 700;

    // The family the screens are set in: Inter when it could be loaded,
    // else the system's own UI font.
    static QString family();
    static QString monoFamily();
    // A font of this many logical pixels (fractions round to the nearest
    // pixel, as pixel sizes are whole) and weight (400 regular).
    static QFont font(double pixels, int weight = 400);
    static QFont monoFont(double pixels);

    // Loads the bundled fonts from these folders (the first that holds
    // them wins) and makes the theme the application's: palette, style,
    // style sheet, default font.
    static void apply(QApplication& app, const QStringList& fontFolders);
    static QString styleSheet();
    // "#RRGGBB" or "rgba(...)" for the style sheet.
    static QString css(const QColor& color);

private:
    static inline QString _family;
};
