#include "input_idle.h"

#include "system_library.h"

#include <windows.h>

void DeclareInputIdle()
{
    // Loaded here, not imported: under Wine user32's start-up costs every
    // start of Installer a noticeable part of the hand-over, which Renewer
    // (and so the player) waits for.
    const HMODULE user32 = LoadSystemLibrary(L"user32.dll");
    using PeekMessageFunction = BOOL(WINAPI*)(MSG*, HWND, UINT, UINT, UINT);
    using MsgWaitFunction = DWORD(WINAPI*)(DWORD, const HANDLE*, BOOL, DWORD, DWORD);
    const auto peekMessage = FindFunction<PeekMessageFunction>(user32, "PeekMessageW");
    const auto msgWait = FindFunction<MsgWaitFunction>(user32, "MsgWaitForMultipleObjects");
    if (peekMessage == nullptr || msgWait == nullptr)
        return;
    // Windows counts a thread as idle once it looks into an empty message
    // queue; Wine only once it waits on one.
    MSG message;
    peekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
    msgWait(0, nullptr, FALSE, 0, QS_ALLINPUT);
}
