#pragma once
// How much one call to Windows moves, and how large a file may be that is
// read whole: the sizes every program's reads and writes share.
#include <cstddef>

// The most one ReadFile, WriteFile, send, recv or CNG hash call is handed:
// their lengths are 32 bits (signed for Winsock), so a larger piece goes in
// several calls of this size.
constexpr size_t kMostPerCall = 1u << 30;

// A small file (config.dat, the version, notes, keys, records) is read whole;
// anything larger is the wrong file, not a small one.
constexpr size_t kSmallFileMost = 16u << 20;
