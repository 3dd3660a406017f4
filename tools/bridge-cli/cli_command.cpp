#include "cli_command.h"

#include <cstdio>

#include "services/shell/app_settings.h"
#include "services/tally/tally_service.h"

QTextStream& CliCommand::out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& CliCommand::err()
{
    static QTextStream stream(stderr);
    return stream;
}

std::optional<QString> CliCommand::option(const QStringList& arguments, const QString& flag)
{
    const qsizetype at = arguments.indexOf(flag);
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(at + 1);
}

QString CliCommand::tallyEndpoint()
{
    return AppSettings::instance().tallyUrl();
}
