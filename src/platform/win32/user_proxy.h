#pragma once

#include <string>

namespace win32 {

// The proxy the user's Internet settings choose for url, as "host:port"
// (or "scheme://host:port"), or empty for a direct connection: a proxy
// script or automatic detection when one is set and gives an answer, else
// the fixed proxy and its bypass list.
std::wstring userProxyFor(const std::wstring& url);

// The fixed-proxy rule alone. proxyList as Windows keeps it: "host:port"
// for every scheme, or "http=host:port;https=host:port"; bypassList: host
// patterns with "*" wildcards separated by ";", "<local>" for every name
// without a dot.
std::wstring chooseFixedProxy(const std::wstring& url, const std::wstring& proxyList,
                              const std::wstring& bypassList);

} // namespace win32
