#pragma once
// A failed Win32 call as a Failure: `reason` with the thread's last error as
// its a. Made at once after the call, before another call can change it.
#include "diagnosis/failure.h"

#include <windows.h>

inline Failure LastErrorFailure(Reason reason)
{
    return Fail(reason, GetLastError());
}
