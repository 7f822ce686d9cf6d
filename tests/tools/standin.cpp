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
//     lock FILE MS [read] hold FILE open, sharing nothing (with "read": sharing reading), for
//                         MS milliseconds or until "<own path>.release" exists
//     delete FILE         delete FILE
//     append FILE TEXT    add TEXT to the end of FILE
//     flip FILE           invert every bit of FILE's last byte (its size stays)
//     passon CMDLINE      start CMDLINE followed by the arguments this stand-in was given,
//                         and do not wait for it: an Installer stand-in that changes the
//                         package between Renewer's check and the real Installer's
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

// The stand-in's own file read at start: the image without its script, and
// the script's lines.
struct Script {
    std::string marker;
    std::string plainImage;
    std::vector<std::string> lines;
};

Script ReadScript(const std::wstring& self)
{
    Script script;
    const std::string image = ReadAll(self);
    script.marker = ScriptMarker();
    const size_t markerAt = image.find(script.marker);
    script.plainImage = image.substr(0, markerAt);
    const size_t scriptAt = markerAt == std::string::npos ? image.size() : markerAt + script.marker.size();
    std::istringstream text(image.substr(scriptAt));
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            script.lines.push_back(line);
    }
    return script;
}

// The log line of the start: the tag the script names, the command line and
// the current directory.
void LogStart(const std::wstring& self, const Script& script)
{
    std::string tag;
    for (const std::string& line : script.lines) {
        if (line.compare(0, 4, "tag ") == 0)
            tag = line.substr(4);
    }
    wchar_t cwd[MAX_PATH * 4];
    const DWORD cwdLength = GetCurrentDirectoryW(MAX_PATH * 4, cwd);
    AppendLog(LogPath(self),
              tag + "\t" + ToUtf8(GetCommandLineW()) + "\t" + ToUtf8(std::wstring(cwd, cwdLength)) + "\n");
}

// What the commands share: the stand-in's own path and file, the folder
// lock it may take (held until it exits) and the exit code so far.
struct StandIn {
    std::wstring self;
    Script script;
    ScopedHandle folderLock;
    int exitCode = 0;
};

std::string RestOfLine(std::istringstream& words)
{
    std::string rest;
    std::getline(words >> std::ws, rest);
    return rest;
}

// Starts `commandLine` in `dir` (nullptr: this one's); the caller closes the handles.
bool StartProcess(std::string commandLine, const char* dir, PROCESS_INFORMATION& started)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    started = {};
    return CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, dir, &startup, &started) != 0;
}

void CloseProcess(const PROCESS_INFORMATION& started)
{
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
}

