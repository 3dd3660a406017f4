#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
QString entryPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("autostart/zentrik-bridge.desktop"));
}

// A desktop entry's Exec value: the path quoted, with the characters the
// desktop-entry format reserves inside quotes escaped.
QString quotedExec(QString path)
{
    path.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    for (const char c : {'"', '`', '$'})
        path.replace(QLatin1Char(c), QStringLiteral("\\") + QLatin1Char(c));
    return QLatin1Char('"') + path + QLatin1Char('"');
}
} // namespace

bool Autostart::isOn()
{
    return QFile::exists(entryPath());
}

bool Autostart::set(bool on, const QString& programPath)
{
    const QString path = entryPath();
    if (!on)
        return !QFile::exists(path) || QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Zentrik Bridge\n"
                                         "Comment=Keeps your TallyPrime books on your phone\nExec=%1\n"
                                         "Terminal=false\nX-GNOME-Autostart-enabled=true\n")
                              .arg(quotedExec(programPath));
    file.write(entry.toUtf8());
    return file.commit();
}
