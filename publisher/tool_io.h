#pragma once
// The publisher tool's input and output: UTF-16 paths, UTF-8 messages, files
// written so that nothing half-done is ever left under a final name.
#include "diagnosis/failure.h"

#include <windows.h>

#include <cstdint>
#include <string>

std::string Utf8(const std::wstring& text);

// Writes to standard output as it stands (a record keeps its LF line ends).
void PrintOut(const std::string& text);
// Writes one message line to standard error.
void PrintError(const std::string& text);

// What the tool refuses or fails at: why, as a reason of the one table (so a
// test can tell refusals apart), and what it concerns (a file, an option),
// which the reason's words follow when printed.
struct ToolFailure {
    Failure failure;
    std::string about;  // empty: the reason's words say it all

    bool failed() const { return failure.failed(); }
};

ToolFailure About(const std::wstring& path, const Failure& failure);
ToolFailure About(const std::string& what, const Failure& failure);

// "RenewerPublish: <about>: <reason>: <its words>", as a diagnosis line
// names a failure, with Windows's own words for a Win32 error; returns 1,
// the exit code of a failed command.
int PrintFailure(const ToolFailure& failure);

// Creates the folder when it does not exist.
Failure EnsureFolder(const std::wstring& path);

// What Windows says of a Win32 error code, in English; empty when nothing.
std::string Win32Words(DWORD error);
