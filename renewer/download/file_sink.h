#pragma once
#include "download/background_hasher.h"
#include "http/body_sink.h"
#include "win32_holders.h"

#include <cstdint>
#include <functional>
#include <string>

// Told how much of the resource the file holds: `total` is 0 when its length
// is unknown. The first call comes when a body begins, before its bytes.
using ProgressCallback = std::function<void(uint64_t received, uint64_t total)>;

// Stores a body in a scratch file; a body that starts the resource over makes
// the file anew, one that continues it is appended. Unless the file was
// committed to its final name it is removed when the sink goes away, or,
// with `keepOnFailure`, kept for a later attempt to continue.
class FileSink : public BodySink {
public:
    // `hash`: keep the file's SHA-256 current as it grows.
    FileSink(const char* path, ProgressCallback progress, bool hash, bool keepOnFailure);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Takes on a file of `length` bytes kept from an earlier run, to continue it.
    Failure adopt(uint64_t length);
    // Makes the file anew and empty before anything is asked for, so that a
    // folder the player cannot write fails before any request; the first
    // body that starts over then goes into it.
    Failure create();
    Failure begin(uint64_t offset, uint64_t total) override;
    Failure write(const char* data, size_t length) override;
    // Closes the file once the whole body is in it; gives its SHA-256 when
    // the sink hashes.
    Failure finish(unsigned char digest[kSha256Size]);
    // Gives the finished file its final name, replacing what had it.
    Failure commitTo(const char* finalPath);
    // Removes the file, whatever `keepOnFailure` says.
    void discard();

    uint64_t size() const { return size_; }
    // True when the file holds bytes of more than one transfer.
    bool resumed() const { return resumed_; }
    const std::string& path() const { return path_; }

private:
    // Opens the scratch file for writing, as CreateFileA's `disposition` says.
    Failure openFile(DWORD disposition);
    Failure openForAppend(uint64_t length);
    Failure makeAnew();

    std::string path_;
    ProgressCallback progress_;
    bool hash_;
    bool keepOnFailure_;
    ScopedHandle file_;
    BackgroundHasher hasher_;
    uint64_t size_ = 0;
    uint64_t total_ = 0;
    bool exists_ = false;
    bool resumed_ = false;
    bool committed_ = false;
    bool fresh_ = false;  // made by create() and not yet used
};
