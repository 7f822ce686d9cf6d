#pragma once
#include "body_sink.h"
#include "win32_holders.h"

#include <cstdint>
#include <functional>
#include <string>

// Told how much of the body has arrived: `total` is 0 when its length is
// unknown. The first call comes before any bytes, with `received` 0.
using ProgressCallback = std::function<void(uint64_t received, uint64_t total)>;

// Stores a body in a scratch file made anew for it. The file is removed when
// the sink goes away, unless it was committed to its final name: a failed or
// refused download never leaves a piece of a body behind.
class FileSink : public BodySink {
public:
    FileSink(const char* path, ProgressCallback progress);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    Failure begin(uint64_t total) override;
    Failure write(const char* data, size_t length) override;
    // Closes the file once the whole body is in it, so it can be checked.
    Failure finish();
    // Gives the finished file its final name, replacing what had it.
    Failure commitTo(const char* finalPath);
    const std::string& path() const { return path_; }

private:
    std::string path_;
    ProgressCallback progress_;
    ScopedHandle file_;
    uint64_t received_ = 0;
    uint64_t total_ = 0;
    bool created_ = false;
    bool committed_ = false;
};
