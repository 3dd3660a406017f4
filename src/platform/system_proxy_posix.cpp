#include "platform/system_proxy.h"

QString SystemProxy::forUrl(const QUrl& url)
{
    return fromEnvironment(url, [](const char* name) { return qEnvironmentVariable(name); });
}
