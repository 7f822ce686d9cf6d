#include "download/background_hasher.h"

#include "sha256.h"
#include "win32_holders.h"

#include <memory>
#include <new>
#include <system_error>

namespace {

constexpr DWORD kHashBlockSize = 1 << 20;
// How much must have arrived before the hasher is woken for it: little
// enough that what is left to hash after the last byte takes about a
// millisecond.
constexpr uint64_t kWakeBytes = 256 * 1024;

}  // namespace

BackgroundHasher::~BackgroundHasher()
{
    stop();
}

Failure BackgroundHasher::start(const std::string& path)
{
    stop();
    path_ = path;
    available_ = 0;
    woken_ = 0;
    finishing_ = false;
    stopping_ = false;
    failure_ = kSuccess;
    try {
        thread_ = std::thread(&BackgroundHasher::run, this);
    } catch (const std::system_error&) {
        return Fail(Reason::HashUnavailable, GetLastError());
    }
    return kSuccess;
}

void BackgroundHasher::advance(uint64_t available)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        available_ = available;
        // At a line rate the network hands over small pieces, hundreds a
        // second, and under Wine every wake-up is a round trip to its server
        // for both threads. An awake hasher takes what came meanwhile without
        // being told, and finish() wakes it for the rest.
        if (available - woken_ >= kWakeBytes) {
            woken_ = available;
            wake = true;
        }
    }
    if (wake)
        wake_.notify_one();
}

Failure BackgroundHasher::finish(unsigned char digest[kSha256Size])
{
    if (!thread_.joinable())
        return Fail(Reason::HashUnavailable);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_one();
    thread_.join();
    if (failure_.failed())
        return failure_;
    for (size_t i = 0; i < kSha256Size; ++i)
        digest[i] = digest_[i];
    return kSuccess;
}

void BackgroundHasher::stop()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void BackgroundHasher::run()
{
    // The normal priority, as the receiving thread has: at a line rate that
    // thread mostly waits for the network, and a hash at a lower priority
    // falls behind whenever other programs keep the cores busy, to be
    // finished after the last byte while the player waits.
    Sha256 hash(Reason::HashUnavailable);
    Failure failure = hash.start();
    // The writer holds the file open for writing: share that, and let it
    // delete or rename the file once the hash is done.
    ScopedHandle file(CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kHashBlockSize]);
    if (!failure.failed() && !file.valid())
        failure = Fail(Reason::HashUnavailable, GetLastError());
    else if (!failure.failed() && !block)
        failure = Fail(Reason::OutOfMemory);

    uint64_t hashed = 0;
    for (;;) {
        uint64_t target = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || finishing_ || (!failure.failed() && available_ > hashed); });
            if (stopping_)
                return;
            target = available_;
            if (failure.failed() || (finishing_ && hashed == target))
                break;
        }
        while (hashed < target && !failure.failed()) {
            const uint64_t left = target - hashed;
            const DWORD want = left < kHashBlockSize ? static_cast<DWORD>(left) : kHashBlockSize;
            DWORD read = 0;
            if (!ReadFile(file.get(), block.get(), want, &read, nullptr) || read == 0) {
                failure = Fail(Reason::HashUnavailable, GetLastError());
                break;
            }
            failure = hash.add(block.get(), read);
            hashed += read;
        }
    }
    if (!failure.failed())
        failure = hash.finish(digest_);
    failure_ = failure;
}
