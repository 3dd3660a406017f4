#include "platform/system_proxy.h"

#include <QStringList>

namespace {
QString variable(const std::function<QString(const char*)>& lookup, const char* lower, const char* upper)
{
    const QString value = lookup(lower).trimmed();
    return value.isEmpty() ? lookup(upper).trimmed() : value;
}

bool excluded(const QUrl& url, const QString& noProxy)
{
    const QString host = url.host().toLower();
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    for (QString entry : noProxy.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        if (entry == QLatin1String("*"))
            return true;
        // "[::1]:8080", "host:8080": the port narrows the entry.
        QString name = entry;
        const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
        const bool bracketed = entry.startsWith(QLatin1Char('['));
        if (colon > 0 &&
            (bracketed ? entry.at(colon - 1) == QLatin1Char(']') : entry.count(QLatin1Char(':')) == 1)) {
            bool ok = false;
            const int entryPort = entry.mid(colon + 1).toInt(&ok);
            if (ok && entryPort != port)
                continue;
            name = entry.left(colon);
        }
        if (bracketed && name.endsWith(QLatin1Char(']')))
            name = name.mid(1, name.size() - 2);
        if (name.startsWith(QLatin1String("*.")))
            name.remove(0, 1);
        if (name.startsWith(QLatin1Char('.')))
            name.remove(0, 1);
        if (name.isEmpty())
            continue;
        if (host == name || host.endsWith(QLatin1Char('.') + name))
            return true;
    }
    return false;
}
} // namespace

QString SystemProxy::fromEnvironment(const QUrl& url, const std::function<QString(const char*)>& lookup)
{
    const bool secure = url.scheme() == QLatin1String("https");
    QString proxy = secure ? variable(lookup, "https_proxy", "HTTPS_PROXY")
                           : variable(lookup, "http_proxy", "HTTP_PROXY");
    if (proxy.isEmpty())
        proxy = variable(lookup, "all_proxy", "ALL_PROXY");
    if (proxy.isEmpty() || excluded(url, variable(lookup, "no_proxy", "NO_PROXY")))
        return {};
    if (!proxy.contains(QLatin1String("://")))
        proxy.prepend(QLatin1String("http://"));
    return proxy;
}
