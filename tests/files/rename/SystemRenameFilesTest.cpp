// The rename file layer on real folders on disk: entries, exclusive renames forward and back, the
// outcome read from the disk, and each way a file or folder can have changed since the preview.

#include "TALVORN/files/rename/SystemRenameFiles.h"
#include "tests/support/MountTableWithout.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::files {
namespace {

using Code = RenameError::Code;

// An assertion in a helper leaves only the helper, so a failed open is recorded and the calling
// test runs on. Truncate rewrites an existing file in place, and the file is closed on return, so
// the bytes are on the path before the next step looks at it.
void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that can't be opened reads as empty, so callers compare with text that isn't empty, and a
// missing file fails that comparison.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SystemRenameFilesTest : public ::testing::Test {
protected:
    // Each test starts with its own a.jpg of five bytes and an entry that proposes b.jpg. If an
    // assertion fails here, the test body is not run, so tests may use the entry without checking
    // it.
    void SetUp() override {
        folder = testing::temporaryFolder() + QStringLiteral("/Photos");
        ASSERT_TRUE(QDir().mkpath(folder));
        put(folder + "/a.jpg", "first");
        auto made = files.makeEntry(folder + "/a.jpg", "b.jpg");
        ASSERT_OK(made);
        entry = *made;
    }
    // Runs one operation on the entry's folder.
    std::expected<void, RenameError> inFolder(const std::function<std::expected<void, RenameError>(int, const QString&)>& work) {
        return files.withParentDirectory(entry, work);
    }
    // Starts from pending, which no test here expects. If the folder can't be opened, the callback
    // leaves that value alone and the comparison in the test fails too.
    RenameOutcome outcome() {
        RenameOutcome now = RenameOutcome::pending;
        // The return type is spelled out because it can't be deduced from an empty pair of braces.
        EXPECT_OK(inFolder([&](int fd, const QString& volume) -> std::expected<void, RenameError> {
            now = files.currentOutcome(fd, volume, entry);
            return {};
        }));
        return now;
    }
    // False renames from the original to the proposed name, true the other way. The entry itself
    // stays as it was made, so one entry serves both directions.
    std::expected<void, RenameError> rename(bool back) {
        return inFolder([&](int fd, const QString& volume) { return files.rename(fd, volume, entry, back); });
    }

    SystemRenameFiles files;
    QString folder;
    RenameEntry entry;
};

TEST_F(SystemRenameFilesTest, AnEntryRenamesForwardAndBackAndTheDiskTellsWhereItStands) {
    EXPECT_TRUE(entry.isValid());
    EXPECT_EQ(entry.parentPath, QDir(folder).canonicalPath());
    EXPECT_EQ(entry.originalName, "a.jpg");
    EXPECT_EQ(entry.proposedName, "b.jpg");
    // The five bytes of "first", as read from the disk when the entry was made.
    EXPECT_EQ(entry.identity.size, 5);
    EXPECT_EQ(entry.identity.volume, entry.parentIdentity.volume);
    EXPECT_FALSE(entry.issue) << "this folder's filesystem renames exclusively: " << entry.issue.value_or("").toStdString();
    EXPECT_TRUE(files.supportsCaseSensitiveNames(folder));

    // Undone is read from where the file stands, so it covers a rename that was put back as well
    // as one that has not happened.
    EXPECT_EQ(outcome(), RenameOutcome::undone) << "not renamed yet";
    EXPECT_OK(inFolder([&](int fd, const QString& volume) { return files.verifyBeforeRename(fd, volume, entry); }));
    ASSERT_OK(rename(false));
    EXPECT_EQ(contents(folder + "/b.jpg"), "first");
    EXPECT_FALSE(QFile::exists(folder + "/a.jpg"));
    EXPECT_EQ(outcome(), RenameOutcome::renamed);
    ASSERT_OK(rename(true));
    EXPECT_EQ(contents(folder + "/a.jpg"), "first");
    EXPECT_EQ(outcome(), RenameOutcome::undone);

    // With the file under neither name, the disk can't tell whether the rename took place, which
    // is neither renamed nor undone.
    ASSERT_TRUE(QFile::remove(folder + "/a.jpg"));
    EXPECT_EQ(outcome(), RenameOutcome::uncertain) << "the file is gone";
}

