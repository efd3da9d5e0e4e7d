/*
 * Runs ClipboardFileStore against a real temporary folder and then looks at that folder with plain
 * POSIX and Qt calls, so modes, inodes, links and leftovers are checked from outside the store.
 * Store calls return futures, and the tests block on result() or waitForFinished() to keep their
 * steps in order. Saves are chained by revision: a successful save or load hands back the revision
 * that the next save has to name. Another writer is played either by a forked child that holds
 * library.lock or by a step hook that acts in the middle of a save.
 */
#include "TALVORN/clipboard/store/ClipboardFileStore.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "tests/clipboard/store/ClipboardFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Kind = ClipboardError::Kind;
using Step = ClipboardFileStore::Step;

// The folder does not exist when a test starts; the first successful save creates it. Tests that
// write into it by hand therefore save first.
class ClipboardFileStoreTest : public ::testing::Test {
protected:
    // Declared before the store, because members are initialised in this order and the store is
    // built from it.
    QString folder = temporaryFolder() + QStringLiteral("/TALVORN/Clipboard");
    ClipboardFileStore store{folder, QStringLiteral("library-v2.json"), QStringLiteral("library-v1.json"),
                             QStringLiteral("images")};

    // An empty name gives the folder itself with a trailing slash, which is how mode(QString())
    // reads the folder's own permissions.
    QString path(const QString& name) const { return folder + QLatin1Char('/') + name; }
    QByteArray encodedPath(const QString& name) const { return QFile::encodeName(path(name)); }
    unsigned int mode(const QString& name) const
    {
        // Zeroed first, so a missing file reads as mode 0 and fails a comparison with 0600 or 0700
        // instead of returning stack contents.
        struct stat status {};
        ::lstat(encodedPath(name).constData(), &status);
        return status.st_mode & 0777;
    }
    // Writes behind the store's back, without its lock or temporary file, to play another program
    // or prepare a state.
    void writeRaw(const QString& name, const QByteArray& bytes, mode_t permissions = 0600) const
    {
        // O_TRUNC rewrites an existing file under the same inode, which the in-place case of the
        // changed-file test depends on. The fchmod further down is needed because open reduces the
        // mode by the umask and ignores it for a file that already exists.
        const int fd = ::open(encodedPath(name).constData(), O_WRONLY | O_CREAT | O_TRUNC, permissions);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::fchmod(fd, permissions);
        ::close(fd);
    }
    // Lists hidden files, so the .new- leftovers show, and system entries, so a link to nowhere
    // shows too. Sorting by name lets tests compare with a fixed list.
    QStringList entries(const QString& sub = QString()) const
    {
        return QDir(sub.isEmpty() ? folder : path(sub))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Returns the revision to pass to the next save. On failure the test is marked failed and an
    // empty revision comes back, so the caller goes on without dereferencing an error.
    ClipboardStorageRevision save(const QByteArray& bytes, ClipboardStoring::Revision expected = std::nullopt)
    {
        const auto result = store.save(bytes, expected).result();
        EXPECT_OK(result);
        return result ? result->revision : ClipboardStorageRevision{};
    }
};

TEST_F(ClipboardFileStoreTest, ReadingCreatesNothingAndTheFirstSaveMakesThePrivateFolder)
{
    // A missing file is a success holding nullopt, not an error. Callers have to tell these two
    // apart.
    EXPECT_EQ(*store.load().result(), std::nullopt);
    EXPECT_EQ(*store.loadLegacy().result(), std::nullopt);
    EXPECT_OK(store.verifyImages({}).result());
    store.pruneImages({}).waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(folder));

