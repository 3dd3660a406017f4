#pragma once

#include "cli_command.h"

// Lists the companies the signed-in account syncs, from every bridge.
class CompaniesCommand : public CliCommand
{
public:
    QString name() const override { return QStringLiteral("companies"); }
    QString usage() const override { return QStringLiteral("companies"); }
    QCoro::Task<int> run(QStringList arguments) override;
};
