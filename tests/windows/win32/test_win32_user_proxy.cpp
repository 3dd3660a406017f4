#include <string>

#include <windows.h>

#include "check.h"
#include "platform/win32/user_proxy.h"

namespace {
void choosesTheFixedProxy()
{
    const std::wstring cloud = L"https://api.zentrik.example/api/x";
    // One proxy for every scheme, or one per scheme as Internet Options keep them.
    CHECK(win32::chooseFixedProxy(cloud, L"proxy.office:3128", L"") == L"proxy.office:3128");
    CHECK(win32::chooseFixedProxy(cloud, L"http=web:80;https=secure:443", L"") == L"secure:443");
    CHECK(win32::chooseFixedProxy(L"http://api.zentrik.example/", L"http=web:80;https=secure:443", L"") ==
          L"web:80");
    CHECK(win32::chooseFixedProxy(cloud, L"ftp=files:21", L"").empty());
    // The bypass list: wildcards in any case, and <local> for names without a dot.
    CHECK(win32::chooseFixedProxy(cloud, L"p:1", L"*.ZENTRIK.example;10.*").empty());
    CHECK(win32::chooseFixedProxy(cloud, L"p:1", L"*.other.example") == L"p:1");
    CHECK(win32::chooseFixedProxy(L"http://intranet/x", L"p:1", L"<local>").empty());
    CHECK(win32::chooseFixedProxy(cloud, L"p:1", L"<local>") == L"p:1");
    CHECK(win32::chooseFixedProxy(L"http://10.1.2.3:8000/x", L"p:1", L"10.*").empty());
    CHECK(win32::chooseFixedProxy(L"https://user@[::1]:8443/x", L"p:1", L"::1").empty());
}

// Whatever this machine's settings are, the answer is a proxy or nothing,
// never a failure.
void readsTheUsersSettings()
{
    const std::wstring proxy = win32::userProxyFor(L"https://api.zentrik.example/");
    CHECK(proxy.find(L';') == std::wstring::npos);
}
} // namespace

int main()
{
    choosesTheFixedProxy();
    readsTheUsersSettings();
    return check::result();
}