TEST_F(SystemRenameFilesTest, NothingIsEverReplacedAndAChangedFileOrFolderStopsTheRename) {
    // Something already answers to the new name: a file, or a dangling link.
    put(folder + "/b.jpg", "other");
    EXPECT_EQ(rename(false), std::unexpected(RenameError::make(Code::collision)));
    EXPECT_EQ(contents(folder + "/b.jpg"), "other");
    // A file under the new name isn't enough to count as renamed: it has to be the entry's own
    // file, and that one is still at a.jpg.
    EXPECT_EQ(outcome(), RenameOutcome::undone) << "another file under the new name";
    ASSERT_TRUE(QFile::remove(folder + "/b.jpg"));
    // QFile::exists follows links and would call this name free. The rename has to notice the link
    // itself.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(folder + "/b.jpg").constData()), 0);
    EXPECT_EQ(rename(false), std::unexpected(RenameError::make(Code::collision)));
    ASSERT_TRUE(QFile::remove(folder + "/b.jpg"));

    // The file edited since the preview.
    put(folder + "/a.jpg", "edited!");
    // Seven bytes now stand where the entry recorded five. The path is the same, so the refusal
    // has to come from comparing the file with its recorded identity.
    EXPECT_EQ(inFolder([&](int fd, const QString& volume) { return files.verifyBeforeRename(fd, volume, entry); }),
              std::unexpected(RenameError::make(Code::changed)));
    EXPECT_EQ(rename(false), std::unexpected(RenameError::make(Code::changed)));
    EXPECT_TRUE(QFile::exists(folder + "/a.jpg"));

    // The folder renamed (found again under its new name) or replaced by another at its path.
    auto fresh = files.makeEntry(folder + "/a.jpg", "c.jpg");
    // The entry from SetUp would already be refused because of the edit above. With a fresh one,
    // the folder is the only thing that differs in the steps below.
    ASSERT_OK(fresh);
    entry = *fresh;
    ASSERT_TRUE(QDir().rename(folder, folder + " old"));
    EXPECT_EQ(rename(false), std::unexpected(RenameError::make(Code::changed)));
    // The new folder has the old path and a file with the same name and bytes, so paths and
    // contents alone can't tell it from the first one.
    ASSERT_TRUE(QDir().mkpath(folder));
    put(folder + "/a.jpg", "edited!");
    const auto replaced = rename(false);
    ASSERT_FALSE(replaced);
    // Either code will do for a folder that was swapped. The file in the moved folder must still
    // have its old name afterwards.
    EXPECT_TRUE(replaced.error().code == Code::changed || replaced.error().code == Code::unavailable)
        << replaced.error().message.toStdString();
    EXPECT_TRUE(QFile::exists(folder + " old/a.jpg"));

    // A damaged entry never reaches the disk.
    entry.parentBookmark.clear();
    // The folder is still the replaced one, which gave another code just above. Getting
    // invalidReceipt now shows that the entry is checked before the folder is.
    EXPECT_EQ(rename(false), std::unexpected(RenameError::make(Code::invalidReceipt)));
}

TEST_F(SystemRenameFilesTest, OnlyRegularFilesTheUserChoseBecomeEntries) {
    ASSERT_TRUE(QDir().mkpath(folder + "/Album"));
    // The link's target is a regular file that would be accepted by itself, so this case shows
    // that the link is judged and not what it points to.
    ASSERT_EQ(::symlink("a.jpg", QFile::encodeName(folder + "/link.jpg").constData()), 0);
    // Opening a pipe for reading normally blocks until a writer comes, so a plain open here would
    // hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe").constData(), 0600), 0);
    for (const QString& name : {QStringLiteral("Album"), QStringLiteral("link.jpg"), QStringLiteral("pipe")})
        EXPECT_EQ(files.makeEntry(folder + "/" + name, "x"), std::unexpected(RenameError::make(Code::chooseFiles)))
            << name.toStdString();
    EXPECT_EQ(files.makeEntry("a.jpg", "x"), std::unexpected(RenameError::make(Code::chooseFiles))) << "a relative path";
    // A well-formed path with nothing behind it gets a different code from a path of the wrong
    // kind.
    EXPECT_EQ(files.makeEntry(folder + "/missing.jpg", "x"), std::unexpected(RenameError::make(Code::unavailable)));

    // Reached through a linked folder: the entry names the real one.
    ASSERT_EQ(::symlink(QFile::encodeName(folder).constData(), QFile::encodeName(folder + " link").constData()), 0);
    const auto throughLink = files.makeEntry(folder + " link/a.jpg", "x");
    ASSERT_OK(throughLink);
    // A link is refused as the last part of the path but followed in the folders before it, and
    // the entry keeps the resolved folder.
    EXPECT_EQ(throughLink->parentPath, QDir(folder).canonicalPath());
}

TEST(SystemRenameFilesVolume, AFolderOnAnUnknownFilesystemOffersNoExclusiveRename) {
    // /proc is neither of the filesystems that rename exclusively and keep inodes.
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(proc, 0);
    const RenameVolumeSupport support = SystemRenameFiles::volumeSupport(proc);
    ::close(proc);
    EXPECT_FALSE(support.exclusiveRename);
    EXPECT_FALSE(support.lastingInodes);
    EXPECT_FALSE(support.caseSensitive) << "not known counts as ignoring case";
}

// In a chroot the kernel's table lists neither the folder's mount nor the root's: the folder is on the
// root's volume, so its files preview and rename there as anywhere.
TEST(SystemRenameFilesChrootTest, AFolderWhoseMountIsNotListedRenamesForwardAndBack) {
    // Mount tables list resolved paths, so links in the temporary path are resolved before the
    // folder is looked up there.
    const QString folder = QDir(testing::temporaryFolder()).canonicalPath() + QStringLiteral("/Scans");
    ASSERT_TRUE(QDir().mkpath(folder));
    put(folder + "/scan 1.png", "one");
    const auto chroot = testing::mountTableWithout(folder);
    ASSERT_TRUE(chroot.has_value()) << "the system's mount table could not be copied";
    // The copied table is read in place of the system's own, while the files themselves stay on
    // the real disk.
    SystemRenameFiles files(FolderAccess::Options{.procRoot = *chroot});

    auto made = files.makeEntry(folder + "/scan 1.png", "Scan 001.png");
    ASSERT_OK(made);
    const RenameEntry entry = *made;
    EXPECT_FALSE(entry.issue) << entry.issue.value_or("").toStdString();
    // The order matters: the second pass can only find the file under the new name because the
    // first put it there. Afterwards the original name must hold the bytes again.
    for (const bool back : {false, true})
        ASSERT_OK(files.withParentDirectory(entry, [&](int fd, const QString& volume) {
            return files.rename(fd, volume, entry, back);
        })) << (back ? "back" : "forward");
    EXPECT_EQ(contents(folder + "/scan 1.png"), "one");
    EXPECT_FALSE(QFile::exists(folder + "/Scan 001.png"));
}

} // namespace
} // namespace talvorn::files
