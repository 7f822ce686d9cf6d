#pragma once
// One update at a time per game folder. Renewer and Installer each hold a
// named mutex of the folder while they work; a second copy of either finds
// it taken and leaves the folder alone. A process that dies releases its
// mutex with it, so a crash never blocks the next run. A mutex that cannot
// be created at all leaves the program working as it would without one:
// the guard must never be what stops an update.
#include "diagnosis/failure.h"
#include "win32_holders.h"

// Renewer: takes Renewer's mutex of the folder into `held`. Fails with
// RenewerRunning when another Renewer holds it, and with InstallerRunning
// while an Installer of the folder is at work: that Installer is replacing
// the launcher, and the next start will find the new one.
Failure LockFolderForRenewer(ScopedHandle& held);

// Installer: takes Installer's mutex of the folder into `held`. Fails with
// InstallerRunning when another Installer holds it.
Failure LockFolderForInstaller(ScopedHandle& held);

// Installer: returns once no Renewer holds the folder, or after `ms`. The
// Renewer that started Installer holds its mutex until it exits, which is
// after everything it writes.
void AwaitRenewersLeaving(DWORD ms);
