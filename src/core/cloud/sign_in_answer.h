#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// What the sign-in screen and bridge-cli read out of a verify or select
// answer: whether a business must be chosen first, and the session it
// grants.
struct SignInAnswer
{
    using Json = nlohmann::ordered_json;

    struct Membership
    {
        QString accountId;
        QString label;
    };

    bool needsSelection = false;
    // In the order received; entries that are not objects are left out.
    QList<Membership> memberships;
    QString selectToken;
    // Only a non-empty text is a token: a number or an object written out
    // as text would be stored as a session that can never work.
    QString token;
    // The user's account id, else their bridge id, else empty.
    QString accountId;
    QString email;
    // Empty when the answer names none.
    QString bridgeId;

    static SignInAnswer read(const Json& answer);
};
