#include "folder/file_hold.h"

bool MayBeHeld(unsigned long error)
{
    return error == kErrorSharingViolation || error == kErrorLockViolation || error == kErrorAccessDenied;
}

uint32_t HeldFilePauseMs(unsigned long error, bool folderRefusesWrites, uint32_t waitedMs)
{
    if (!MayBeHeld(error) || (error == kErrorAccessDenied && folderRefusesWrites) || waitedMs >= kFileHoldBoundMs)
        return 0;
    // Short at first, as most holds last a fraction of a second; then a
    // steady pace that does not keep the disk busy.
    uint32_t pause = 50;
    for (uint32_t spent = 0; spent + pause <= waitedMs && pause < 400; spent += pause)
        pause *= 2;
    const uint32_t left = kFileHoldBoundMs - waitedMs;
    return pause < left ? pause : left;
}
