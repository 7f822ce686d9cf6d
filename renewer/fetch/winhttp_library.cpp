/*
 * Loads winhttp.dll with LoadSystemLibrary, keeps the module in library.module, and fills each
 * function pointer in WinHttpLibrary by its exported name. Every failure becomes
 * WinHttpUnavailable carrying GetLastError's code.
 */
#include "fetch/winhttp_library.h"

#include "system_library.h"

namespace {

template <typename Function>
bool Resolve(HMODULE module, const char* name, Function& function)
{
    // The name is looked up and cast to the pointer's own type; a missing export leaves a null
    // pointer, and the result is false.
    function = FindFunction<Function>(module, name);
    return function != nullptr;
}

}  // namespace

Failure LoadWinHttp(WinHttpLibrary& library)
{
    library.module.reset(LoadSystemLibrary(L"winhttp.dll"));
    // GetLastError is read right after the load fails, before any other call can change it.
    if (library.module.get() == nullptr)
        return Fail(Reason::WinHttpUnavailable, GetLastError());
    const HMODULE m = library.module.get();
    // The || chain stops at the first missing name, so the pointers after it stay null and the
    // function returns failure.
    if (!Resolve(m, "WinHttpOpen", library.open) || !Resolve(m, "WinHttpCloseHandle", library.closeHandle) ||
        !Resolve(m, "WinHttpSetTimeouts", library.setTimeouts) || !Resolve(m, "WinHttpSetOption", library.setOption) ||
        !Resolve(m, "WinHttpSetStatusCallback", library.setStatusCallback) ||
        !Resolve(m, "WinHttpConnect", library.connect) || !Resolve(m, "WinHttpOpenRequest", library.openRequest) ||
        !Resolve(m, "WinHttpSendRequest", library.sendRequest) ||
        !Resolve(m, "WinHttpReceiveResponse", library.receiveResponse) ||
        !Resolve(m, "WinHttpQueryHeaders", library.queryHeaders) ||
        !Resolve(m, "WinHttpQueryDataAvailable", library.queryDataAvailable) ||
        !Resolve(m, "WinHttpReadData", library.readData) ||
        !Resolve(m, "WinHttpGetIEProxyConfigForCurrentUser", library.getUserProxyConfig) ||
        !Resolve(m, "WinHttpGetProxyForUrl", library.getProxyForUrl))
        return Fail(Reason::WinHttpUnavailable, GetLastError());
    return kSuccess;
}