    // Nullopt as the expected revision goes with a folder that holds no library yet.
    const auto saved = store.save("hello", std::nullopt).result();
    ASSERT_OK(saved);
    EXPECT_TRUE(saved->directorySyncConfirmed);
    EXPECT_EQ(mode(QString()), 0700u);
    EXPECT_EQ(mode(QStringLiteral("library-v2.json")), 0600u);
    EXPECT_EQ(mode(QStringLiteral("library.lock")), 0600u);
    // The stamp's size is the byte count of the file: "hello" has five bytes.
    EXPECT_EQ(saved->revision.stamp.size, 5);
    EXPECT_FALSE(saved->revision.stamp.directory);
    EXPECT_EQ((*store.load().result())->revision, saved->revision) << "a load right after finds the same stamp";
    // The exact list also proves that no .new- file is left. The lock file stays after the save.
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("library-v2.json"), QStringLiteral("library.lock")}));
}

TEST_F(ClipboardFileStoreTest, AFolderOpenToOthersOrALinkIsRefusedNeverRepaired)
{
    // Creates a valid folder first, so the changed mode is the only reason left for the refusals
    // below.
    save("kept");
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(store.load().result().error().kind, Kind::storage);
    EXPECT_EQ(store.save("x", std::nullopt).result().error().kind, Kind::storage);
    // The name has the shape of a stored image's name, 64 characters and .png, so that it is the
    // folder and not the name that is refused.
    EXPECT_EQ(store.writeImage(pngBytes(1, 1), QString(64, QLatin1Char('a')) + QStringLiteral(".png"), std::nullopt)
                  .result()
                  .error()
                  .kind,
              Kind::storage);
    // Pruning reports no error to compare, so its effect is judged by the folder's mode
    // afterwards.
    store.pruneImages({}).waitForFinished();
    EXPECT_EQ(mode(QString()), 0755u) << "left as it was";
    ::chmod(QFile::encodeName(folder).constData(), 0700);

    // The mode is back at 0700 here. The real folder would be accepted under its own name, which
    // leaves the link as the only cause of refusal.
    const QString real = folder + QStringLiteral("-real");
    ASSERT_TRUE(QDir().rename(folder, real));
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(folder).constData()), 0);
    EXPECT_EQ(store.load().result().error().kind, Kind::storage);
    EXPECT_EQ(store.save("x", std::nullopt).result().error().kind, Kind::storage);
}

TEST_F(ClipboardFileStoreTest, AFolderOfAnotherOwnerIsRefused)
{
    // Changing a file's owner to another user needs root, so an ordinary test run skips this case.
    if (::getuid() != 0)
        GTEST_SKIP() << "Only root can hand a folder to another user.";
    save("kept");
    // The mode stays 0700; only the owner differs from the user running the store.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 12345, 12345), 0);
    EXPECT_EQ(store.load().result().error().kind, Kind::storage);
}

TEST_F(ClipboardFileStoreTest, ASavedFileWithASecondLinkALinkInItsPlaceOrTooLargeIsRefused)
{
    save("kept");
    const QByteArray file = encodedPath(QStringLiteral("library-v2.json"));
    const QByteArray other = encodedPath(QStringLiteral("other"));
    // A hard link raises the file's link count to two while its bytes, owner and mode stay the
    // same.
    ASSERT_EQ(::link(file.constData(), other.constData()), 0);
    EXPECT_EQ(store.load().result().error().kind, Kind::storage);
    ::unlink(file.constData());
    // The target is relative and names the former library file, which has a single link again.
    // Following the link would give a valid library, so the refusal is about the link itself.
    ASSERT_EQ(::symlink("other", file.constData()), 0);
    EXPECT_EQ(store.load().result().error().kind, Kind::storage);
    ::unlink(file.constData());
    // The link was just removed, so this creates a regular file. It is one byte over the limit and
    // gives Kind::library, where the link cases give Kind::storage.
    writeRaw(QStringLiteral("library-v2.json"), QByteArray(ClipboardFileStore::fileByteLimit + 1, 'x'));
    EXPECT_EQ(store.load().result().error().kind, Kind::library);
}

