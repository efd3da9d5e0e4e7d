/*
 * Exercises a file descriptor owner against the real kernel: descriptors are opened in a scratch
 * folder, moved, released and reset, and fcntl then tells whether the number is still open. The
 * fixture supplies a regular file and a symbolic link to it, which the tests open by name. The
 * lock test probes through an independent open, because flock ties a lock to the open file
 * description and not to the descriptor number.
 */
#include "platform/files/FileDescriptor.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using talvorn::platform::FileDescriptor;

namespace {

// F_GETFD fails on a closed number. The kernel hands out freed numbers again, so ask before
// anything else is opened.
bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// Whether a second, separate open of `path` can take the exclusive lock now.
bool lockIsFree(const QString& path) {
    const int other = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (other < 0)
        return false;
    // A separate open conflicts with a held lock even inside one process, and LOCK_NB turns the
    // conflict into a failure instead of a wait. Closing `other` gives back a lock won here.
    const bool free = ::flock(other, LOCK_EX | LOCK_NB) == 0;
    ::close(other);
    return free;
}

class FileDescriptorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QFile file(root.filePath(QStringLiteral("plain")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(::symlink("plain", QFile::encodeName(root.filePath(QStringLiteral("link"))).constData()), 0);
    }

    QTemporaryDir root;
};

TEST_F(FileDescriptorTest, ClosesOnceWhenItsLastOwnerGoesAndNotAfterRelease) {
    int fd = -1;
    {
        FileDescriptor first = FileDescriptor::open(root.filePath(QStringLiteral("plain")), O_RDONLY);
        ASSERT_TRUE(first.valid());
        fd = first.get();
        FileDescriptor second(std::move(first));
        EXPECT_FALSE(first.valid());
        EXPECT_EQ(second.get(), fd);
        FileDescriptor third;
        // Move assignment into an empty owner is covered separately from the move construction
        // above.
        third = std::move(second);
        EXPECT_TRUE(isOpen(fd));
    }
    EXPECT_FALSE(isOpen(fd));

    int kept = -1;
    {
        FileDescriptor owner = FileDescriptor::open(root.filePath(QStringLiteral("plain")), O_RDONLY);
        kept = owner.release();
        EXPECT_FALSE(owner.valid());
    }
    EXPECT_TRUE(isOpen(kept));
    FileDescriptor replaced(kept);
    replaced.reset();
    EXPECT_FALSE(isOpen(kept));
    EXPECT_TRUE(replaced.close()) << "closing nothing is no failure";
}

TEST_F(FileDescriptorTest, AnOwnerHandedASeamClosesThroughItWhereverItIsMoved) {
    struct Counting final : FileDescriptor::Closer {
        QList<int> closed;
        void closeDescriptor(int fd) override {
            closed.append(fd);
            ::close(fd);
        }
    } seam;
    // Duplicates of stderr are real descriptors that can be closed without losing stderr itself.
    const int first = ::dup(STDERR_FILENO);
    const int second = ::dup(STDERR_FILENO);
    {
        FileDescriptor owner(first, seam);
        FileDescriptor moved(std::move(owner));
        moved.reset(second);
        // The seam was given to `owner`, yet `moved` reports through it. Only `first` is listed
        // until the scope ends and adds `second`; the emptied `owner` adds nothing.
        EXPECT_EQ(seam.closed, QList<int>{first});
    }
    EXPECT_EQ(seam.closed, (QList<int>{first, second}));
    EXPECT_FALSE(isOpen(second));
}

TEST_F(FileDescriptorTest, OpensCloseOnExecAndThroughNoLinkLeavingErrnoOnFailure) {
    const FileDescriptor folder = FileDescriptor::openFolder(root.path());
    ASSERT_TRUE(folder.valid());
    const FileDescriptor file = FileDescriptor::openAt(folder.get(), "plain", O_RDONLY);
    ASSERT_TRUE(file.valid());
    EXPECT_TRUE(::fcntl(file.get(), F_GETFD) & FD_CLOEXEC);

    struct Case {
        const char* name;
        bool folderWanted;
        int error;
    };
    for (const Case& c : {Case{"link", false, ELOOP}, Case{"plain", true, ENOTDIR}, Case{"missing", false, ENOENT}}) {
        // Cleared so that a value left from an earlier call cannot satisfy the check below.
        errno = 0;
        const FileDescriptor refused = c.folderWanted ? FileDescriptor::openFolderAt(folder.get(), c.name)
                                                      : FileDescriptor::openAt(folder.get(), c.name, O_RDONLY);
        EXPECT_FALSE(refused.valid()) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
    errno = 0;
    EXPECT_FALSE(FileDescriptor::open(root.filePath(QStringLiteral("link")), O_RDONLY).valid());
    EXPECT_EQ(errno, ELOOP) << "the owner of a failed open must leave its errno";
}

TEST_F(FileDescriptorTest, ALockHolderFreesTheLockEvenWhileACopyOfTheDescriptorLives) {
    const QString path = root.filePath(QStringLiteral("plain"));
    FileDescriptor plain = FileDescriptor::open(path, O_RDONLY);
    ASSERT_EQ(::flock(plain.get(), LOCK_EX | LOCK_NB), 0);
    // dup shares the open file description, so the lock lasts until both descriptors are closed.
    FileDescriptor plainCopy(::dup(plain.get()));
    plain.reset();
    EXPECT_FALSE(lockIsFree(path)) << "a plain owner leaves the lock to the copy";
    plainCopy.reset();
    ASSERT_TRUE(lockIsFree(path));

    FileDescriptor opened = FileDescriptor::open(path, O_RDONLY);
    ASSERT_EQ(::flock(opened.get(), LOCK_EX | LOCK_NB), 0);
    FileDescriptor lock = FileDescriptor::holdingLock(opened.release());
    // This copy keeps the description alive past the reset below, so the lock can come free there
    // only through an explicit unlock.
    const FileDescriptor copy(::dup(lock.get()));
    FileDescriptor moved(std::move(lock));
    EXPECT_FALSE(lockIsFree(path));
    moved.reset();
    EXPECT_TRUE(lockIsFree(path));
}

} // namespace
