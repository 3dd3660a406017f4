#pragma once

#include <QCoroTask>
#include <QString>

#include "core/cloud/sign_in_answer.h"

// Keeps a granted sign-in: the token (protected), then "account_id",
// "email" and "bridge_id" in that order, and the bridge id for the calls
// that follow. Nothing is kept when the answer holds no token.
class SignInStore
{
public:
    SignInStore() = delete;

    // Returns the bridge id. Throws BridgeError "No token returned." when
    // the answer grants no session.
    static QCoro::Task<QString> keep(SignInAnswer answer);
};