TEST_F(ClipboardFileStoreTest, NewFilesLeftByAKilledCommitAreRemovedAtLoadButNeverUnderAnotherWritersLock)
{
    save("first");
    // The cleanup goes by the name: .new- followed by a UUID. The second file below shares only
    // the prefix and has to survive.
    const QString leftover = QStringLiteral(".new-0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    writeRaw(leftover, "plain history text");
    writeRaw(QStringLiteral(".new-not-a-uuid"), "someone else's");

    // A writer in another process holds the lock: its new file may be the one being written.
    int ready[2];
    // The child writes one byte once it has the lock. Blocking on that byte keeps the parent from
    // loading before the lock is taken.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The child opens the lock file itself. A flock belongs to the open file description, so
        // this one conflicts with a lock the store takes through its own.
        const int fd = ::open(encodedPath(QStringLiteral("library.lock")).constData(), O_RDWR);
        ::flock(fd, LOCK_EX);
        (void)::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    // The load still succeeds under the foreign lock; it only leaves the cleanup out.
    EXPECT_EQ((*store.load().result())->data, QByteArray("first"));
    EXPECT_TRUE(entries().contains(leftover));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);

    // The kernel dropped the lock when the child died, and waitpid made sure of that first. This
    // load can take the lock and remove the leftover.
    EXPECT_EQ((*store.load().result())->data, QByteArray("first"));
    EXPECT_FALSE(entries().contains(leftover));
    EXPECT_TRUE(entries().contains(QStringLiteral(".new-not-a-uuid")));
}

TEST_F(ClipboardFileStoreTest, ASecondProcessHoldingTheLockRefusesSavesAtOnceButNotLoads)
{
    // Kept for the end of the test: the refused save must leave this revision valid.
    const ClipboardStorageRevision revision = save("first");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(encodedPath(QStringLiteral("library.lock")).constData(), O_RDWR);
        ::flock(fd, LOCK_EX);
        (void)::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    // The child holds the lock until it is killed, so a save that waited for it would hang here
    // instead of failing.
    const auto refused = store.save("second", revision).result();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ClipboardError::of(Kind::changed));
    EXPECT_EQ(store.retireLegacy(std::nullopt, false).result().error().kind, Kind::changed)
        << "retiring waits for nothing either";
    EXPECT_EQ((*store.load().result())->data, QByteArray("first"));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // Uses the revision from before the refusal, which also shows that the refused save changed
    // nothing on disk.
    EXPECT_OK(store.save("second", revision).result()) << "a killed holder leaves no stale lock";
}

TEST_F(ClipboardFileStoreTest, RecoveryCopiesKeepTheOldBytesAndTheImagesUnderOneUuid)
{
    const ClipboardStorageRevision revision = save("old bytes");
    const QByteArray png = pngBytes(2, 2);
    // The file name is derived from the digest of the PNG bytes, so equal images share one name.
    const QString image = ClipboardProcessor::imageFileName(ClipboardImage::fromPNG(png, 2, 2).digest, std::nullopt);
    ASSERT_OK(store.writeImage(png, image, std::nullopt).result());
    ASSERT_OK(store.saveKeepingRecoveryCopy("new bytes", revision).result());

    const QStringList names = entries();
    // The four are library-v2.json, library.lock, the recovery JSON and the recovery images
    // folder.
    ASSERT_EQ(names.size(), 4) << names.join(QLatin1Char(' ')).toStdString();
    const QString copy = names.filter(QRegularExpression(QStringLiteral("^recovery-[0-9A-F-]{36}\\.json$"))).value(0);
    ASSERT_FALSE(copy.isEmpty());
    // "recovery-" is 9 characters long and a UUID with hyphens 36, so this cuts out just the UUID.
    const QString uuid = copy.mid(9, 36);
    EXPECT_TRUE(names.contains(QStringLiteral("recovery-%1-images").arg(uuid)));
    QFile kept(path(copy));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old bytes"));
    EXPECT_EQ(entries(QStringLiteral("recovery-%1-images").arg(uuid)), QStringList{image});
    // The images went to the recovery copy as a whole; no images folder remains beside the new
    // library.
    EXPECT_FALSE(names.contains(QStringLiteral("images")));
}

