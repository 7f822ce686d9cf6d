#include "folder/folder_object_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string LockName(const std::u16string& path)
{
    return FolderObjectName(FolderObject::RenewerLock, path);
}

}  // namespace

TEST(FolderObjectName, SpellingsOfOneFolderShareTheName)
{
    const struct {
        std::u16string path, sameFolder;
    } cases[] = {
        {u"C:\\Games\\Kestrova", u"c:\\games\\KESTROVA"},
        {u"C:\\Games\\Kestrova", u"C:\\Games\\Kestrova\\"},
        {u"C:\\Games\\Kestrova", u"C:\\Games\\Kestrova\\\\"},
        {u"C:\\", u"c:\\"},  // the root folder keeps its drive
        {u"\\\\server\\share\\Kestrova", u"\\\\SERVER\\Share\\Kestrova\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LockName(c.path), LockName(c.sameFolder));
}

TEST(FolderObjectName, OtherFoldersGetOtherNames)
{
    const struct {
        std::u16string path, otherFolder;
    } cases[] = {
        {u"C:\\Games\\Kestrova", u"C:\\Games\\Kestrova2"},
        {u"C:\\Games\\Kestrova", u"D:\\Games\\Kestrova"},
        {u"C:\\Games\\Kestrova", u"C:\\Games"},
        {u"C:\\", u"D:\\"},
        // U+6E38 and "8" share their low byte: both bytes of a unit count.
        {u"C:\\\u6e38\u620f", u"C:\\8\u620f"},
    };
    for (const auto& c : cases)
        EXPECT_NE(LockName(c.path), LockName(c.otherFolder));
}

TEST(FolderObjectName, EachObjectHasItsOwnName)
{
    const std::u16string folder = u"C:\\Games\\Kestrova";
    const std::string renewer = FolderObjectName(FolderObject::RenewerLock, folder);
    const std::string installer = FolderObjectName(FolderObject::InstallerLock, folder);
    const std::string holds = FolderObjectName(FolderObject::InstallerHolds, folder);
    // A mutex and an event may not share a name, and neither lock may stand
    // for the other.
    EXPECT_NE(renewer, installer);
    EXPECT_NE(renewer, holds);
    EXPECT_NE(installer, holds);
}

TEST(FolderObjectName, NameIsAValidSessionObjectName)
{
    // The deepest path Windows allows still gives a short name with no
    // backslash after the namespace.
    const std::u16string paths[] = {
        u"C:\\",
        u"C:\\Program Files (x86)\\Kestrova\\\u6e38\u620f",
        u"\\\\?\\C:\\" + std::u16string(32000, u'x'),
    };
    for (const auto& path : paths) {
        const std::string name = LockName(path);
        ASSERT_EQ(name.compare(0, 6, "Local\\"), 0) << name;
        EXPECT_EQ(name.find('\\', 6), std::string::npos) << name;
        EXPECT_LT(name.size(), 64u) << name;
    }
}

TEST(FolderObjectName, StaysTheSameFromReleaseToRelease)
{
    // A Renewer hands over to an Installer that a package may have replaced:
    // both must derive the same names, whatever release each comes from.
    EXPECT_EQ(FolderObjectName(FolderObject::RenewerLock, u"C:\\Games\\Kestrova"),
              "Local\\KestrovaRenewer.renewer.1ebd7f4e1f141f4a");
    EXPECT_EQ(FolderObjectName(FolderObject::InstallerLock, u"C:\\"),
              "Local\\KestrovaRenewer.installer.ec15e89d81b27a4c");
}
