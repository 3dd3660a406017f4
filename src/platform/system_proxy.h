#pragma once

#include <functional>

#include <QString>
#include <QUrl>

// The proxy the system's settings name for an address, as
// "scheme://host:port", or empty for a direct connection. Windows: the
// user's proxy configuration (a proxy script or automatic detection
// included). Elsewhere: the usual environment variables.
class SystemProxy
{
public:
    static QString forUrl(const QUrl& url);

    // The rule of the environment variables, with the variables read
    // through lookup: http_proxy for http, https_proxy for https, all_proxy
    // for either when that one is absent, each in lower or upper case (lower
    // first); no_proxy lists host names (a name also covers its
    // subdomains; a leading "." or "*." is the same), addresses, optional
    // ":port"s, or "*" for every host.
    static QString fromEnvironment(const QUrl& url, const std::function<QString(const char*)>& lookup);
};
