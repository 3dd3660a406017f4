#pragma once

#include <QCoroTask>
#include <QStringList>
#include <QTextStream>

// One sub-command of bridge-cli. run() returns the process exit code.
class CliCommand
{
public:
    virtual ~CliCommand() = default;
    virtual QString name() const = 0;
    virtual QString usage() const = 0;
    virtual QCoro::Task<int> run(QStringList arguments) = 0;

protected:
    static QTextStream& out();
    static QTextStream& err();
    // The value after "--flag" in the arguments, if any.
    static std::optional<QString> option(const QStringList& arguments, const QString& flag);
    // TallyPrime's address: ZENTRIK_TALLY_URL, else the bridge's own default.
    static QString tallyEndpoint();
};
