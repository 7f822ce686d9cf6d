/*
 * Builds one debug-output line per finished step from the precise system clock, and only in builds
 * with phase times configured.
 */
#include "phase_mark.h"

#ifdef RENEWER_PHASE_TIMES
#include "program_name.h"

#include <windows.h>

#include <cstdint>
#include <string>

void MarkPhase(const char* step)
{
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    // FILETIME counts 100 ns units from 1601; the server's log counts from 1970.
    const uint64_t units = ((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime) -
                           116444736000000000ull;
    const uint64_t micro = units / 10;
    std::string fraction = std::to_string(micro % 1000000);
    // Pads the microseconds to six digits, so that a remainder of 4205 becomes "004205" and the
    // line reads 12.004205, not 12.4205.
    fraction.insert(0, 6 - fraction.size(), '0');
    const std::string line = std::string(kProgramName) + ": time: " + step + ": " + std::to_string(micro / 1000000) +
                             "." + fraction + "\n";
    OutputDebugStringA(line.c_str());
}
#endif
