#pragma once
#include "folder/folder_object_name.h"

#include <string>

// The name of `object` for the game folder, which is the current directory.
// False when the folder's path cannot be had: then no name would be the
// folder's own, and the caller goes on without the object.
bool GameFolderObjectName(FolderObject object, std::wstring& name);
