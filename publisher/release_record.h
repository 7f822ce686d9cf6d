#pragma once
#include "package_file.h"
#include "record/record_writer.h"
#include "tool_io.h"

#include <string>

// A staged rollout as the command line, or the published record, gives it.
struct RolloutRequest {
    std::string percent;  // empty: no rollout
    std::string fallbackVersion;
    std::string fallbackUrl;
    std::string fallbackSize;
    std::string fallbackSha256;
};

// What a record is made of, as the command line gives it.
struct RecordRequest {
    std::string version;
    std::string url;
    std::wstring packagePath;  // measured; empty: `package` holds what the published record names
    FileFacts package;
    std::wstring privateKeyPath;  // empty: unsigned
    std::string expires;          // empty: none
    std::string sequence;         // empty: none
    RolloutRequest rollout;
};

// Reads a --sequence value into `sequence`: SequenceOptionMalformed when it
// is none.
Failure ReadSequenceOption(const std::string& text, uint64_t& sequence);

// Measures the package, signs when a private key is given, writes the record
// and reads it back with Renewer's parser (and, signed, checks it by
// Renewer's rules). Sets `record` when nothing failed.
ToolFailure MakeRecord(const RecordRequest& request, std::string& record);
