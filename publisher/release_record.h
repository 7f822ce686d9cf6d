#pragma once
#include "record_writer.h"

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

// Reads a --sequence value into `sequence`. Returns an English problem, or
// an empty text.
std::string ReadSequenceOption(const std::string& text, uint64_t& sequence);

// Measures the package, signs when a private key is given, writes the record
// and reads it back with Renewer's parser (and, signed, checks it by
// Renewer's rules). Returns an English problem, or an empty text with
// `record` set.
std::string MakeRecord(const RecordRequest& request, std::string& record);
