#pragma once
#include "keys/p256_keys.h"
#include "package_file.h"
#include "record/record_writer.h"
#include "tool_io.h"

#include <string>
#include <vector>

// A staged rollout as the command line, or the published record, gives it.
struct RolloutRequest {
    std::string percent;  // empty: no rollout
    std::string fallbackVersion;
    std::string fallbackUrl;
    std::string fallbackSize;
    std::string fallbackSha256;
    std::vector<std::string> fallbackMirrors;  // the fallback package's further places, mirror 1 first
};

// What a record is made of, as the command line gives it.
struct RecordRequest {
    std::string version;
    std::string url;
    std::wstring packagePath;  // measured; empty: `package` holds what the published record names
    FileFacts package;
    std::wstring privateKeyPath;  // empty: unsigned
    std::wstring passPath;        // empty: the key is not encrypted
    std::string expires;          // empty: the default, unless noExpiry
    bool noExpiry = false;
    std::string sequence;         // empty: none
    std::string product;          // empty: none
    RolloutRequest rollout;
    std::vector<std::string> mirrors;  // the package's further places, mirror 1 first
};

// The signing key the request names: `signing` says whether it names one.
ToolFailure LoadSigningKey(const RecordRequest& request, bool& signing, P256PrivateKey& key);

// Reads a --sequence value into `sequence`: SequenceOptionMalformed when it
// is none.
Failure ReadSequenceOption(const std::string& text, uint64_t& sequence);

// Measures the package, signs with `key` when given (LoadSigningKey's),
// writes the record and reads it back with Renewer's parser (and, signed,
// checks it by Renewer's rules, for its product). Without an expiry given
// or --no-expiry, the record expires kDefaultExpirySeconds from now. Sets
// `record` when nothing failed.
ToolFailure MakeRecord(const RecordRequest& request, const P256PrivateKey* key, std::string& record);