TEST_F(ClipboardFileStoreTest, AHalfMovedRecoveryCopyIsRepairedAtTheNextLoad)
{
    // What a writer killed between setting the images aside and its commit leaves behind.
    save("library");
    const QByteArray png = pngBytes(2, 2);
    const ClipboardImage image = ClipboardImage::fromPNG(png, 2, 2);
    const QString name = ClipboardProcessor::imageFileName(image.digest, std::nullopt);
    ASSERT_OK(store.writeImage(png, name, std::nullopt).result());
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The recovery JSON holds the same bytes as the current library. That equality is what ties
    // the moved images folder to this library.
    writeRaw(QStringLiteral("recovery-%1.json").arg(uuid), "library");
    ASSERT_TRUE(QDir().rename(path(QStringLiteral("images")), path(QStringLiteral("recovery-%1-images").arg(uuid))));
    // An older recovery copy of other bytes is no candidate.
    const QString older = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    writeRaw(QStringLiteral("recovery-%1.json").arg(older), "something else");
    // Made private with chmod, so that it is passed over for its differing JSON and not for its
    // permissions.
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("recovery-%1-images").arg(older))));
    ::chmod(encodedPath(QStringLiteral("recovery-%1-images").arg(older)).constData(), 0700);

    // The load performs the repair, so it has to come before readImage.
    ASSERT_OK(store.load().result());
    const auto restored = store.readImage(name, std::nullopt, image).result();
    ASSERT_OK(restored);
    EXPECT_EQ(*restored, png);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("recovery-%1-images").arg(older))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("recovery-%1.json").arg(uuid)))) << "the recovery copy stays";
}

TEST_F(ClipboardFileStoreTest, ImagesAreWrittenOnceAndReplacedOnlyWhenTheSizeDiffers)
{
    const QString name = QString(64, QLatin1Char('b')) + QStringLiteral(".png");
    // The bytes are no PNG: writeImage stores what it is given under the given name without
    // decoding it.
    ASSERT_OK(store.writeImage("12345", name, std::nullopt).result());
    EXPECT_EQ(mode(QStringLiteral("images")), 0700u);
    EXPECT_EQ(mode(QStringLiteral("images/") + name), 0600u);
    struct stat first {};
    ::stat(encodedPath(QStringLiteral("images/") + name).constData(), &first);
    // Five bytes again, so the stored file counts as present and "54321" is not written. A file
    // put in place by a rename would show another inode below.
    ASSERT_OK(store.writeImage("54321", name, std::nullopt).result());
    struct stat second {};
    ::stat(encodedPath(QStringLiteral("images/") + name).constData(), &second);
    EXPECT_EQ(first.st_ino, second.st_ino) << "an image of the expected size is already stored";
    // Six bytes against the five stored: the sizes differ, so the file is replaced.
    ASSERT_OK(store.writeImage("123456", name, std::nullopt).result());
    QFile replaced(path(QStringLiteral("images/") + name));
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), QByteArray("123456"));
    EXPECT_EQ(entries(QStringLiteral("images")), QStringList{name}) << "no temporary file left";
}

