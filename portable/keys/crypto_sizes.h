#pragma once
// The sizes of hashing and signing. They live on the lowest floor so that
// the parsers here and the CNG glue above agree on them by construction.
#include <cstddef>
#include <cstdint>

// A SHA-256 digest.
constexpr size_t kSha256Size = 32;
// A P-256 scalar or coordinate (d, X, Y, r, s): each this many bytes, big-endian.
constexpr size_t kP256ScalarSize = 32;

// A file is read into its hash a block of this size at a time.
constexpr size_t kHashBlockSize = 1u << 20;
// How much of a package must have arrived before the hash running beside the
// download is woken for it: little enough that what is left to hash after
// the last byte takes about a millisecond.
constexpr uint64_t kHashWakeBytes = 256 * 1024;
