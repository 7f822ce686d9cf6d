#pragma once
#include "diagnosis/failure.h"

// What to do after CreateProcessW refused the package.
enum class FailedStartAction {
    GiveUp,          // exit 1, leave the package in place
    StartElevated,   // the package asks for elevation: start it through the shell with "runas"
};

// Win32 errors, spelled out so these decisions need no Windows headers and
// are tested natively.
constexpr unsigned long kErrorFileNotFound = 2;
constexpr unsigned long kErrorPathNotFound = 3;
constexpr unsigned long kErrorVirusInfected = 225;
constexpr unsigned long kErrorVirusDeleted = 226;
constexpr unsigned long kErrorElevationRequired = 740;

FailedStartAction DecideAfterFailedStart(unsigned long lastError);

// The failure Installer reports when the package could not be opened
// (`opened` false) or started, with `lastError`.
Failure FailedStartFailure(bool opened, unsigned long lastError);