TEST_F(ClipboardFileStoreTest, PruningDeletesOnlyOldRegularFilesNotKept)
{
    const QString kept = QString(64, QLatin1Char('1')) + QStringLiteral(".png");
    const QString old = QString(64, QLatin1Char('2')) + QStringLiteral(".png");
    const QString fresh = QString(64, QLatin1Char('3')) + QStringLiteral(".png");
    for (const QString& name : {kept, old, fresh})
        ASSERT_OK(store.writeImage("png", name, std::nullopt).result());
    writeRaw(QStringLiteral("images/.new-LEFTOVER"), "partial");
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("images/sub"))));
    ASSERT_EQ(::symlink("nowhere", encodedPath(QStringLiteral("images/link")).constData()), 0);
    // Just over ten minutes ago. The fresh image keeps the time of its writing and is thereby
    // protected by its age.
    const timespec longAgo[2] = {{std::time(nullptr) - 601, 0}, {std::time(nullptr) - 601, 0}};
    // Set after all files are written, since writing would refresh the times. The link gets its
    // own call with AT_SYMLINK_NOFOLLOW because its target does not exist.
    for (const QString& name : {kept, old, QStringLiteral(".new-LEFTOVER"), QStringLiteral("sub")})
        ::utimensat(AT_FDCWD, encodedPath(QStringLiteral("images/") + name).constData(), longAgo, 0);
    ::utimensat(AT_FDCWD, encodedPath(QStringLiteral("images/link")).constData(), longAgo, AT_SYMLINK_NOFOLLOW);

    store.pruneImages({kept}).waitForFinished();
    // One image stays because it was named, one because it is fresh, and the link and folder
    // because they are no regular files. The old image and the aged leftover are gone.
    EXPECT_EQ(entries(QStringLiteral("images")), (QStringList{kept, fresh, QStringLiteral("link"), QStringLiteral("sub")}));
    // Unlike pruning, removal by name ignores the age, so the fresh image goes at once.
    store.removeImages({fresh, QStringLiteral("link")}).waitForFinished();
    EXPECT_EQ(entries(QStringLiteral("images")), (QStringList{kept, QStringLiteral("link"), QStringLiteral("sub")}))
        << "only names of images are removed";
}

TEST_F(ClipboardFileStoreTest, RetiringTheLegacyFileChecksItsStamp)
{
    save("current");
    writeRaw(QStringLiteral("library-v1.json"), "legacy");
    const auto legacy = store.loadLegacy().result();
    ASSERT_OK(legacy);
    ASSERT_TRUE(*legacy);
    // A copy of the true revision that is off by one byte in size stands for a legacy file changed
    // since it was loaded.
    ClipboardStorageRevision stale = (*legacy)->revision;
    stale.stamp.size += 1;
    EXPECT_EQ(store.retireLegacy(stale, true).result().error().kind, Kind::changed);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("library-v1.json"))));
    // With true, the legacy file's content is kept as a recovery copy, which is the one counted
    // below.
    ASSERT_OK(store.retireLegacy((*legacy)->revision, true).result());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("library-v1.json"))));
    EXPECT_EQ(entries().filter(QStringLiteral("recovery-")).size(), 1);

    writeRaw(QStringLiteral("library-v1.json"), "again");
    // Nullopt skips the stamp check, and false deletes the file without a copy, so the count stays
    // at one.
    ASSERT_OK(store.retireLegacy(std::nullopt, false).result());
    EXPECT_EQ(entries().filter(QStringLiteral("recovery-")).size(), 1) << "deleted, not kept";
}

TEST_F(ClipboardFileStoreTest, ACancelledSaveLeavesTheOldFileAndNoTemporaryFile)
{
    const ClipboardStorageRevision revision = save("old");
    // Declared outside the hook, which captures it by reference and cancels it from within the
    // running save.
    QFuture<std::expected<ClipboardSavedData, ClipboardError>> future;
    std::atomic<bool> started = false;
    store.setStepHook([&](Step step) {
        if (step != Step::afterTempSync)
            return;
        // The hook can run before save() has returned. Without this wait it would cancel the empty
        // future and not the save.
        while (!started)
            QThread::yieldCurrentThread();
        future.cancel();
    });
    future = store.save("new", revision);
    started = true;
    future.waitForFinished();
    EXPECT_TRUE(future.isCanceled());
    // Cleared before the next use of the store, because the hook refers to local variables of this
    // test.
    store.setStepHook({});
    EXPECT_EQ((*store.load().result())->data, QByteArray("old"));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("library-v2.json"), QStringLiteral("library.lock")}));

    // Past the rename nothing is cancelled any more.
    store.setStepHook([&](Step step) {
        if (step != Step::afterRename)
            return;
        while (!started)
            QThread::yieldCurrentThread();
        future.cancel();
    });
    // Reset before the save starts; otherwise the hook could cancel the previous future before the
    // new one is assigned.
    started = false;
    // The old revision is still good, since the cancelled save never replaced the file.
    future = store.save("new", revision);
    started = true;
    future.waitForFinished();
    store.setStepHook({});
    // The cancel came after the rename, so the new bytes are already the library.
    EXPECT_EQ((*store.load().result())->data, QByteArray("new"));
}

