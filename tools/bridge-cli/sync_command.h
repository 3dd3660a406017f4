#pragma once

#include "cli_command.h"

// Syncs one company the way the bridge decides it: a full bulk sync when the
// cloud holds no ledgers checkpoint for it, otherwise the incremental round.
// With --stalls it also prints, on standard error, the largest lateness of a
// 10 ms timer during the sync: how long the event loop was kept from other
// work (the benchmark's measure).
class SyncCommand : public CliCommand
{
public:
    QString name() const override { return QStringLiteral("sync"); }
    QString usage() const override
    {
        return QStringLiteral("sync COMPANY [--full] [--stalls] [--tally URL]");
    }
    QCoro::Task<int> run(QStringList arguments) override;
};
