#include "tool_io.h"

#include "win32_holders.h"

#include <vector>

namespace {

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty())
        return std::wstring();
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
    if (GetConsoleMode(output, &mode)) {
        const std::wstring wide = Wide(text);
        WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    for (size_t at = 0; at < text.size(); at += written) {
        if (!WriteFile(output, text.data() + at, static_cast<DWORD>(text.size() - at), &written, nullptr) ||
            written == 0)
            return;
    }
}

std::string WriteAll(HANDLE file, const std::string& bytes)
{
    DWORD written = 0;
    for (size_t at = 0; at < bytes.size(); at += written) {
        const DWORD chunk = static_cast<DWORD>(bytes.size() - at < (1u << 30) ? bytes.size() - at : (1u << 30));
        if (!WriteFile(file, bytes.data() + at, chunk, &written, nullptr) || written == 0)
            return Win32ErrorText(GetLastError());
    }
    if (!FlushFileBuffers(file))
        return Win32ErrorText(GetLastError());
    return std::string();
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
    Print(STD_ERROR_HANDLE, "RenewerPublish: " + text + "\n");
}

std::string Win32ErrorText(DWORD error)
{
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring what = length != 0 ? std::wstring(message, length) : std::wstring();
    LocalFree(message);
    while (!what.empty() && (what.back() == L'\r' || what.back() == L'\n' || what.back() == L' ' || what.back() == L'.'))
        what.pop_back();
    return "(error " + std::to_string(error) + (what.empty() ? "" : ": " + Utf8(what)) + ")";
}

std::string ReadWholeFile(const std::wstring& path, std::string& bytes)
{
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file.valid() || !GetFileSizeEx(file.get(), &size))
        return Utf8(path) + " cannot be read " + Win32ErrorText(GetLastError());
    // Keys and records are small; anything this large is the wrong file.
    if (size.QuadPart > (16 << 20))
        return Utf8(path) + " is too large for a key or a record";
    std::string content(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    for (size_t at = 0; at < content.size(); at += read) {
        if (!ReadFile(file.get(), &content[at], static_cast<DWORD>(content.size() - at), &read, nullptr) || read == 0)
            return Utf8(path) + " cannot be read " + Win32ErrorText(GetLastError());
    }
    bytes.swap(content);
    return std::string();
}

std::string WriteNewFile(const std::wstring& path, const std::string& bytes)
{
    ScopedHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return Utf8(path) + " already exists; it is left as it is";
        return Utf8(path) + " cannot be created " + Win32ErrorText(error);
    }
    const std::string problem = WriteAll(file.get(), bytes);
    if (problem.empty())
        return problem;
    file.reset();
    DeleteFileW(path.c_str());  // it is ours, and holds a part only
    return Utf8(path) + " cannot be written " + problem;
}

std::string ReplaceFileContent(const std::wstring& path, const std::string& bytes)
{
    // Beside the target, so the rename stays on one volume; named by the
    // process so two runs never share one.
    const std::wstring temporary = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    ScopedHandle file(
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return Utf8(temporary) + " cannot be created " + Win32ErrorText(GetLastError());
    std::string problem = WriteAll(file.get(), bytes);
    file.reset();
    if (problem.empty() &&
        !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        problem = "cannot take the name " + Utf8(path) + " " + Win32ErrorText(GetLastError());
    if (!problem.empty()) {
        DeleteFileW(temporary.c_str());
        return Utf8(temporary) + ": " + problem;
    }
    return std::string();
}

std::string EnsureFolder(const std::wstring& path)
{
    if (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return std::string();
        return Utf8(path) + " exists and is not a folder";
    }
    return "the folder " + Utf8(path) + " cannot be created " + Win32ErrorText(GetLastError());
}