TEST_F(ClipboardFileStoreTest, ASaveOverAFileChangedMeanwhileIsRefusedBeforeTheRename)
{
    // The second check before the rename compares the file with the bytes read under the lock: other
    // bytes, other bytes of the same size written in place, the very same bytes in a replaced file,
    // and no file at all are each refused, and whatever is there then stays.
    struct Case {
        const char* name;
        // Serves twice: what the hook puts in place of the library, and what the load must find
        // afterwards. Nullopt means that the file is removed.
        std::optional<QByteArray> written;
        // True keeps the inode and rewrites the content; false renames another file over the
        // library, which gives it a new inode.
        bool inPlace;
    };
    const Case cases[] = {
        {"other bytes", QByteArray("someone else"), false},
        {"same size in place", QByteArray("olD"), true},
        {"same bytes replaced", QByteArray("old"), false},
        {"removed", std::nullopt, false},
    };
    save("old");
    for (const Case& c : cases) {
        // Restores the same start for each case, and recreates the file if the case before removed
        // it.
        writeRaw(QStringLiteral("library-v2.json"), "old");
        const ClipboardStorageRevision revision = (*store.load().result())->revision;
        store.setStepHook([&](Step step) {
            // At this step the new file is written and synced but not yet renamed, so the change
            // falls between the first check and the second.
            if (step != Step::afterTempSync)
                return;
            if (!c.written) {
                ::unlink(encodedPath(QStringLiteral("library-v2.json")).constData());
            } else if (c.inPlace) {
                writeRaw(QStringLiteral("library-v2.json"), *c.written);
            } else {
                writeRaw(QStringLiteral("replacement"), *c.written);
                ::rename(encodedPath(QStringLiteral("replacement")).constData(),
                         encodedPath(QStringLiteral("library-v2.json")).constData());
            }
        });
        EXPECT_EQ(store.save("mine", revision).result().error().kind, Kind::changed) << c.name;
        store.setStepHook({});
        const auto loaded = store.load().result();
        ASSERT_OK(loaded);
        EXPECT_EQ(*loaded ? std::optional((*loaded)->data) : std::nullopt, c.written) << c.name;
        // A refused save also has to remove its own temporary file.
        EXPECT_EQ(entries().filter(QStringLiteral(".new-")), QStringList()) << c.name;
    }
}

TEST_F(ClipboardFileStoreTest, FilesOfManyChunksRoundTripAndAreSavedOverWithTheirRevision)
{
    // Sizes around the read chunk: each is read whole and compared whole before the next save.
    ClipboardStoring::Revision revision;
    // One byte below a chunk, exactly one chunk, three chunks with a rest of 17 bytes, and an
    // empty file. The last one also checks that a save can shrink the library to nothing.
    for (const qsizetype size : {PrivateStoreFiles::readChunk - 1, PrivateStoreFiles::readChunk,
                                 PrivateStoreFiles::readChunk * 3 + 17, qsizetype(0)}) {
        QByteArray bytes(size, Qt::Uninitialized);
        // Steps seven letters per byte and wraps at 26: from a start at a the text runs a, h, o,
        // v, c. The size shifts the start.
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char('a' + (i * 7 + size) % 26);
        // The first round passes nullopt for a missing file, and later rounds pass the revision of
        // the size before, so the old content is compared before it is replaced.
        revision = save(bytes, revision);
        const auto loaded = store.load().result();
        ASSERT_OK(loaded);
        ASSERT_TRUE(*loaded);
        EXPECT_EQ((*loaded)->data, bytes) << size;
        EXPECT_EQ((*loaded)->revision, *revision) << size;
    }
}

} // namespace
} // namespace talvorn
