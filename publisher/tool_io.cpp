/*
 * Converts between UTF-16 and UTF-8 with the Win32 code-page functions and prints the tool's
 * messages. Print writes UTF-16 to a console and raw UTF-8 bytes to anything else. PrintError
 * prefixes the program name and ends the line. PrintFailure builds one line from a ToolFailure,
 * adding Windows's wording when the reason's number table marks `a` as a Win32 error. EnsureFolder
 * creates a folder or accepts one that already exists.
 */
#include "tool_io.h"

#include "program_name.h"
#include "small_file.h"

namespace {

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty())
        return std::wstring();
    // The first call, with no buffer, measures the output length and the second converts into a
    // string of exactly that size. Empty input returns earlier, since a zero length makes the call
    // fail.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
    return wide;
}

// A console shows UTF-16 text; a pipe or a file gets the UTF-8 bytes.
void Print(DWORD which, const std::string& text)
{
    const HANDLE output = GetStdHandle(which);
    DWORD mode = 0;
    DWORD written = 0;
    // GetConsoleMode succeeds only on a console handle, which is how a console is told apart from
    // a pipe or file.
    if (GetConsoleMode(output, &mode)) {
        const std::wstring wide = Wide(text);
        WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    size_t sent = 0;
    WriteBytes(output, text.data(), text.size(), Reason::FileNotWritten, sent);  // nowhere to report to
}

}  // namespace

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], length, nullptr, nullptr);
    return utf8;
}

void PrintOut(const std::string& text)
{
    Print(STD_OUTPUT_HANDLE, text);
}

void PrintError(const std::string& text)
{
    Print(STD_ERROR_HANDLE, std::string(kProgramName) + ": " + text + "\n");
}

std::string Win32Words(DWORD error)
{
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // Windows allocates `message`, and LocalFree releases it. Trailing CR, LF, spaces and full
    // stops are stripped so the words fit mid-line; "Access is denied.\r\n" becomes "Access is
    // denied".
    std::wstring what = length != 0 ? std::wstring(message, length) : std::wstring();
    LocalFree(message);
    while (!what.empty() && (what.back() == L'\r' || what.back() == L'\n' || what.back() == L' ' || what.back() == L'.'))
        what.pop_back();
    return Utf8(what);
}

ToolFailure About(const std::wstring& path, const Failure& failure)
{
    return ToolFailure{failure, Utf8(path)};
}

ToolFailure About(const std::string& what, const Failure& failure)
{
    return ToolFailure{failure, what};
}

int PrintFailure(const ToolFailure& failure)
{
    std::string line = failure.about.empty() ? std::string() : failure.about + ": ";
    line += DescribeFailure(failure.failure);
    // The table says which numbers are Win32 errors; Windows words them best.
    if (std::string(ReasonNumbers(failure.failure.reason)).rfind("a = Win32 error", 0) == 0) {
        const std::string words = Win32Words(static_cast<DWORD>(failure.failure.a));
        if (!words.empty())
            line += ": " + words;
    }
    PrintError(line);
    return 1;
}

Failure EnsureFolder(const std::wstring& path)
{
    // An existing path passes only if it is a directory; a file of that name gives NotAFolder.
    if (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return kSuccess;
        return Fail(Reason::NotAFolder);
    }
    return Fail(Reason::FolderNotCreated, GetLastError());
}
