#include "owner_only_file.h"

#include "last_error.h"
#include "small_file.h"
#include "win32_holders.h"

#include <windows.h>

#include <vector>

namespace {

// The SID of the user the tool runs as, from its process token.
Failure CurrentUserSid(std::vector<unsigned char>& sid)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return LastErrorFailure(Reason::FileNotCreated);
    const ScopedHandle held(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size))
        return LastErrorFailure(Reason::FileNotCreated);
    const PSID userSid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    const unsigned char* bytes = static_cast<const unsigned char*>(userSid);
    sid.assign(bytes, bytes + GetLengthSid(userSid));
    return kSuccess;
}

Failure WellKnownSid(WELL_KNOWN_SID_TYPE type, std::vector<unsigned char>& sid)
{
    DWORD size = SECURITY_MAX_SID_SIZE;
    sid.resize(size);
    if (!CreateWellKnownSid(type, nullptr, sid.data(), &size))
        return LastErrorFailure(Reason::FileNotCreated);
    sid.resize(size);
    return kSuccess;
}

// An access list granting each SID full access, and nothing to anyone else.
Failure OnlyTheseAcl(const std::vector<std::vector<unsigned char>>& sids, std::vector<unsigned char>& acl)
{
    DWORD size = sizeof(ACL);
    for (const std::vector<unsigned char>& sid : sids)
        size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + static_cast<DWORD>(sid.size());
    acl.assign(size, 0);
    PACL list = reinterpret_cast<PACL>(acl.data());
    if (!InitializeAcl(list, size, ACL_REVISION))
        return LastErrorFailure(Reason::FileNotCreated);
    for (const std::vector<unsigned char>& sid : sids) {
        if (!AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS,
                                 const_cast<PSID>(static_cast<const void*>(sid.data()))))
            return LastErrorFailure(Reason::FileNotCreated);
    }
    return kSuccess;
}

}  // namespace

Failure WriteOwnerOnlyFile(const std::wstring& path, const std::string& bytes)
{
    std::vector<std::vector<unsigned char>> sids(3);
    Failure failure = CurrentUserSid(sids[0]);
    if (!failure.failed())
        failure = WellKnownSid(WinLocalSystemSid, sids[1]);
    if (!failure.failed())
        failure = WellKnownSid(WinBuiltinAdministratorsSid, sids[2]);
    std::vector<unsigned char> acl;
    if (!failure.failed())
        failure = OnlyTheseAcl(sids, acl);
    if (failure.failed())
        return failure;
    SECURITY_DESCRIPTOR descriptor;
    // Protected: nothing the folder would pass on (Users may read, say) is
    // added. The user owns the file even when the tool runs elevated, where
    // Windows would make the Administrators its owner.
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&descriptor, sids[0].data(), FALSE) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return LastErrorFailure(Reason::FileNotCreated);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};

    // Shared with no one while written: nothing can open it and read the
    // key half written, or hold it open to read it afterwards.
    ScopedHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return Fail(Reason::FileExists);
        return Fail(Reason::FileNotCreated, error);
    }
    size_t written = 0;
    failure = WriteBytes(file.get(), bytes.data(), bytes.size(), Reason::FileNotWritten, written);
    if (!failure.failed() && !FlushFileBuffers(file.get()))
        failure = LastErrorFailure(Reason::FileNotWritten);
    if (!failure.failed() && !CloseHandle(file.release()))
        failure = LastErrorFailure(Reason::FileNotWritten);
    if (failure.failed()) {
        file.reset();
        DeleteFileW(path.c_str());  // it is ours, and holds a part only
    }
    return failure;
}
