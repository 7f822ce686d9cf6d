// Test stand-in for the launcher, for Installer and for the package.
//
// On start it appends one line to "<own path>.log" (UTF-8), or, when the
// environment names a folder in STANDIN_LOG_DIR (for a read-only game folder),
// to "<that folder>\<own file name>.log":
//     <tag> TAB <command line> TAB <current directory> LF
// then runs the script appended to its own file after the marker line
// "#STANDIN-SCRIPT#" (Windows ignores bytes after the image), one command a line:
//     tag TEXT            (read before logging) the log line's first field
//     hold                wait while "<own path>.hold" exists (at most 120 s)
//     sleep MS
//     exit N              exit code N (default 0)
//     write FILE TEXT     create FILE holding TEXT
//     copyself DEST [TAG] copy own image without script to DEST, with "tag TAG" as its script
//     spawn CMDLINE       start a program and do not wait for it
//     waitidle CMDLINE    start a program, wait (unbounded) until it is input-idle, log "idle"
//     lock FILE MS        hold FILE open, sharing nothing, for MS milliseconds or until
//                         "<own path>.release" exists
//     scan MS             as security software does: while "<own path>.hold" exists (at
//                         most 120 s), open every file that appears or changes in the
//                         current folder or its Bin, for reading, sharing read and write
//                         but not delete, and hold it MS milliseconds; logs "scanning"
//                         once it knows what was there, and "held NAME" for each hold
//     startin DIR CMDLINE start a program with DIR as its current directory, wait for it
//                         (at most 120 s), log "in DIR exit N" and exit with its code N
//     startinshort DIR CMDLINE  the same, DIR spelled by GetShortPathName first (8.3 names)
//     lockfolder          as Installer does: take Installer's mutex of the game folder
//                         (exit 1 when another holds it), keep it until exit, and tell
//                         the waiting Renewer
#include "folder_lock.h"
#include "installer_handover.h"

#include <windows.h>

#include <fstream>
#include <map>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The marker "\n#STANDIN-SCRIPT#\n", each byte but the line feeds one higher:
// stored plainly, it would be found inside this very image.
const char kEncodedMarker[] = "\n$TUBOEJO.TDSJQU$\n";

std::string ScriptMarker()
{
    std::string marker = kEncodedMarker;
    for (char& c : marker) {
        if (c != '\n')
            --c;
    }
    return marker;
}

