#include "app/session_hooks.h"

#include <chrono>

#include "screens/screen_routes.h"
#include "services/cloud/api_service.h"
#include "ui/page_host.h"
#include "ui/zk_toast.h"

void SessionHooks::install()
{
    ApiService::onSessionSuperseded = [] { endSession(QString::fromUtf8(supersededText)); };
    ApiService::onSessionExpired = [] { endSession(QString::fromUtf8(expiredText)); };
}

void SessionHooks::endSession(const QString& message)
{
    PageHost* host = PageHost::root();
    if (!host)
        return;
    ScreenRoutes::toSignIn();
    ZkToast::show(host->window(), message, std::chrono::seconds(4));
}
