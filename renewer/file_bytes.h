#pragma once
#include <string>

// Reads a whole small file as bytes; false when it does not open. Raw bytes
// let each caller apply its own rules (text mode, a note's format) the same
// way whichever C runtime the program was built with.
bool ReadWholeFile(const char* path, std::string& content);
