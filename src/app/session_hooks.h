#pragma once

#include <QString>

// What happens on screen when the cloud ends the session: every page gives
// way to the sign-in screen and a note says why. The token itself is
// cleared by the caller before it calls the hook.
class SessionHooks
{
public:
    SessionHooks() = delete;

    static constexpr const char* supersededText = "Signed out — this account signed in on another PC.";
    static constexpr const char* expiredText = "Session expired — please sign in again.";

    static void install();
    // Does nothing before the window exists (false then). An empty message
    // leaves the toast to the caller.
    static bool endSession(const QString& message = QString());
};
