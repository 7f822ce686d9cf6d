#include "console.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

HANDLE ConsoleOutput = nullptr;

// Console results are not acted on: a player without a console window still
// gets the update, and there is nowhere else to report to.

namespace {

struct ConsoleWriter {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::wstring> lines;
    bool ready = false;  // the console exists
    bool busy = false;   // a line is being written
    bool closing = false;
    std::thread thread;

    // A run that ends without closing the console (an allocation failure
    // caught at the entry point) must not abort in std::thread's destructor.
    ~ConsoleWriter()
    {
        if (thread.joinable())
            thread.detach();
    }
};

ConsoleWriter Writer;

void WriteNow(const std::wstring& text)
{
    DWORD written = 0;
    WriteConsoleW(ConsoleOutput, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void Allocate()
{
    AllocConsole();
    ConsoleOutput = GetStdHandle(STD_OUTPUT_HANDLE);
}

// Nothing here allocates (ConsoleWrite makes each line on the caller's
// thread, and the line is moved out of the queue), so nothing can throw out
// of this thread.
void WriterThread()
{
    Allocate();
    std::unique_lock<std::mutex> lock(Writer.mutex);
    Writer.ready = true;
    Writer.changed.notify_all();
    for (;;) {
        Writer.changed.wait(lock, [] { return Writer.closing || !Writer.lines.empty(); });
        if (Writer.lines.empty())
            return;  // closing, and nothing left to write
        const std::wstring line = std::move(Writer.lines.front());
        Writer.lines.pop_front();
        Writer.busy = true;
        lock.unlock();
        WriteNow(line);
        lock.lock();
        Writer.busy = false;
        Writer.changed.notify_all();
    }
}

// Returns once every line handed over so far is on the console.
void Drain()
{
    std::unique_lock<std::mutex> lock(Writer.mutex);
    Writer.changed.wait(lock, [] { return Writer.ready && Writer.lines.empty() && !Writer.busy; });
}

}  // namespace

void OpenConsole()
{
    Writer.closing = false;
    Writer.ready = false;
    try {
        Writer.thread = std::thread(WriterThread);
    } catch (const std::system_error&) {
        Allocate();  // no thread: write on this one
    }
}

void ConsoleWrite(const wchar_t* text)
{
    if (!Writer.thread.joinable()) {
        WriteNow(text);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(Writer.mutex);
        Writer.lines.emplace_back(text);
    }
    Writer.changed.notify_all();
}

void WaitForKey()
{
    if (Writer.thread.joinable())
        Drain();
    std::system("pause");
}

void CloseConsole()
{
    if (Writer.thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(Writer.mutex);
            Writer.closing = true;
        }
        Writer.changed.notify_all();
        Writer.thread.join();
    }
    CloseHandle(ConsoleOutput);
    ConsoleOutput = nullptr;
    FreeConsole();
}
