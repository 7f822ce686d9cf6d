#include "diagnosis/failure.h"

#include "package/kept_name.h"
#include "text/decimal.h"
#include "text/hex.h"

namespace {

struct ReasonRow {
    const char* name;
    ReasonGroup group;
    const char* numbers;
    const char* explanation;
};

constexpr ReasonRow kReasonRows[] = {
#define RENEWER_REASON_ROW(name, stableName, group, numbers, explanation) \
    {stableName, ReasonGroup::group, numbers, explanation},
    RENEWER_REASONS(RENEWER_REASON_ROW)
#undef RENEWER_REASON_ROW
};

constexpr const char* kGroupNames[] = {
#define RENEWER_GROUP_NAME(name, word) word,
    RENEWER_REASON_GROUPS(RENEWER_GROUP_NAME)
#undef RENEWER_GROUP_NAME
};

// Null for a value that is no reason (a number taken for one).
const ReasonRow* RowOf(Reason reason)
{
    const size_t index = static_cast<size_t>(reason);
    return index < kReasonCount ? &kReasonRows[index] : nullptr;
}

const char* SignedKeyName(uint64_t key)
{
    switch (static_cast<SignedKey>(key)) {
    case SignedKey::LatestVersion: return "latestVersion";
    case SignedKey::LauncherUrl: return "remoteLatestLauncherUrl";
    case SignedKey::LauncherSize: return "remoteLatestLauncherSize";
    case SignedKey::LauncherSha256: return "remoteLatestLauncherSha256";
    }
    return "a key";
}

const char* RolloutKeyName(uint64_t key)
{
    switch (static_cast<RolloutKey>(key)) {
    case RolloutKey::Rollout: return "remoteLatestLauncherRollout";
    case RolloutKey::FallbackVersion: return "remoteFallbackLauncherVersion";
    case RolloutKey::FallbackUrl: return "remoteFallbackLauncherUrl";
    case RolloutKey::FallbackSize: return "remoteFallbackLauncherSize";
    case RolloutKey::FallbackSha256: return "remoteFallbackLauncherSha256";
    case RolloutKey::FallbackMirror1: return "remoteFallbackLauncherMirror1";
    case RolloutKey::FallbackMirror2: return "remoteFallbackLauncherMirror2";
    case RolloutKey::FallbackMirror3: return "remoteFallbackLauncherMirror3";
    }
    return "a rollout key";
}

// A time packed as YYYYMMDDhhmmss, written as the record writes times.
std::string UtcText(uint64_t packed)
{
    std::string digits = std::to_string(packed);
    if (digits.size() != 14)
        return digits;
    return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2) + "T" + digits.substr(8, 2) +
           ":" + digits.substr(10, 2) + ":" + digits.substr(12, 2) + "Z";
}

// A number in one of the named forms reason_table.h lists; empty when the
// form has no such name.
std::string NamedForm(uint64_t value, const std::string& form)
{
    if (form == "hex")
        return HexNumber(value);
    // WinHTTP's own errors are small decimal numbers; the TLS errors it passes
    // on under Wine are HRESULTs, which are looked up in hexadecimal.
    if (form == "winhttp")
        return "WinHTTP error " + (value >= 0x80000000u ? HexNumber(value) : std::to_string(value));
    if (form == "utc")
        return UtcText(value);
    if (form == "key")
        return SignedKeyName(value);
    if (form == "rollout-key")
        return RolloutKeyName(value);
    if (form == "device")
        return KeptDeviceName(value);
    if (form == "reason")
        return ReasonName(static_cast<Reason>(value));
    return std::string();
}

// Where the form opened by the '{' at `open` closes, forms inside it
// skipped; npos when it never does.
size_t FormEnd(const std::string& text, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{')
            ++depth;
        else if (text[i] == '}' && --depth == 0)
            return i;
    }
    return std::string::npos;
}

// The '|' that parts a choice's two texts, outside any form inside them.
size_t ChoiceBar(const std::string& text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '{')
            i = FormEnd(text, i);
        if (i == std::string::npos)
            return i;
        if (text[i] == '|')
            return i;
    }
    return std::string::npos;
}

std::string Fill(const std::string& text, const Failure& f);

// One form's text, its braces taken off: "a", "b:hex", "a=0?yes|no". A form
// written wrong stands as written, braces and all, for the table's test to
// find.
std::string FillForm(const std::string& form, const Failure& f)
{
    const std::string asWritten = "{" + form + "}";
    if (form.empty() || (form[0] != 'a' && form[0] != 'b'))
        return asWritten;
    const uint64_t value = form[0] == 'a' ? f.a : f.b;
    if (form.size() == 1)
        return std::to_string(value);
    if (form[1] == ':') {
        const std::string named = NamedForm(value, form.substr(2));
        return named.empty() ? asWritten : named;
    }
    const size_t question = form.find('?');
    const size_t bar = question == std::string::npos ? question : ChoiceBar(form, question + 1);
    if (form[1] != '=' || bar == std::string::npos)
        return asWritten;
    uint64_t compared = UINT64_MAX;
    if (form.compare(2, question - 2, "max") != 0 && !ParseDecimal(form.data() + 2, question - 2, UINT64_MAX, compared))
        return asWritten;
    return Fill(value == compared ? form.substr(question + 1, bar - question - 1) : form.substr(bar + 1), f);
}

// The explanation: `text` with each form filled in from the failure's numbers.
std::string Fill(const std::string& text, const Failure& f)
{
    std::string filled;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('{', at);
        const size_t close = open == std::string::npos ? open : FormEnd(text, open);
        if (close == std::string::npos) {
            filled += text.substr(at);
            break;
        }
        filled += text.substr(at, open - at) + FillForm(text.substr(open + 1, close - open - 1), f);
        at = close + 1;
    }
    return filled;
}

}  // namespace

const char* ReasonName(Reason reason)
{
    const ReasonRow* row = RowOf(reason);
    return row != nullptr ? row->name : "unknown";
}

ReasonGroup GroupOf(Reason reason)
{
    const ReasonRow* row = RowOf(reason);
    return row != nullptr ? row->group : ReasonGroup::None;
}

const char* GroupName(ReasonGroup group)
{
    const size_t index = static_cast<size_t>(group);
    return index < sizeof kGroupNames / sizeof kGroupNames[0] ? kGroupNames[index] : "unknown";
}

const char* ReasonNumbers(Reason reason)
{
    const ReasonRow* row = RowOf(reason);
    return row != nullptr ? row->numbers : "";
}

std::string ExplainFailure(const Failure& failure)
{
    const ReasonRow* row = RowOf(failure.reason);
    return row != nullptr ? Fill(row->explanation, failure) : "unknown";
}

std::string DescribeFailure(const Failure& failure)
{
    return std::string(ReasonName(failure.reason)) + ": " + ExplainFailure(failure);
}
