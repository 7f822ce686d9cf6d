#pragma once
// The hand-over from Renewer to the Installer it starts. The game folder must
// never be without a holder: between Renewer's exit and Installer's taking
// its mutex, a second Renewer would find the new version recorded and start
// the old launcher in the middle of its replacement. So Renewer keeps its
// own mutex until Installer signals that it holds Installer's, through a
// named event of the folder.
#include "folder/file_hold.h"
#include "win32_holders.h"

// How long Renewer waits for the signal: an Installer that started but never
// takes its mutex (it crashed, or the start failed late) ends the wait.
constexpr DWORD kInstallerHandoverMs = 5000;

// How long Installer waits for the Renewer that started it to exit before it
// puts the previous version back: Renewer's write of the new version waits
// out a hold on the file for up to kFileHoldBoundMs, and it exits once that
// is done. A Renewer still there after this failed its write and waits for
// the player's key press.
constexpr DWORD kRenewerLeavesMs = 3 * kFileHoldBoundMs;

// Renewer, before it starts Installer: the event to wait on; null when it
// cannot be created.
HANDLE PrepareInstallerHandover();

// Renewer, after Installer has started: returns once Installer holds its
// mutex, or after kInstallerHandoverMs.
void AwaitInstallerHandover(const ScopedHandle& handover);

// Installer, once it holds its mutex (or goes on without one): ends the
// waiting Renewer's wait. Does nothing when no Renewer waits.
void AnnounceInstallerHolds();
