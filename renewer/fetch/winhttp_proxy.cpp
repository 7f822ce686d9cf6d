#include "fetch/winhttp_proxy.h"

namespace {

// WinHTTP's strings, or none.
std::wstring Copy(const wchar_t* text)
{
    return text == nullptr ? std::wstring() : std::wstring(text);
}

// What a proxy auto-configuration (detected, or named by its script's URL)
// says for `url`; not found when there is none or it cannot be had.
ProxyChoice LookUpAutoProxy(const ProxyLookupCalls& calls, HINTERNET session, const std::wstring& url,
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
    // Never the player's Windows logon: WPAD finds the script server by
    // name on the local network, where anyone may answer to that name and
    // ask for an NTLM answer to crack or relay. A script server that wants a
    // logon gets none, and the default proxy stays.
    options.fAutoLogonIfChallenged = FALSE;
    WINHTTP_PROXY_INFO info = {};
    ProxyChoice choice;
    if (!calls.getProxyForUrl(session, url.c_str(), &options, &info))
        return choice;
    ScopedGlobal proxy(info.lpszProxy);
    ScopedGlobal bypass(info.lpszProxyBypass);
    choice.found = true;
    choice.access = info.dwAccessType;
    choice.proxy = Copy(info.lpszProxy);
    choice.bypass = Copy(info.lpszProxyBypass);
    return choice;
}

wchar_t* OrNull(std::wstring& text)
{
    return text.empty() ? nullptr : &text[0];
}

}  // namespace

ProxyLookupCalls ProxyLookupCallsOf(const WinHttpLibrary& library)
{
    return {library.getUserProxyConfig, library.getProxyForUrl};
}

ProxyChoice LookUpUserProxy(const ProxyLookupCalls& calls, HINTERNET session, const std::wstring& url)
{
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
    if (!calls.getUserProxyConfig(&config))
        return ProxyChoice();
    ScopedGlobal autoConfigUrl(config.lpszAutoConfigUrl);
    ScopedGlobal proxy(config.lpszProxy);
    ScopedGlobal bypass(config.lpszProxyBypass);
    if (config.fAutoDetect || config.lpszAutoConfigUrl != nullptr) {
        const ProxyChoice automatic = LookUpAutoProxy(calls, session, url, config);
        if (automatic.found)
            return automatic;
    }
    ProxyChoice named;
    if (config.lpszProxy != nullptr) {
        named.found = true;
        named.access = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
        named.proxy = config.lpszProxy;
        named.bypass = Copy(config.lpszProxyBypass);
    }
    return named;
}

void SetProxyChoice(const WinHttpLibrary& library, HINTERNET request, ProxyChoice& choice)
{
    if (!choice.found)
        return;
    WINHTTP_PROXY_INFO info = {choice.access, OrNull(choice.proxy), OrNull(choice.bypass)};
    library.setOption(request, WINHTTP_OPTION_PROXY, &info, sizeof info);
}