void Hold(const StandIn& standIn)
{
    const std::wstring hold = standIn.self + L".hold";
    for (int i = 0; i < 1200 && GetFileAttributesW(hold.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
}

void CopySelf(const StandIn& standIn, std::istringstream& words)
{
    std::string dest, newTag;
    words >> dest >> newTag;
    std::ofstream out(dest.c_str(), std::ios::binary);
    out << standIn.script.plainImage;
    if (!newTag.empty())
        out << standIn.script.marker << "tag " << newTag << "\n";
}

void Spawn(std::istringstream& words)
{
    PROCESS_INFORMATION started;
    if (StartProcess(RestOfLine(words), nullptr, started))
        CloseProcess(started);
}

// startin and startinshort; false when the program did not start.
bool StartIn(StandIn& standIn, bool shortName, std::istringstream& words)
{
    std::string dir;
    words >> dir;
    const std::string commandLine = RestOfLine(words);
    if (shortName) {
        char shortDir[MAX_PATH * 4];
        const DWORD n = GetShortPathNameA(dir.c_str(), shortDir, sizeof shortDir);
        if (n > 0 && n < sizeof shortDir)
            dir.assign(shortDir, n);
    }
    PROCESS_INFORMATION started;
    if (!StartProcess(commandLine, dir.c_str(), started)) {
        AppendLog(LogPath(standIn.self), "in " + dir + " not started\n");
        return false;
    }
    DWORD code = 1;
    WaitForSingleObject(started.hProcess, 120000);
    GetExitCodeProcess(started.hProcess, &code);
    CloseProcess(started);
    AppendLog(LogPath(standIn.self), "in " + dir + " exit " + std::to_string(code) + "\n");
    standIn.exitCode = static_cast<int>(code);
    return true;
}

// What WinExec does when its caller has user32 loaded. Loaded here only, so
// that no other command changes the stand-in.
void WaitIdle(const StandIn& standIn, std::istringstream& words)
{
    const std::string commandLine = RestOfLine(words);
    using WaitForIdle = DWORD(WINAPI*)(HANDLE, DWORD);
    const HMODULE user32 = LoadLibraryW(L"user32.dll");
    const WaitForIdle waitForIdle =
        reinterpret_cast<WaitForIdle>(reinterpret_cast<void (*)()>(GetProcAddress(user32, "WaitForInputIdle")));
    PROCESS_INFORMATION started;
    if (waitForIdle != nullptr && StartProcess(commandLine, nullptr, started)) {
        const DWORD waited = waitForIdle(started.hProcess, INFINITE);
        AppendLog(LogPath(standIn.self), waited == 0 ? "idle\n" : "not idle\n");
        CloseProcess(started);
    }
}

void Lock(const StandIn& standIn, std::istringstream& words)
{
    std::string file, share;
    DWORD ms = 0;
    words >> file >> ms >> share;
    HANDLE held = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, share == "read" ? FILE_SHARE_READ : 0,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    AppendLog(LogPath(standIn.self), held == INVALID_HANDLE_VALUE ? "lock failed\n" : "locked\n");
    const std::wstring release = standIn.self + L".release";
    for (DWORD slept = 0; slept < ms && GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES; slept += 50)
        Sleep(50);
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
}

void Flip(std::istringstream& words)
{
    std::string file;
    words >> file;
    std::fstream data(file.c_str(), std::ios::in | std::ios::out | std::ios::binary);
    data.seekg(-1, std::ios::end);
    const int last = data.get();
    data.seekp(-1, std::ios::end);
    data.put(static_cast<char>(~last));
}

// The arguments this stand-in was given: its command line after its own
// name (quoted, or up to the first blank).
std::string OwnArguments()
{
    const std::string line = ToUtf8(GetCommandLineW());
    size_t end = line.empty() || line[0] != '"' ? line.find_first_of(" \t") : line.find('"', 1);
    if (end != std::string::npos && line[0] == '"')
        ++end;
    return end == std::string::npos ? std::string() : line.substr(end);
}

void PassOn(std::istringstream& words)
{
    PROCESS_INFORMATION started;
    if (StartProcess(RestOfLine(words) + OwnArguments(), nullptr, started))
        CloseProcess(started);
}

// Runs one line of the script; false when the stand-in must exit at once with 1.
bool RunCommand(StandIn& standIn, const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    DWORD ms = 0;
    if (command == "hold") {
        Hold(standIn);
    } else if (command == "sleep") {
        words >> ms;
        Sleep(ms);
    } else if (command == "exit") {
        words >> standIn.exitCode;
    } else if (command == "write") {
        std::string file;
        words >> file;
        std::ofstream(file.c_str(), std::ios::binary) << RestOfLine(words);
    } else if (command == "copyself") {
        CopySelf(standIn, words);
    } else if (command == "spawn") {
        Spawn(words);
    } else if (command == "lockfolder") {
        if (LockFolderForInstaller(standIn.folderLock).failed())
            return false;
        AnnounceInstallerHolds();
    } else if (command == "startin" || command == "startinshort") {
        return StartIn(standIn, command == "startinshort", words);
    } else if (command == "waitidle") {
        WaitIdle(standIn, words);
    } else if (command == "scan") {
        words >> ms;
        Scan(standIn.self, ms);
    } else if (command == "lock") {
        Lock(standIn, words);
    } else if (command == "delete") {
        std::string file;
        words >> file;
        DeleteFileA(file.c_str());
    } else if (command == "append") {
        std::string file;
        words >> file;
        std::ofstream(file.c_str(), std::ios::binary | std::ios::app) << RestOfLine(words);
    } else if (command == "flip") {
        Flip(words);
    } else if (command == "passon") {
        PassOn(words);
    }
    return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    StandIn standIn;
    standIn.self = OwnPath();
    standIn.script = ReadScript(standIn.self);
    LogStart(standIn.self, standIn.script);
    for (const std::string& line : standIn.script.lines) {
        if (!RunCommand(standIn, line))
            return 1;
    }
    return standIn.exitCode;
}
