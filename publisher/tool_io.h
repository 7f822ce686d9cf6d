#pragma once
// The publisher tool's input and output: UTF-16 paths, UTF-8 messages, files
// written so that nothing half-done is ever left under a final name.
#include <windows.h>

#include <cstdint>
#include <string>

std::string Utf8(const std::wstring& text);

// Writes to standard output as it stands (a record keeps its LF line ends).
void PrintOut(const std::string& text);
// Writes one message line to standard error.
void PrintError(const std::string& text);

// Each returns an English problem, or an empty text on success.
std::string ReadWholeFile(const std::wstring& path, std::string& bytes);
// Creates `path`, which must not exist yet, holding `bytes`.
std::string WriteNewFile(const std::wstring& path, const std::string& bytes);
// Replaces or creates `path` through a temporary file beside it and a rename:
// a reader sees the old content or the new, never a part.
std::string ReplaceFileContent(const std::wstring& path, const std::string& bytes);
// Creates the folder when it does not exist.
std::string EnsureFolder(const std::wstring& path);

// "(error N: what Windows says)" for a Win32 error code.
std::string Win32ErrorText(DWORD error);
