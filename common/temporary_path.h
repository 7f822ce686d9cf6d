#pragma once
// The temporary name beside a file (see io/temporary_name.h), with this
// process's number and a serial it never gives twice.
#include <string>

std::string TemporaryPathFor(const std::string& path);
std::wstring TemporaryPathFor(const std::wstring& path);
