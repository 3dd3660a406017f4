#include "sign_in_command.h"

#include <cstdio>

#include <QTextStream>

#include "core/base/api_exception.h"
#include "core/base/bridge_error.h"
#include "core/cloud/sign_in_answer.h"
#include "services/cloud/api_service.h"
#include "services/cloud/sign_in_store.h"
#include "services/shell/machine_identity.h"
#include "services/shell/preferences.h"

namespace {
using Json = ApiService::Json;

QString readLine(const QString& prompt)
{
    static QTextStream in(stdin);
    QTextStream err(stderr);
    err << prompt;
    err.flush();
    return in.readLine().trimmed();
}

// The account to sign in to when the number belongs to several: the one
// named on the command line, else the one the user picks from the list.
std::optional<QString> chooseAccount(const QList<SignInAnswer::Membership>& choices,
                                     const std::optional<QString>& wanted, QTextStream& out)
{
    if (wanted)
        return *wanted;
    if (choices.isEmpty())
        throw BridgeError(QStringLiteral("The service asked to choose a business but offered none."));
    out << "This number belongs to several businesses. This PC will send the books of the one you pick:\n";
    for (qsizetype i = 0; i < choices.size(); ++i)
        out << "  " << (i + 1) << ") " << choices[i].label << " (" << choices[i].accountId << ")\n";
    out.flush();
    bool ok = false;
    const int picked = readLine(QStringLiteral("Business number: ")).toInt(&ok);
    if (!ok || picked < 1 || picked > choices.size())
        return std::nullopt;
    return choices[picked - 1].accountId;
}
} // namespace

QCoro::Task<int> SignInCommand::run(QStringList arguments)
{
    const std::optional<QString> phone = option(arguments, QStringLiteral("--phone"));
    if (!phone || phone->trimmed().isEmpty()) {
        err() << "usage: bridge-cli " << usage() << '\n';
        err().flush();
        co_return 2;
    }
    // A wrong service address is reported before anything else.
    ApiService::baseUrl();
    try {
        Preferences& preferences = Preferences::instance();
        co_await ApiService::otpRequest(phone->trimmed());
        QString code = option(arguments, QStringLiteral("--code")).value_or(QString()).trimmed();
        if (code.isEmpty())
            code = readLine(QStringLiteral("Code sent by SMS: "));

        const std::optional<QString> storedBridge = preferences.get(QStringLiteral("bridge_id"));
        const std::optional<QString> storedAccount = preferences.get(QStringLiteral("account_id"));
        const std::optional<QString> pcName = preferences.get(QStringLiteral("pc_name"));
        const QString machineGuid = co_await MachineIdentity::machineGuid();

        const Json verified = co_await ApiService::otpVerifyBridge(phone->trimmed(), code, storedAccount,
                                                                   storedBridge, machineGuid, pcName);
        SignInAnswer answer = SignInAnswer::read(verified);
        if (answer.needsSelection) {
            const std::optional<QString> account =
                chooseAccount(answer.memberships, option(arguments, QStringLiteral("--account")), out());
            if (!account) {
                err() << "No business chosen; not signed in.\n";
                err().flush();
                co_return 1;
            }
            const Json selected = co_await ApiService::otpSelectBridge(answer.selectToken, *account,
                                                                       storedBridge, machineGuid, pcName);
            answer = SignInAnswer::read(selected);
        }
        const QString accountId = answer.accountId;
        const QString bridgeId = co_await SignInStore::keep(answer);

        out() << "Signed in: account " << (accountId.isEmpty() ? QStringLiteral("-") : accountId)
              << ", bridge " << bridgeId << '\n';
        out().flush();
        co_return 0;
    } catch (const ApiException& error) {
        err() << "Sign-in failed: " << error.message() << '\n';
    } catch (const BridgeError& error) {
        err() << "Sign-in failed: " << error.toString() << '\n';
    }
    err().flush();
    co_return 1;
}
