#include "fetch/bounded_call.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Shared by the caller and the call's thread, which may outlive the caller's wait.
struct CallState {
    std::mutex mutex;
    std::condition_variable done;
    bool returned = false;
    // What the call threw (an allocation refused): thrown again on the
    // caller's thread, since a throw that leaves a thread ends the process.
    std::exception_ptr thrown;
};

}  // namespace

bool CallWithin(const std::function<void()>& call, const Deadline& deadline, const std::function<void()>& abandon)
{
    const std::shared_ptr<CallState> state = std::make_shared<CallState>();
    std::thread thread;
    try {
        thread = std::thread([state, call] {
            std::exception_ptr thrown;
            try {
                call();
            } catch (...) {
                thrown = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(state->mutex);
            state->thrown = thrown;
            state->returned = true;
            state->done.notify_one();
        });
    } catch (const std::system_error&) {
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
        if (state->thrown)
            std::rethrow_exception(state->thrown);
        return true;
    }
    abandon();
    thread.detach();
    return false;
}
