#pragma once
#include <windows.h>

// Renewer's one console output handle, set when the console is opened.
extern HANDLE ConsoleOutput;

// Opens the console and writes to it on a thread of its own: the console's
// host starts slowly (about a quarter of a second under Wine) and the first
// write waits for it, so the download must not. Lines keep their order;
// waiting for a key and closing the console come after every line written.
void OpenConsole();
void ConsoleWrite(const wchar_t* text);
void WaitForKey();
void CloseConsole();
