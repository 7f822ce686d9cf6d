#include "fetch/winhttp_proxy.h"

namespace {

bool SetProxy(const WinHttpLibrary& library, HINTERNET request, DWORD access, wchar_t* proxy, wchar_t* bypass)
{
    WINHTTP_PROXY_INFO info = {access, proxy, bypass};
    return library.setOption(request, WINHTTP_OPTION_PROXY, &info, sizeof info) != FALSE;
}

// What a proxy auto-configuration (detected, or named by its script's URL)
// says for `url`; false when there is none or it cannot be had.
bool ApplyAutoProxy(const WinHttpLibrary& library, HINTERNET session, HINTERNET request, const std::wstring& url,
                    const WINHTTP_CURRENT_USER_IE_PROXY_CONFIG& config)
{
    WINHTTP_AUTOPROXY_OPTIONS options = {};
    if (config.fAutoDetect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    if (config.lpszAutoConfigUrl != nullptr) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = config.lpszAutoConfigUrl;
    }
    // A corporate script server may ask who the user is, as it would ask the
    // user's browser.
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info = {};
    if (!library.getProxyForUrl(session, url.c_str(), &options, &info))
        return false;
    ScopedGlobal proxy(info.lpszProxy);
    ScopedGlobal bypass(info.lpszProxyBypass);
    return SetProxy(library, request, info.dwAccessType, info.lpszProxy, info.lpszProxyBypass);
}

}  // namespace

void ApplyUserProxy(const WinHttpLibrary& library, HINTERNET session, HINTERNET request, const std::wstring& url)
{
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
    if (!library.getUserProxyConfig(&config))
        return;
    ScopedGlobal autoConfigUrl(config.lpszAutoConfigUrl);
    ScopedGlobal proxy(config.lpszProxy);
    ScopedGlobal bypass(config.lpszProxyBypass);
    if ((config.fAutoDetect || config.lpszAutoConfigUrl != nullptr) &&
        ApplyAutoProxy(library, session, request, url, config))
        return;
    if (config.lpszProxy != nullptr)
        SetProxy(library, request, WINHTTP_ACCESS_TYPE_NAMED_PROXY, config.lpszProxy, config.lpszProxyBypass);
}
