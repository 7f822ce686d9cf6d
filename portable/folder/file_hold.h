#pragma once
#include <cstdint>

// Security software, search indexers and backup tools open every new file in
// a folder for a moment to look at it; while they hold it, a rename or delete
// of it fails with a sharing or lock violation, and a rename onto it with
// access denied. Such an operation is tried again with short pauses, for at
// most this long in all.
constexpr uint32_t kFileHoldBoundMs = 10000;

// Win32 errors, spelled out so this decision needs no Windows headers.
constexpr unsigned long kErrorAccessDenied = 5;
constexpr unsigned long kErrorSharingViolation = 32;
constexpr unsigned long kErrorLockViolation = 33;

// The pause before trying again an operation on a game folder file that
// failed with `error` after `waitedMs` of waiting so far; 0 to give up.
// Only a hold is waited out: access denied is final where the folder itself
// refuses new files (`folderRefusesWrites`, from a probe), and every other
// error (not found, disk full, ...) is final at once.
uint32_t HeldFilePauseMs(unsigned long error, bool folderRefusesWrites, uint32_t waitedMs);

// True when `error` may be a passing hold, before a probe of the folder.
bool MayBeHeld(unsigned long error);
