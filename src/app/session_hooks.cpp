#include "app/session_hooks.h"

#include <chrono>

#include "screens/screen_routes.h"
#include "services/cloud/api_service.h"
#include "ui/desktop_notifier.h"
#include "ui/page_host.h"
#include "ui/zk_toast.h"

void SessionHooks::install()
{
    ApiService::onSessionSuperseded = [] {
        // The window may be hidden in the tray: the note goes to the desktop.
        if (endSession())
            DesktopNotifier::instance().notify(QStringLiteral("Zentrik Bridge signed out"),
                                               QString::fromUtf8(supersededText));
    };
    ApiService::onSessionExpired = [] { endSession(QString::fromUtf8(expiredText)); };
}

bool SessionHooks::endSession(const QString& message)
{
    PageHost* host = PageHost::root();
    if (!host)
        return false;
    ScreenRoutes::toSignIn();
    if (!message.isEmpty())
        ZkToast::show(host->window(), message, std::chrono::seconds(4));
    return true;
}
