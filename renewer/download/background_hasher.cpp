#include "download/background_hasher.h"

#include "file_hash.h"
#include "win32_holders.h"

#include <system_error>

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
    thrown_ = nullptr;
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
        if (available - woken_ >= kHashWakeBytes) {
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
    if (thrown_)
        std::rethrow_exception(thrown_);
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
    // A throw that leaves a thread ends the process: it is handed to finish().
    try {
        failure_ = hashAsItArrives();
    } catch (...) {
        thrown_ = std::current_exception();
    }
}

Failure BackgroundHasher::hashAsItArrives()
{
    // The normal priority, as the receiving thread has: at a line rate that
    // thread mostly waits for the network, and a hash at a lower priority
    // falls behind whenever other programs keep the cores busy, to be
    // finished after the last byte while the player waits.
    FileHash hash(Reason::HashUnavailable);
    // The writer holds the file open for writing: share that, and let it
    // delete or rename the file once the hash is done.
    ScopedHandle file(CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    Failure failure = file.valid() ? hash.start(file.get()) : Fail(Reason::HashUnavailable, GetLastError());
    for (;;) {
        uint64_t target = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock,
                       [&] { return stopping_ || finishing_ || (!failure.failed() && available_ > hash.hashed()); });
            if (stopping_)
                return failure;
            target = available_;
            if (failure.failed() || (finishing_ && hash.hashed() == target))
                break;
        }
        failure = hash.hashUpTo(target);
    }
    if (!failure.failed())
        failure = hash.finish(digest_);
    return failure;
}
