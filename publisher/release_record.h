#pragma once
#include "record/record_writer.h"
#include "tool_io.h"

#include <string>

// What a record is made of, as the command line gives it.
struct RecordRequest {
    std::string version;
    std::string url;
    std::wstring packagePath;
    std::wstring privateKeyPath;  // empty: unsigned
    std::string expires;          // empty: none
    std::string sequence;         // empty: none
};

// Reads a --sequence value into `sequence`: SequenceOptionMalformed when it
// is none.
Failure ReadSequenceOption(const std::string& text, uint64_t& sequence);

// Measures the package, signs when a private key is given, writes the record
// and reads it back with Renewer's parser (and, signed, checks it by
// Renewer's rules). Sets `record` when nothing failed.
ToolFailure MakeRecord(const RecordRequest& request, std::string& record);
