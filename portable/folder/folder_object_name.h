#pragma once
#include <string>

// The named kernel objects through which Renewer and Installer of one game
// folder learn about each other.
enum class FolderObject {
    RenewerLock,     // mutex: a Renewer is at work in the folder
    InstallerLock,   // mutex: an Installer is at work in the folder
    InstallerHolds,  // event: the Installer a Renewer started holds its mutex
};

// The object's name for the game folder at `folderPath`, a full path in
// UTF-16 that the caller has already upper-cased for letters beyond ASCII.
// Spellings of one folder that differ in ASCII letter case or in trailing
// backslashes give one name. The name lies in the session namespace
// ("Local\"), holds no further backslash and has the same short length for
// every path, so even the longest path makes a valid object name.
std::string FolderObjectName(FolderObject object, const std::u16string& folderPath);
