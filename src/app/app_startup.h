#pragma once

#include <QCoroTask>
#include <QString>

#include "ui/page_host.h"

// The program's start, in its order: the log file, the session hooks, the
// stored session and the first screen, the add-on deployment beside it.
class AppStartup
{
public:
    enum class Screen { signIn, companySetup, home };

    struct FirstScreen
    {
        Screen screen = Screen::signIn;
        QString bridgeId;
        QString pcName;
    };

    AppStartup() = delete;

    // Restores the stored session and says where it leads: no token to the
    // sign-in screen, a token alone to the company setup, a token and a PC
    // name home. A failure on the way leads to the sign-in screen.
    static QCoro::Task<FirstScreen> chooseFirstScreen();
    static PageHost::Factory factoryOf(const FirstScreen& first);

    // The whole start: opens the log, builds and shows the window.
    static QCoro::Task<void> run();
    // Catches Qt's critical messages before the log file takes them over.
    static void installEarlyMessageHandler();
};
