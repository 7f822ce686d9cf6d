#pragma once
// Every file that replaces another is written first under a temporary name
// beside it and takes its name only once whole:
//     <its name>.<process number>-<serial>.tmp
// Beside it, so that the rename stays on one volume; the process number keeps
// two programs' files apart, the serial two of one program's.
#include <cstdint>
#include <string>

// ".<process>-<serial>.tmp", to follow the name.
std::string TemporarySuffix(uint32_t process, uint32_t serial);
