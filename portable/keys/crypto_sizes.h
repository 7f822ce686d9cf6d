#pragma once
// The sizes hashing and signing share. They live on the lowest floor so that
// the parsers here and the CNG glue above agree on them by construction.
#include <cstddef>

// A SHA-256 digest.
constexpr size_t kSha256Size = 32;
// A P-256 scalar or coordinate (d, X, Y, r, s): each this many bytes, big-endian.
constexpr size_t kP256ScalarSize = 32;
