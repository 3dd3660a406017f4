#include "services/cloud/sign_in_store.h"

#include "core/base/bridge_error.h"
#include "services/cloud/api_service.h"
#include "services/shell/machine_identity.h"
#include "services/shell/preferences.h"

QCoro::Task<QString> SignInStore::keep(SignInAnswer answer)
{
    if (answer.token.isEmpty())
        throw BridgeError(QStringLiteral("No token returned."));
    co_await ApiService::setJwtToken(answer.token);
    Preferences& preferences = Preferences::instance();
    if (!answer.accountId.isEmpty())
        preferences.set(QStringLiteral("account_id"), answer.accountId);
    if (!answer.email.isEmpty())
        preferences.set(QStringLiteral("email"), answer.email);
    QString bridgeId = answer.bridgeId;
    if (bridgeId.isEmpty())
        bridgeId = co_await MachineIdentity::resolveBridgeId(answer.accountId);
    preferences.set(QStringLiteral("bridge_id"), bridgeId);
    ApiService::bridgeId = bridgeId;
    co_return bridgeId;
}
