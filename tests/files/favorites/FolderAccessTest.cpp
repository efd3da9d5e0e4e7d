/*
 * Checks on real folders that a saved reference leads back to the same folder, or gives a precise
 * error when it cannot. The FolderAccess tests take a reference with makeReference, change the
 * folder or the reference, then ask resolve for the present path. Identity is volume, inode and
 * birth time together; the mount table supplies the volume's name, so its parsing and lookup are
 * tested here too. Tests that need a lasting identity skip themselves on a filesystem that keeps
 * none.
 */
#include "TALVORN/files/favorites/FolderAccess.h"
#include "platform/files/MountTable.h"
#include "tests/support/MountTableWithout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <time.h>

namespace talvorn {
namespace {

// Real folders on the disk that holds the build tree: the identity rules are about real filesystems.
class FolderAccessTest : public ::testing::Test {
protected:
    // A skip or fatal failure here keeps the test body from running, so the fixture's tests can
    // rely on the build tree having lasting identities.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // References hold resolved paths and the tests compare them as exact strings, so a link
        // above the build tree would make those comparisons fail.
        m_root = QDir(m_dir.path()).canonicalPath();
        const auto probe = m_access.identity(m_root);
        if (!probe)
            GTEST_SKIP() << "The build tree's filesystem keeps no lasting folder identity: "
                         << errorDescription(probe.error()).toStdString();
    }
    // Creates missing parents too, and succeeds if the folder already exists. It uses EXPECT
    // because ASSERT returns without a value, which a function returning QString cannot do.
    QString make(const QString& relative) {
        const QString path = m_root + QLatin1Char('/') + relative;
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    // Lies under the working directory because a system's temporary folder may be held in memory,
    // where folders have no lasting identity. Qt fills in the X's and deletes the tree with the
    // fixture.
    QTemporaryDir m_dir{QDir::currentPath() + QStringLiteral("/folder-access-XXXXXX")};
    QString m_root;
    FolderAccess m_access;
};

TEST_F(FolderAccessTest, TheSameFolderResolvesAndARenameInPlaceIsFound) {
    const QString path = make(QStringLiteral("a/b/Work"));
    const auto reference = m_access.makeReference(path);
    ASSERT_TRUE(reference.has_value());
    EXPECT_EQ(reference->lastKnownPath, path);
    EXPECT_EQ(m_access.resolve(*reference).value_or(QString()), path);

    // A rename keeps the inode and birth time, so the folder can be recognised under another name
    // in the same parent.
    ASSERT_TRUE(QDir().rename(path, m_root + QStringLiteral("/a/b/Renamed")));
    EXPECT_EQ(m_access.resolve(*reference).value_or(QString()), m_root + QStringLiteral("/a/b/Renamed"));
    // One level up is still near enough.
    ASSERT_TRUE(QDir().rename(m_root + QStringLiteral("/a/b/Renamed"), m_root + QStringLiteral("/a/Up")));
    // The reference is still the one made at a/b/Work, so nearness counts from there: the folder
    // now sits in a, one level above its first parent a/b.
    EXPECT_EQ(m_access.resolve(*reference).value_or(QString()), m_root + QStringLiteral("/a/Up"));
}

TEST_F(FolderAccessTest, AFolderRecreatedAtItsPathIsChanged) {
    const QString path = make(QStringLiteral("a/Work"));
    const auto reference = m_access.makeReference(path);
    ASSERT_TRUE(reference.has_value());
    ASSERT_TRUE(QDir().rmdir(path));
    // The filesystem stamps birth times from the kernel's coarse clock: a folder made again within the
    // same tick, on the same inode, would be indistinguishable, which no person's rmdir and mkdir are.
    const timespec born{qint64(reference->identity.birthSeconds), long(reference->identity.birthNanoseconds)};
    // Waits until the coarse clock is strictly past the birth time. With a birth at 100 s and
    // 4,000,000 ns, a reading of exactly that sleeps again and 100 s and 8,000,000 ns ends the
    // loop. A failing clock_gettime also ends it, so the test cannot hang on that.
    for (timespec now{}; clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
                         (now.tv_sec < born.tv_sec || (now.tv_sec == born.tv_sec && now.tv_nsec <= born.tv_nsec));)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(QDir().mkdir(path));
    // A folder does stand at the saved path, but with a later birth time, hence changed and not
    // unavailable, even if the inode number was used again.
    const auto resolved = m_access.resolve(*reference);
    ASSERT_FALSE(resolved.has_value());
    EXPECT_EQ(resolved.error(), FolderFavoritesError::changed);
}

TEST_F(FolderAccessTest, AFolderMovedTwoLevelsUpOrRemovedIsUnavailable) {
    const QString path = make(QStringLiteral("a/b/c/Work"));
    const auto reference = m_access.makeReference(path);
    ASSERT_TRUE(reference.has_value());
    // From a/b/c to a is two levels up, one more than the search covers. Nothing is left at the
    // old path, so the answer is unavailable and not changed.
    ASSERT_TRUE(QDir().rename(path, m_root + QStringLiteral("/a/Work")));
    auto resolved = m_access.resolve(*reference);
    ASSERT_FALSE(resolved.has_value());
    EXPECT_EQ(resolved.error(), FolderFavoritesError::unavailable);
    // Deleting the folder gives the same error as moving it out of reach: a caller cannot tell the
    // two apart.
    ASSERT_TRUE(QDir().rmdir(m_root + QStringLiteral("/a/Work")));
    resolved = m_access.resolve(*reference);
    ASSERT_FALSE(resolved.has_value());
    EXPECT_EQ(resolved.error(), FolderFavoritesError::unavailable);
}

TEST_F(FolderAccessTest, ALinkIsSavedAsTheFolderItLeadsTo) {
    const QString target = make(QStringLiteral("real"));
    const QString link = m_root + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(target, link));
    const auto reference = m_access.makeReference(link);
    ASSERT_TRUE(reference.has_value());
    // The reference names the target, so resolving it later does not depend on the link.
    EXPECT_EQ(reference->lastKnownPath, target);
}

TEST_F(FolderAccessTest, FilesAndRelativePathsAreRefused) {
    QFile file(m_root + QStringLiteral("/file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A regular file, a path that is not absolute and an absolute path with nothing there share
    // one error, chooseFolder, since none of them names a folder that could be saved.
    for (const QString& path : {file.fileName(), QStringLiteral("relative/folder"), m_root + QStringLiteral("/missing")}) {
        const auto reference = m_access.makeReference(path);
        ASSERT_FALSE(reference.has_value()) << path.toStdString();
        EXPECT_EQ(reference.error(), FolderFavoritesError::chooseFolder) << path.toStdString();
    }
}

TEST_F(FolderAccessTest, AVolumeMissingFromTheMountTableIsUnavailableEvenWhereThePathStillLeads) {
    const QString path = make(QStringLiteral("Work"));
    auto reference = m_access.makeReference(path);
    ASSERT_TRUE(reference.has_value());
    // The path, inode and birth time still match the folder on disk, so the volume name alone
    // decides the outcome.
    reference->identity.volume = QStringLiteral("fsid:00000000deadbeef");
    const auto resolved = m_access.resolve(*reference);
    ASSERT_FALSE(resolved.has_value());
    EXPECT_EQ(resolved.error(), FolderFavoritesError::unavailable);
}

TEST_F(FolderAccessTest, ABrokenReferenceIsAnInvalidLibraryAndAStoppedRequestEndsAtOnce) {
    // A default-constructed reference breaks the archive's rules, so it is reported as
    // invalidLibrary and not as a missing folder.
    SavedFolderReference broken;
    EXPECT_EQ(m_access.resolve(broken).error(), FolderFavoritesError::invalidLibrary);
    std::stop_source stop;
    stop.request_stop();
    // The folder exists and could be saved, so the stop requested beforehand is the one thing that
    // can make this call fail.
    EXPECT_EQ(m_access.makeReference(make(QStringLiteral("x")), stop.get_token()).error(), FolderFavoritesError::cancelled);
}

TEST(FolderAccessMemoryTest, AFolderInMemoryHasNoLastingIdentity) {
    if (!QDir(QStringLiteral("/dev/shm")).exists())
        GTEST_SKIP() << "No /dev/shm here.";
    // /dev/shm is normally a tmpfs, a kind of mount to which the table gives no volume name, as
    // the next test shows. This test does without the fixture, whose folder is on the build tree's
    // disk.
    QTemporaryDir dir(QStringLiteral("/dev/shm/folder-access-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    FolderAccess access;
    const auto reference = access.makeReference(dir.path());
    ASSERT_FALSE(reference.has_value());
    EXPECT_EQ(reference.error(), FolderFavoritesError::identityUnavailable);
}

TEST(MountTableTest, NamesVolumesByTheirKind) {
    // The text has the layout of Linux's mountinfo: the mount point is the fifth field, and the
    // type and source follow the lone dash.
    const auto table = platform::MountTable::parse(
        "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
        "31 28 0:28 / /dev/shm rw - tmpfs tmpfs rw\n"
        "40 28 0:50 / /mnt/nas\\040share rw - nfs4 nas:/export rw\n"
        "41 28 0:51 / /mnt/fuse rw - fuse.gvfsd-fuse gvfsd-fuse rw\n");
    ASSERT_EQ(table.entries().size(), 4u);
    // The kernel writes a space in a mount point as \040, so it must be decoded before paths can
    // be compared with it.
    EXPECT_EQ(table.entries()[2].mountPoint, QStringLiteral("/mnt/nas share"));
    // A network mount is named by its type and source joined with a colon; the source nas:/export
    // brings a colon of its own.
    EXPECT_EQ(table.volumeName(table.entries()[2]).value_or(QString()), QStringLiteral("nfs4:nas:/export"));
    // Neither tmpfs nor a FUSE mount has a name that would last, so both give no value.
    EXPECT_FALSE(table.volumeName(table.entries()[1]).has_value());
    EXPECT_FALSE(table.volumeName(table.entries()[3]).has_value());
    EXPECT_EQ(table.containing(QStringLiteral("/mnt/nas share/x"))->fsType, QStringLiteral("nfs4"));
    // Mount points match whole path components: "/mnt/nas shared" begins with the text "/mnt/nas
    // share" but is not inside it, so it falls to the root mount.
    EXPECT_EQ(table.containing(QStringLiteral("/mnt/nas shared"))->fsType, QStringLiteral("ext4"));
}

// A chroot's table names neither the folder's mount nor the root's: the folder is on the root's volume,
// found by its device number, and resolves as it does with the whole table.
TEST(MountTableTest, AFolderWhoseMountIsNotListedIsOnTheRootsVolume) {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/folder-access-XXXXXX")};
    ASSERT_TRUE(dir.isValid());
    // A child of the temporary folder, so that it can be renamed below while the folder Qt cleans
    // up stays put.
    const QString folder = QDir(dir.path()).canonicalPath() + QStringLiteral("/Work");
    ASSERT_TRUE(QDir().mkpath(folder));
    if (const auto whole = FolderAccess().identity(folder); !whole)
        GTEST_SKIP() << "The build tree's filesystem keeps no lasting folder identity: "
                     << errorDescription(whole.error()).toStdString();
    // The copy takes the place of /proc for both MountTable::read and FolderAccess, so the two see
    // the same shortened table.
    const auto chroot = testing::mountTableWithout(folder);
    ASSERT_TRUE(chroot.has_value()) << "the system's mount table could not be copied";

    const auto table = platform::MountTable::read(*chroot);
    ASSERT_FALSE(table.entries().empty());
    // The front entry stands for the root though the copy does not list it, which is what listed
    // being false records. It is a reference into table, so table must outlive it.
    const platform::MountEntry& root = table.entries().front();
    EXPECT_EQ(root.mountPoint, QStringLiteral("/"));
    EXPECT_FALSE(root.listed) << "the copy lists no mount that holds the folder";
    const auto rootVolume = table.volumeName(root);
    ASSERT_TRUE(rootVolume.has_value());

    FolderAccess access(FolderAccess::Options{.procRoot = *chroot});
    const auto reference = access.makeReference(folder);
    ASSERT_TRUE(reference.has_value()) << errorDescription(reference.error()).toStdString();
    // Just the beginning is compared, so the stored volume name may carry more than the table's
    // own name for the root.
    EXPECT_TRUE(reference->identity.volume.startsWith(*rootVolume)) << reference->identity.volume.toStdString();
    EXPECT_EQ(access.resolve(*reference).value_or(QString()), folder);
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(" moved")));
    EXPECT_EQ(access.resolve(*reference).value_or(QString()), folder + QStringLiteral(" moved"));

    // Another volume's folder is still unavailable there, not taken for the root's.
    SavedFolderReference elsewhere = *reference;
    // The fallback to the root's volume must not swallow a volume name that is simply unknown.
    elsewhere.identity.volume = QStringLiteral("fsid:00000000deadbeef");
    EXPECT_EQ(access.resolve(elsewhere).error(), FolderFavoritesError::unavailable);
}

} // namespace
} // namespace talvorn