std::string ToUtf8(const std::wstring& wide)
{
    if (wide.empty())
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring OwnPath()
{
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    return std::wstring(path, n);
}

std::wstring LogPath(const std::wstring& self)
{
    wchar_t folder[MAX_PATH * 4];
    const DWORD n = GetEnvironmentVariableW(L"STANDIN_LOG_DIR", folder, MAX_PATH * 4);
    if (n == 0 || n >= MAX_PATH * 4)
        return self + L".log";
    const size_t slash = self.find_last_of(L"\\/");
    return std::wstring(folder, n) + L"\\" + self.substr(slash == std::wstring::npos ? 0 : slash + 1) + L".log";
}

std::string ReadAll(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void AppendLog(const std::wstring& path, const std::string& line)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

// Name (relative to the current folder) -> last write time, of the files in
// the current folder and its Bin, the scanner's own files left out.
std::map<std::string, ULONGLONG> ListFiles(const std::string& ownName)
{
    std::map<std::string, ULONGLONG> files;
    for (const std::string folder : {"", "Bin\\"}) {
        WIN32_FIND_DATAA found;
        const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do {
            const std::string name = folder + found.cFileName;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || name.compare(0, ownName.size(), ownName) == 0)
                continue;
            files[name] = (static_cast<ULONGLONG>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                          found.ftLastWriteTime.dwLowDateTime;
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return files;
}

void Scan(const std::wstring& self, DWORD holdMs)
{
    const std::wstring hold = self + L".hold";
    const size_t slash = self.find_last_of(L"\\/");
    const std::string ownName = ToUtf8(self.substr(slash == std::wstring::npos ? 0 : slash + 1));
    std::map<std::string, ULONGLONG> known = ListFiles(ownName);
    AppendLog(LogPath(self), "scanning\n");
    struct Held {
        HANDLE handle;
        ULONGLONG until;
    };
    std::vector<Held> held;
    const ULONGLONG end = GetTickCount64() + 120000;
    while (GetTickCount64() < end && GetFileAttributesW(hold.c_str()) != INVALID_FILE_ATTRIBUTES) {
        for (const auto& file : ListFiles(ownName)) {
            const auto before = known.find(file.first);
            if (before != known.end() && before->second == file.second)
                continue;
            known[file.first] = file.second;
            const HANDLE handle = CreateFileA(file.first.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE)
                continue;
            held.push_back({handle, GetTickCount64() + holdMs});
            AppendLog(LogPath(self), "held " + file.first + "\n");
        }
        const ULONGLONG now = GetTickCount64();
        for (size_t i = 0; i < held.size();) {
            if (held[i].until <= now) {
                CloseHandle(held[i].handle);
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        Sleep(10);
    }
    for (const Held& h : held)
        CloseHandle(h.handle);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const std::wstring self = OwnPath();
    const std::string image = ReadAll(self);
    const std::string marker = ScriptMarker();
    const size_t markerAt = image.find(marker);
    const std::string script = markerAt == std::string::npos ? std::string() : image.substr(markerAt + marker.size());
    const std::string plainImage = image.substr(0, markerAt);

    std::vector<std::string> lines;
    std::istringstream scriptStream(script);
    for (std::string line; std::getline(scriptStream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }

    std::string tag;
    for (const std::string& line : lines) {
        if (line.compare(0, 4, "tag ") == 0)
            tag = line.substr(4);
    }
    wchar_t cwd[MAX_PATH * 4];
    const DWORD cwdLength = GetCurrentDirectoryW(MAX_PATH * 4, cwd);
    AppendLog(LogPath(self),
              tag + "\t" + ToUtf8(GetCommandLineW()) + "\t" + ToUtf8(std::wstring(cwd, cwdLength)) + "\n");

    int exitCode = 0;
    ScopedHandle folderLock;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "hold") {
            const std::wstring hold = self + L".hold";
            for (int i = 0; i < 1200 && GetFileAttributesW(hold.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
                Sleep(100);
        } else if (command == "sleep") {
            DWORD ms = 0;
            words >> ms;
            Sleep(ms);
        } else if (command == "exit") {
            words >> exitCode;
        } else if (command == "write") {
            std::string file, text;
            words >> file;
            std::getline(words >> std::ws, text);
            std::ofstream(file.c_str(), std::ios::binary) << text;
        } else if (command == "copyself") {
            std::string dest, newTag;
            words >> dest >> newTag;
            std::ofstream out(dest.c_str(), std::ios::binary);
            out << plainImage;
            if (!newTag.empty())
                out << marker << "tag " << newTag << "\n";
        } else if (command == "spawn") {
            std::string commandLine;
            std::getline(words >> std::ws, commandLine);
            STARTUPINFOA startup = {};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION started = {};
            if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &started)) {
                CloseHandle(started.hProcess);
                CloseHandle(started.hThread);
            }
        } else if (command == "lockfolder") {
            if (LockFolderForInstaller(folderLock).failed())
                return 1;
            AnnounceInstallerHolds();
        } else if (command == "startin" || command == "startinshort") {
            std::string dir, commandLine;
            words >> dir;
            std::getline(words >> std::ws, commandLine);
            if (command == "startinshort") {
                char shortDir[MAX_PATH * 4];
                const DWORD n = GetShortPathNameA(dir.c_str(), shortDir, sizeof shortDir);
                if (n > 0 && n < sizeof shortDir)
                    dir.assign(shortDir, n);
            }
            STARTUPINFOA startup = {};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION started = {};
            if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &startup,
                                &started)) {
                AppendLog(LogPath(self), "in " + dir + " not started\n");
                return 1;
            }
            DWORD code = 1;
            WaitForSingleObject(started.hProcess, 120000);
            GetExitCodeProcess(started.hProcess, &code);
            CloseHandle(started.hProcess);
            CloseHandle(started.hThread);
            AppendLog(LogPath(self), "in " + dir + " exit " + std::to_string(code) + "\n");
            exitCode = static_cast<int>(code);
        } else if (command == "waitidle") {
            // What WinExec does when its caller has user32 loaded. Loaded
            // here only, so that no other command changes the stand-in.
            std::string commandLine;
            std::getline(words >> std::ws, commandLine);
            using WaitForIdle = DWORD(WINAPI*)(HANDLE, DWORD);
            const HMODULE user32 = LoadLibraryW(L"user32.dll");
            const WaitForIdle waitForIdle = reinterpret_cast<WaitForIdle>(
                reinterpret_cast<void (*)()>(GetProcAddress(user32, "WaitForInputIdle")));
            STARTUPINFOA startup = {};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION started = {};
            if (waitForIdle != nullptr && CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                                         nullptr, &startup, &started)) {
                const DWORD waited = waitForIdle(started.hProcess, INFINITE);
                AppendLog(LogPath(self), waited == 0 ? "idle\n" : "not idle\n");
                CloseHandle(started.hProcess);
                CloseHandle(started.hThread);
            }
        } else if (command == "scan") {
            DWORD ms = 0;
            words >> ms;
            Scan(self, ms);
        } else if (command == "lock") {
            std::string file;
            DWORD ms = 0;
            words >> file >> ms;
            HANDLE held = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            AppendLog(LogPath(self), held == INVALID_HANDLE_VALUE ? "lock failed\n" : "locked\n");
            const std::wstring release = self + L".release";
            for (DWORD slept = 0; slept < ms && GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES;
                 slept += 50)
                Sleep(50);
            if (held != INVALID_HANDLE_VALUE)
                CloseHandle(held);
        }
    }
    return exitCode;
}
