#include "platform/win32/user_proxy.h"

#include <cwctype>
#include <vector>

#include <windows.h>
#include <winhttp.h>

namespace win32 {

namespace {
std::wstring lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towlower(c));
    return text;
}

std::vector<std::wstring> entries(const std::wstring& list)
{
    std::vector<std::wstring> found;
    std::wstring current;
    for (const wchar_t c : list + L";") {
        if (c == L';' || c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
            if (!current.empty())
                found.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return found;
}

// "*" matches any run of characters; iterative, so a hostile pattern costs
// time at most quadratic and no stack.
bool wildcardMatch(const std::wstring& pattern, const std::wstring& text)
{
    size_t p = 0, t = 0, star = std::wstring::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::wstring::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

struct Address
{
    std::wstring scheme;
    std::wstring host;
};

Address parse(const std::wstring& url)
{
    Address address;
    const size_t schemeEnd = url.find(L"://");
    size_t at = 0;
    if (schemeEnd != std::wstring::npos) {
        address.scheme = lower(url.substr(0, schemeEnd));
        at = schemeEnd + 3;
    }
    const size_t authorityEnd = url.find_first_of(L"/?#", at);
    std::wstring authority =
        url.substr(at, authorityEnd == std::wstring::npos ? std::wstring::npos : authorityEnd - at);
    if (const size_t user = authority.rfind(L'@'); user != std::wstring::npos)
        authority.erase(0, user + 1);
    if (!authority.empty() && authority.front() == L'[') {
        address.host = authority.substr(1, authority.find(L']') - 1);
    } else {
        address.host = authority.substr(0, authority.find(L':'));
    }
    address.host = lower(address.host);
    return address;
}

std::wstring take(LPWSTR& text)
{
    std::wstring value = text ? std::wstring(text) : std::wstring();
    if (text)
        GlobalFree(text);
    text = nullptr;
    return value;
}
} // namespace

std::wstring chooseFixedProxy(const std::wstring& url, const std::wstring& proxyList,
                              const std::wstring& bypassList)
{
    const Address address = parse(url);
    for (const std::wstring& pattern : entries(lower(bypassList))) {
        if (pattern == L"<local>" ? address.host.find(L'.') == std::wstring::npos
                                  : wildcardMatch(pattern, address.host))
            return {};
    }
    std::wstring anyScheme;
    for (const std::wstring& entry : entries(proxyList)) {
        const size_t equals = entry.find(L'=');
        if (equals == std::wstring::npos) {
            if (anyScheme.empty())
                anyScheme = entry;
        } else if (lower(entry.substr(0, equals)) == address.scheme) {
            return entry.substr(equals + 1);
        }
    }
    return anyScheme;
}

std::wstring userProxyFor(const std::wstring& url)
{
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config))
        return {};
    const bool detect = config.fAutoDetect != FALSE;
    const std::wstring script = take(config.lpszAutoConfigUrl);
    const std::wstring proxyList = take(config.lpszProxy);
    const std::wstring bypassList = take(config.lpszProxyBypass);

    if (detect || !script.empty()) {
        if (HINTERNET session = WinHttpOpen(L"Zentrik Bridge", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                            WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)) {
            WINHTTP_AUTOPROXY_OPTIONS options{};
            if (!script.empty()) {
                options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
                options.lpszAutoConfigUrl = script.c_str();
            }
            if (detect) {
                options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
                options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
            }
            options.fAutoLogonIfChallenged = TRUE;
            WINHTTP_PROXY_INFO info{};
            const bool answered = WinHttpGetProxyForUrl(session, url.c_str(), &options, &info) != FALSE;
            const std::wstring chosen = take(info.lpszProxy);
            take(info.lpszProxyBypass);
            WinHttpCloseHandle(session);
            if (answered) {
                // A script may name several proxies in turn: the first.
                const std::vector<std::wstring> named = entries(chosen);
                return info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && !named.empty()
                           ? named.front()
                           : std::wstring();
            }
        }
    }
    return proxyList.empty() ? std::wstring() : chooseFixedProxy(url, proxyList, bypassList);
}

} // namespace win32
