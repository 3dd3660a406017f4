#pragma once

#include <QString>

// Whether the program starts when the user signs in to this PC: Windows'
// per-user Run key, elsewhere an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart).
class Autostart
{
public:
    Autostart() = delete;

    static bool isOn();
    // Turns it on with this program's path, or off; false when the setting
    // could not be written.
    static bool set(bool on, const QString& programPath);
};
