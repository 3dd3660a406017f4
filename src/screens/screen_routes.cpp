/*
 * Maps each setup step to the page that follows by handing the page host a factory, so the host
 * builds the next screen; a route does nothing when no host is found.
 */
#include "screens/screen_routes.h"

#include "screens/company_setup_screen.h"
#include "screens/home_screen.h"
#include "screens/login_screen.h"
#include "screens/tally_check_screen.h"
#include "ui/page_host.h"

namespace {
// Uses the host that contains the widget, falling back to the root host when there is none.
PageHost* hostOf(QWidget* from)
{
    PageHost* host = PageHost::of(from);
    return host ? host : PageHost::root();
}
} // namespace

void ScreenRoutes::toTallyCheck(QWidget* from, const QString& phone)
{
    if (PageHost* host = hostOf(from))
        host->replaceTop([phone] { return new TallyCheckScreen(phone); });
}

void ScreenRoutes::toCompanySetup(QWidget* from)
{
    if (PageHost* host = hostOf(from))
        host->replaceTop([] { return new CompanySetupScreen; });
}

void ScreenRoutes::toHome(QWidget* from, const QString& bridgeId, const QString& pcName, bool firstRun)
{
    if (PageHost* host = hostOf(from))
        host->replaceTop([=] { return new BridgeHomeScreen(bridgeId, pcName, firstRun); });
}

void ScreenRoutes::toSignIn()
{
    // Sign-in always goes through the root host and clears every page, whatever screen asked for
    // it.
    if (PageHost* host = PageHost::root())
        host->replaceAll([] { return new LoginScreen; });
}
