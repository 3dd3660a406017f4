#pragma once

#include <QString>

class QWidget;

// The ways from one setup screen to the next, in one place, so that no
// screen needs to know how another is built.
class ScreenRoutes
{
public:
    ScreenRoutes() = delete;

    // `from` gives way to the next screen (Back would not return to it).
    static void toTallyCheck(QWidget* from, const QString& phone);
    static void toCompanySetup(QWidget* from);
    static void toHome(QWidget* from, const QString& bridgeId, const QString& pcName, bool firstRun);
    // Every page of the main window replaced by the sign-in screen.
    static void toSignIn();
};
