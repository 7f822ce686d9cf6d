#pragma once
#include "diagnosis/reason_table.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Why something failed. Every failure travels up as one of these to the
// place that reports it; the player still sees only the few console
// messages, but a publisher reading the debug output (DebugView on Windows,
// WINEDEBUG=+debugstr under Wine) learns the cause and its numbers.
#define RENEWER_REASON_ENUM(name, stableName, group, numbers, explanation) name,
enum class Reason { RENEWER_REASONS(RENEWER_REASON_ENUM) };
#undef RENEWER_REASON_ENUM

#define RENEWER_GROUP_ENUM(name, word) name,
enum class ReasonGroup { RENEWER_REASON_GROUPS(RENEWER_GROUP_ENUM) };
#undef RENEWER_GROUP_ENUM

// ServerBusy's b when the reply named no Retry-After.
constexpr uint64_t kNoRetryAfter = UINT64_MAX;

// The keys a signed record must hold, as SignedKeyMissing names them.
enum class SignedKey { LatestVersion = 1, LauncherUrl, LauncherSize, LauncherSha256 };

// A staged rollout's keys and what is wrong with one, as RolloutMalformed
// names them.
enum class RolloutKey {
    Rollout = 1,
    FallbackVersion,
    FallbackUrl,
    FallbackSize,
    FallbackSha256,
    FallbackMirror1,
    FallbackMirror2,
    FallbackMirror3
};
enum class RolloutFault { Missing = 1, Malformed, TooLong, ControlByte, UrlUnusable };

struct Failure {
    Reason reason = Reason::None;
    uint64_t a = 0;
    uint64_t b = 0;

    bool failed() const { return reason != Reason::None; }
};

inline Failure Fail(Reason reason, uint64_t a = 0, uint64_t b = 0)
{
    Failure failure;
    failure.reason = reason;
    failure.a = a;
    failure.b = b;
    return failure;
}

constexpr Failure kSuccess = {};

// A short stable name for the reason, such as "http-status"; tests match it.
const char* ReasonName(Reason reason);
// The stage of the work the reason belongs to, and that group's word: the
// word a diagnosis line names the stage by.
ReasonGroup GroupOf(Reason reason);
const char* GroupName(ReasonGroup group);
// What the reason's numbers a and b mean; empty when it carries none.
const char* ReasonNumbers(Reason reason);

// How many reasons there are, None included, for tables that list them all.
constexpr size_t kReasonCount = 0
#define RENEWER_REASON_COUNT(name, stableName, group, numbers, explanation) +1
    RENEWER_REASONS(RENEWER_REASON_COUNT)
#undef RENEWER_REASON_COUNT
    ;

// The English of the failure alone: its row's explanation with the numbers
// filled in, without its name. DescribeFailure follows the name with it, and
// tests compare it.
std::string ExplainFailure(const Failure& failure);

// One line of plain English, ASCII only, no line end: the reason's name,
// a colon and what happened, with its numbers.
std::string DescribeFailure(const Failure& failure);
