#pragma once
#include <string>

#include <cstdint>

// The whole GET request for `path` on `host`, composed for any lengths. With
// `rangeFrom` above 0 it asks only for the bytes from that offset on.
std::string ComposeRequest(const char* host, const char* path, uint64_t rangeFrom = 0);
