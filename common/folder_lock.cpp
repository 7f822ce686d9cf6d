#include "folder_lock.h"

#include "game_folder_objects.h"

#include <string>

namespace {

Failure TakeFolderLock(FolderObject lock, Reason busy, ScopedHandle& held)
{
    std::wstring name;
    if (!GameFolderObjectName(lock, name))
        return kSuccess;
    ScopedHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
    if (!mutex.valid())
        return kSuccess;
    const DWORD waited = WaitForSingleObject(mutex.get(), 0);
    if (waited == WAIT_TIMEOUT)
        return Fail(busy);
    // WAIT_ABANDONED: the last holder was killed and the folder is free;
    // this process owns the mutex now all the same.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        held.reset(mutex.release());
    return kSuccess;
}

// A named object exists only while some process has it open. Renewer looks
// for Installer's mutex without taking it, even for a moment: an Installer
// starting just then would find it taken and leave its package unrun.
bool FolderLockIsOpen(FolderObject lock)
{
    std::wstring name;
    if (!GameFolderObjectName(lock, name))
        return false;
    const ScopedHandle existing(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
    return existing.valid();
}

}  // namespace

Failure LockFolderForRenewer(ScopedHandle& held)
{
    const Failure failure = TakeFolderLock(FolderObject::RenewerLock, Reason::RenewerRunning, held);
    if (failure.failed())
        return failure;
    // Looked for only once Renewer holds its own mutex: an Installer started
    // by the Renewer before holds Installer's by then (see the hand-over).
    if (FolderLockIsOpen(FolderObject::InstallerLock))
        return Fail(Reason::InstallerRunning);
    return kSuccess;
}

Failure LockFolderForInstaller(ScopedHandle& held)
{
    return TakeFolderLock(FolderObject::InstallerLock, Reason::InstallerRunning, held);
}

void AwaitRenewersLeaving(DWORD ms)
{
    std::wstring name;
    if (!GameFolderObjectName(FolderObject::RenewerLock, name))
        return;
    // Opened, never created: when it does not exist, no Renewer holds it.
    const ScopedHandle mutex(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str()));
    if (!mutex.valid())
        return;
    // Taken for a moment only, and given back at once: a Renewer starting
    // just then stands aside as it would for any other Renewer.
    const DWORD waited = WaitForSingleObject(mutex.get(), ms);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        ReleaseMutex(mutex.get());
}
