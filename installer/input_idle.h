#pragma once

// Tells Windows that this program is waiting for input, which it never does
// otherwise: it has no window. A starter that waits for its program to become
// input-idle goes on at once instead of waiting until Installer ends (that
// is, until the package ends) or the wait times out. Renewer starts it
// without such a wait, but WinExec waits so whenever the starting process
// has user32 loaded, and a publisher's own launcher or tool may start
// Installer that way.
void DeclareInputIdle();
