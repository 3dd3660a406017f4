#pragma once

#include "cli_command.h"

// Signs this bridge in with the owner's mobile number and one-time code and
// stores the session the way the sign-in screen does.
class SignInCommand : public CliCommand
{
public:
    QString name() const override { return QStringLiteral("sign-in"); }
    QString usage() const override
    {
        return QStringLiteral("sign-in --phone NUMBER [--code CODE] [--account ID]");
    }
    QCoro::Task<int> run(QStringList arguments) override;
};
