#include "start_decision.h"

FailedStartAction DecideAfterFailedStart(unsigned long lastError)
{
    // Setup programs built by the common installer builders declare
    // requireAdministrator; CreateProcess never shows the consent prompt, so
    // only the shell can start them. Every other error is final.
    return lastError == kErrorElevationRequired ? FailedStartAction::StartElevated
                                                : FailedStartAction::GiveUp;
}

Failure FailedStartFailure(bool opened, unsigned long lastError)
{
    // Renewer gave the checked package its name just before it started us:
    // gone by now, or refused as infected, it was taken by security
    // software, and the publisher needs to hear that rather than a missing file.
    const bool vanished = lastError == kErrorFileNotFound || lastError == kErrorPathNotFound;
    const bool refused = opened && (lastError == kErrorVirusInfected || lastError == kErrorVirusDeleted);
    if (vanished || refused)
        return Fail(Reason::PackageBlocked, lastError);
    return Fail(opened ? Reason::PackageStartFailed : Reason::PackageMissing, lastError);
}
