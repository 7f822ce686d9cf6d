/*
 * Builds a temporary name beside a path by appending a suffix made from this process's id and a
 * serial number that both overloads share.
 */
#include "temporary_path.h"

#include "io/temporary_name.h"

#include <windows.h>

#include <atomic>

namespace {

std::string NextSuffix()
{
    // Atomic, so threads asking at once get different serials; the pre-increment makes the first
    // serial 1.
    static std::atomic<uint32_t> serial(0);
    return TemporarySuffix(static_cast<uint32_t>(GetCurrentProcessId()), ++serial);
}

}  // namespace

std::string TemporaryPathFor(const std::string& path)
{
    return path + NextSuffix();
}

std::wstring TemporaryPathFor(const std::wstring& path)
{
    const std::string suffix = NextSuffix();  // ASCII
    return path + std::wstring(suffix.begin(), suffix.end());
}
