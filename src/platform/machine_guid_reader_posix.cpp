#include "platform/machine_guid_reader.h"

#include <QFile>

QCoro::Task<std::optional<QString>> MachineGuidReader::read()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString id = QString::fromLatin1(file.readAll()).trimmed();
        if (!id.isEmpty())
            co_return id;
    }
    co_return std::nullopt;
}
