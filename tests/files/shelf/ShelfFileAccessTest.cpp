/*
 * Checks how a reference to a real file is made and later found again. Most tests create files in
 * a temporary folder, take a reference with makeReference, then rename, move or replace the file
 * and look at what resolve gives back: a path, or an error that tells unavailable from changed.
 * The others check which mount a path belongs to, using a fixed list, the system's own table and a
 * table without the file's mount. A reference is not updated by resolve here, so it keeps
 * describing the file as it was when taken.
 */
#include "TALVORN/files/shelf/ShelfFileAccess.h"
#include "tests/support/MountTableWithout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Real files in a folder beside the build, where the filesystem keeps inodes and times.
class ShelfFileAccessTest : public ::testing::Test {
protected:
    // Creates the file, or empties an existing one first. The bytes are flushed when the local
    // QFile closes on return, so the caller can use the path at once.
    QString write(const QString& name, const QByteArray& bytes = "content") {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The X's become a unique suffix, and the folder is deleted with its content when the fixture
    // is destroyed, so no test sees another's files.
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/shelf-files-XXXXXX")};
    ShelfFileAccess access;
};

TEST_F(ShelfFileAccessTest, aFileRenamedOrMovedNearbyStillResolves) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub/deeper")));
    const QString path = write(QStringLiteral("sub/deeper/report.txt"));
    const auto reference = access.makeReference(path);
    ASSERT_TRUE(reference.has_value()) << reference.error().message.toStdString();
    EXPECT_TRUE(reference->isValid());
    EXPECT_FALSE(reference->isDirectory);

    const QString renamed = dir.filePath(QStringLiteral("sub/deeper/final report.txt"));
    ASSERT_TRUE(QFile::rename(path, renamed));
    EXPECT_EQ(access.resolve(*reference), renamed);
    const QString moved = dir.filePath(QStringLiteral("sub/report.txt"));
    ASSERT_TRUE(QFile::rename(renamed, moved));
    EXPECT_EQ(access.resolve(*reference), moved);

    // Too far away to be sought.
    ASSERT_TRUE(QFile::rename(moved, dir.filePath(QStringLiteral("report.txt"))));
    // The file now lies two folders above sub/deeper, where the reference was taken; one folder up
    // was still found.
    EXPECT_EQ(access.resolve(*reference).error(), ShelfError::unavailable());
}

TEST_F(ShelfFileAccessTest, linksAreKeptAsTheirTargetAndPipesAreRefused) {
    const QString target = write(QStringLiteral("target.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(target, link));
    const auto reference = access.makeReference(link);
    ASSERT_TRUE(reference.has_value());
    EXPECT_EQ(reference->lastKnownPath, QFileInfo(target).canonicalFilePath());

    const QString fifo = dir.filePath(QStringLiteral("pipe.json"));
    // The .json name shows that the kind of file decides, not its extension. Opening a pipe to
    // read can block until something writes to it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(access.makeReference(fifo).error(), ShelfError::invalidItem());

    const auto folder = access.makeReference(dir.path());
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->isDirectory);
}

TEST_F(ShelfFileAccessTest, aVolumeNotInTheMountTableIsUnavailableWithoutLookingAtThePath) {
    const QString path = write(QStringLiteral("on-disk.txt"));
    auto reference = access.makeReference(path);
    ASSERT_TRUE(reference.has_value());
    // Another disk's item whose old mount folder now holds this one: the path is never trusted.
    reference->volume = QStringLiteral("0badf00d-0badf00d");
    // The file is still at its path, untouched, so the altered volume alone has to cause the
    // refusal.
    EXPECT_EQ(access.resolve(*reference).error(), ShelfError::unavailable());

    // A replaced file on the mounted volume is a changed one.
    auto replaced = access.makeReference(path);
    ASSERT_TRUE(replaced.has_value());
    ASSERT_TRUE(QFile::remove(path));
    // Removing the file frees its inode number, which the filesystem may hand to the next file
    // created. This one is written first to take it, so that the new on-disk.txt gets a different
    // number.
    write(QStringLiteral("keep-the-inode-busy.txt"));
    write(QStringLiteral("on-disk.txt"), "new");
    EXPECT_EQ(access.resolve(*replaced).error(), ShelfError::changed());
}

TEST(ShelfMountTableTest, thePathsMountIsItsLongestMountedPrefix) {
    // The root stands first and matches every path, so the first match is not enough. A plain
    // string prefix is not either: /media/usb begins /media/usb2/a.txt, yet that path belongs to /
    // because a mount must end at a whole folder name.
    const QStringList mounts{QStringLiteral("/"), QStringLiteral("/media/usb"), QStringLiteral("/media/usb stick"),
                             QStringLiteral("/home")};
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("/media/usb/a.txt"), QStringLiteral("/media/usb")},
        {QStringLiteral("/media/usb stick/a.txt"), QStringLiteral("/media/usb stick")},
        {QStringLiteral("/media/usb2/a.txt"), QStringLiteral("/")},
        {QStringLiteral("/home"), QStringLiteral("/home")},
        {QStringLiteral("/srv/x"), QStringLiteral("/")},
    };
    for (const auto& [path, mount] : cases)
        EXPECT_EQ(ShelfFileAccess::mountPointOf(path, mounts), mount) << path.toStdString();
    // The system's table holds at least the root (named even where a chroot leaves its mount out), its
    // escapes decoded.
    const QStringList system = ShelfFileAccess::systemMountPoints();
    EXPECT_TRUE(system.contains(QStringLiteral("/")));
    // The kernel's table writes a space as \040; left undecoded, such a mount point would not
    // match the paths below it.
    EXPECT_FALSE(std::any_of(system.begin(), system.end(), [](const QString& p) { return p.contains(QStringLiteral("\\040")); }));
}

// In a chroot the kernel's table lists neither the file's mount nor the root's: the file is on the
// root's volume, so a kept item resolves there as anywhere.
TEST_F(ShelfFileAccessTest, aFileWhoseMountIsNotListedIsOnTheRootsVolume) {
    // References record the link-free path, so the comparisons below need that form.
    const QString path = QFileInfo(write(QStringLiteral("kept.txt"))).canonicalFilePath();
    const auto chroot = testing::mountTableWithout(path);
    ASSERT_TRUE(chroot.has_value()) << "the system's mount table could not be copied";
    const QStringList points = ShelfFileAccess::systemMountPoints(*chroot);
    EXPECT_TRUE(points.contains(QStringLiteral("/")));
    EXPECT_EQ(ShelfFileAccess::mountPointOf(path, points), QStringLiteral("/"));

    // The mount list comes from a function handed to the constructor, which holds its own copy of
    // the table value.
    ShelfFileAccess chrooted([root = *chroot] { return ShelfFileAccess::systemMountPoints(root); });
    const auto reference = chrooted.makeReference(path);
    ASSERT_TRUE(reference.has_value()) << reference.error().message.toStdString();
    EXPECT_EQ(chrooted.resolve(*reference), path);
    const QString renamed = dir.filePath(QStringLiteral("kept, renamed.txt"));
    ASSERT_TRUE(QFile::rename(path, renamed));
    EXPECT_EQ(chrooted.resolve(*reference), QFileInfo(renamed).canonicalFilePath());
}

} // namespace
} // namespace talvorn
