#include "installer_handover.h"

#include "game_folder_objects.h"

#include <string>

HANDLE PrepareInstallerHandover()
{
    std::wstring name;
    if (!GameFolderObjectName(FolderObject::InstallerHolds, name))
        return nullptr;
    // Manual reset: the signal stays until Renewer has seen it.
    return CreateEventW(nullptr, TRUE, FALSE, name.c_str());
}

void AwaitInstallerHandover(const ScopedHandle& handover)
{
    // Without the event there is nothing to wait for; Renewer then exits as
    // it did before the hand-over existed.
    if (handover.valid())
        WaitForSingleObject(handover.get(), kInstallerHandoverMs);
}

void AnnounceInstallerHolds()
{
    std::wstring name;
    if (!GameFolderObjectName(FolderObject::InstallerHolds, name))
        return;
    // Opened, never created: when it does not exist, no Renewer waits.
    const ScopedHandle handover(OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str()));
    if (handover.valid())
        SetEvent(handover.get());
}
