#include "platform/system_proxy.h"

#include "platform/win32/user_proxy.h"

QString SystemProxy::forUrl(const QUrl& url)
{
    const std::wstring proxy = win32::userProxyFor(url.toString(QUrl::FullyEncoded).toStdWString());
    if (proxy.empty())
        return {};
    QString text = QString::fromStdWString(proxy);
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    return text;
}
