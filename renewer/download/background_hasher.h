#pragma once
#include "keys/crypto_sizes.h"
#include "diagnosis/failure.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

// Hashes a file with SHA-256 on a thread of its own while the file is being
// written, reading back what the writer has stored. The hash is CPU-bound:
// on the receiving thread it would slow the transfer, and after the transfer
// it would add its whole time to the update.
class BackgroundHasher {
public:
    BackgroundHasher() = default;
    ~BackgroundHasher();
    BackgroundHasher(const BackgroundHasher&) = delete;
    BackgroundHasher& operator=(const BackgroundHasher&) = delete;

    // Starts hashing `path` from its first byte.
    Failure start(const std::string& path);
    // The file now holds this many bytes.
    void advance(uint64_t available);
    // Waits until every byte up to the last `advance` is hashed; what the
    // hash's thread threw (an allocation refused) is thrown again here.
    Failure finish(unsigned char digest[kSha256Size]);
    // Abandons the hash; the file may then be removed or made anew.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    void run();
    Failure hashAsItArrives();

    std::string path_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    uint64_t available_ = 0;
    uint64_t woken_ = 0;  // available_ when the hasher was last woken
    bool finishing_ = false;
    bool stopping_ = false;
    Failure failure_;
    std::exception_ptr thrown_;
    unsigned char digest_[kSha256Size] = {};
};
