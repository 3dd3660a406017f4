#pragma once

#include "cli_command.h"

// Lists every company TallyPrime knows: name, then whether it is open.
class DiscoverCommand : public CliCommand
{
public:
    QString name() const override { return QStringLiteral("discover"); }
    QString usage() const override { return QStringLiteral("discover [--tally URL]"); }
    QCoro::Task<int> run(QStringList arguments) override;
};
