#pragma once

#include "cli_command.h"

// Syncs one company the way the bridge decides it: a full bulk sync when the
// cloud holds no ledgers checkpoint for it, otherwise the incremental round.
class SyncCommand : public CliCommand
{
public:
    QString name() const override { return QStringLiteral("sync"); }
    QString usage() const override { return QStringLiteral("sync COMPANY [--full] [--tally URL]"); }
    QCoro::Task<int> run(QStringList arguments) override;
};
