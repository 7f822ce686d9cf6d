#include "fetch/bounded_call.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

// Shared by the caller and the call's thread, which may outlive the caller's wait.
struct CallState {
    std::mutex mutex;
    std::condition_variable done;
    bool returned = false;
};

}  // namespace

bool CallWithin(const std::function<void()>& call, const Deadline& deadline, const std::function<void()>& abandon)
{
    std::shared_ptr<CallState> state(new (std::nothrow) CallState);
    std::thread thread;
    try {
        if (!state)
            throw std::bad_alloc();
        thread = std::thread([state, call] {
            call();
            std::lock_guard<std::mutex> lock(state->mutex);
            state->returned = true;
            state->done.notify_one();
        });
    } catch (const std::exception&) {
        // No thread to spare: the call runs here, bounded only by its waits.
        call();
        return true;
    }
    bool returned = false;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        for (;;) {
            const uint32_t left = WaitBoundMs(deadline, UINT32_MAX, GetTickCount64());
            if (state->returned || left == 0)
                break;
            state->done.wait_for(lock, std::chrono::milliseconds(left));
        }
        returned = state->returned;
    }
    if (returned) {
        thread.join();
        return true;
    }
    abandon();
    thread.detach();
    return false;
}
