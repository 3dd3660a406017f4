#include "platform/autostart.h"

#include <QDir>

#include "platform/win32/autostart.h"

namespace {
const std::wstring entryName = L"Zentrik Bridge";
}

bool Autostart::isOn()
{
    return win32::readRunAtLogin(entryName).has_value();
}

bool Autostart::set(bool on, const QString& programPath)
{
    if (!on)
        return win32::setRunAtLogin(entryName, std::nullopt);
    const QString command = QLatin1Char('"') + QDir::toNativeSeparators(programPath) + QLatin1Char('"');
    return win32::setRunAtLogin(entryName, command.toStdWString());
}
