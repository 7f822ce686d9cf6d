#include "rollout_group.h"

#include "bcrypt_library.h"
#include "diagnosis.h"
#include "game_paths.h"
#include "small_file.h"

#include <string>

/* .\Bin\rolloutGroup.txt: the group in decimal, 0 to 99, no sign, no leading
   zeros, no line end. Anything else, or a file that cannot be read, is
   drawn anew. Written through a temporary file and a rename, so a crash
   never leaves a part of it, which would read as another group. */

namespace {

Failure DrawFromSystem(uint64_t& group)
{
    NTSTATUS status = 0;
    const RandomByte random = [&status](unsigned char& byte) {
        status = CngGenRandom(nullptr, &byte, 1, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        return CngSucceeded(status);
    };
    if (!DrawRolloutGroup(random, group))
        return CngFailure(Reason::RolloutGroupNotDrawn, status);
    return kSuccess;
}

Failure DrawAndKeep(uint64_t& group)
{
    Failure failure = DrawFromSystem(group);
    if (failure.failed())
        return failure;
    failure = ReplaceSmallFile(kRolloutGroupPath, std::to_string(group));
    if (failure.failed())
        return Fail(Reason::RolloutGroupNotKept, failure.a);
    return kSuccess;
}

}  // namespace

PlayerGroup KeptRolloutGroup()
{
    std::string text;
    uint64_t group = 0;
    const Failure unread = ReadSmallFile(kRolloutGroupPath, text);
    if (!unread.failed() && ParseRolloutGroup(text.data(), text.size(), group))
        return {true, group};
    const bool absent = unread.reason == Reason::FileUnreadable &&
                        (unread.a == ERROR_FILE_NOT_FOUND || unread.a == ERROR_PATH_NOT_FOUND);
    if (!absent)
        WriteDiagnosis(Fail(Reason::RolloutGroupUnusable));
    const Failure failure = DrawAndKeep(group);
    if (failure.failed()) {
        WriteDiagnosis(failure);
        return {false, 0};
    }
    return {true, group};
}
