#include "input_idle.h"

#include <windows.h>

void DeclareInputIdle()
{
    // Windows counts a thread as idle once it looks into an empty message
    // queue; Wine only once it waits on one.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
}
