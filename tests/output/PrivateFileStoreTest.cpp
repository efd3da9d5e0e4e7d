// The private store of one saved file: a save succeeds only over the file its caller knows, nothing
// is written through a link or past a held lock, and a store built on it can add steps to a save that
// are undone when the save fails before its rename.

#include "TALVORN/output/PrivateFileStore.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

using Kind = PrivateStoreError::Kind;
using testing::temporaryFolder;

// A file that cannot be read gives the marker, so it never compares equal to the saved bytes a
// check expects.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(PrivateFileStoreTest, aSaveReplacesOnlyTheFileItsCallerKnows)
{
    // Neither of the last two folders exists yet, so the first save has to create both.
    const QString folder = temporaryFolder() + QStringLiteral("/store/inner");
    // 16 is the most bytes this store keeps; the 17-byte save further down goes one over it.
    PrivateFileStore store(folder, QStringLiteral("data.json"), 16);
    const auto nothing = store.load();
    ASSERT_OK(nothing);
    // A missing file is not an error: the load succeeds and holds an empty optional.
    EXPECT_FALSE(*nothing);
    EXPECT_FALSE(QDir(folder).exists()) << "a load creates nothing";

    // No revision means the caller expects no saved file, which is right only this once.
    const auto first = store.save("first", std::nullopt);
    ASSERT_OK(first);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(folder + QStringLiteral("/data.json")).constData(), &status), 0);
    // The mask leaves the permission bits alone: the file is for its owner to read and write and
    // for nobody else.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    const auto loaded = store.load();
    ASSERT_OK(loaded);
    ASSERT_TRUE(*loaded);
    EXPECT_EQ((*loaded)->data, "first");
    EXPECT_EQ((*loaded)->revision, first->revision) << "a load finds the very revision a save handed back";
    EXPECT_EQ(first->revision.digest, PrivateFileStore::digest("first"));

    const auto second = store.save("second", first->revision);
    ASSERT_OK(second);
    // Each row has one reason to be refused. The last one passes the current revision, so its 17
    // bytes against the limit of 16 are all that can stop it.
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<PrivateFileStore::Revision> expected;
        Kind failure;
    } refused[] = {
        {"no revision over a saved file", "x", std::nullopt, Kind::changed},
        {"a revision the file has left", "x", first->revision, Kind::changed},
        {"more bytes than the store keeps", QByteArray(17, 'x'), second->revision, Kind::full},
    };
    for (const auto& c : refused) {
        const auto saved = store.save(c.bytes, c.expected);
        ASSERT_FALSE(saved) << c.name;
        EXPECT_EQ(saved.error().kind, c.failure) << c.name;
        // Checked after every row, so a refused save that still touched the file shows up under
        // that row's name.
        EXPECT_EQ(contents(folder + QStringLiteral("/data.json")), "second") << c.name;
    }

    // Another writer holds the lock: nothing is written until it lets go.
    const int lock = ::open(QFile::encodeName(folder + QStringLiteral("/library.lock")).constData(), O_RDWR | O_CLOEXEC);
    // Opened without O_CREAT, so this also needs the lock file to be there already from the
    // earlier saves.
    ASSERT_GE(lock, 0);
    // A flock belongs to the open file, not to the process, so this separate open shuts out the
    // store's own lock as another program would.
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // The result is kept and the lock closed before anything is asserted, so a failure cannot
    // leave the lock held.
    const auto blocked = store.save("third", second->revision);
    ::close(lock);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind, Kind::changed);
    // The same bytes and revision as the blocked save: with the lock gone they go through, so the
    // lock alone was the reason.
    EXPECT_OK(store.save("third", second->revision));
    EXPECT_EQ(contents(folder + QStringLiteral("/data.json")), "third");
}

TEST(PrivateFileStoreTest, linksAndOpenFilesAreRefusedAndLeftoverTemporariesCleared)
{
    const QString root = temporaryFolder();
    const QString real = root + QStringLiteral("/real");
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, root + QStringLiteral("/linked")));
    // Here the store's own folder is the link, not the file inside it.
    PrivateFileStore linked(root + QStringLiteral("/linked"), QStringLiteral("data.json"), 64);
    ASSERT_FALSE(linked.save("x", std::nullopt));
    EXPECT_FALSE(QFile::exists(real + QStringLiteral("/data.json"))) << "nothing is written through a link";

    const QString folder = root + QStringLiteral("/open");
    PrivateFileStore store(folder, QStringLiteral("data.json"), 64);
    ASSERT_OK(store.save("kept", std::nullopt));
    ASSERT_TRUE(QFile::setPermissions(folder + QStringLiteral("/data.json"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const auto open = store.load();
    ASSERT_FALSE(open);
    EXPECT_EQ(open.error().kind, Kind::storage) << "a file others may read is not the store's";
    // Back to owner only, so the next load can fail only over the leftover.
    ASSERT_TRUE(QFile::setPermissions(folder + QStringLiteral("/data.json"), QFile::ReadOwner | QFile::WriteOwner));

    // A save killed before its rename left its new file behind; the next load clears it.
    const QString leftover = folder + QStringLiteral("/.new-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("half");
    }
    // Gives the leftover the same owner-only mode as a saved file, whatever the umask made of it.
    ASSERT_TRUE(QFile::setPermissions(leftover, QFile::ReadOwner | QFile::WriteOwner));
    const auto loaded = store.load();
    ASSERT_OK(loaded);
    ASSERT_TRUE(*loaded);
    EXPECT_EQ((*loaded)->data, "kept");
    EXPECT_FALSE(QFile::exists(leftover));
}

TEST(PrivateFileStoreTest, addedStepsRunUnderTheLockAndAreUndoneWhenTheSaveFails)
{
    const QString folder = temporaryFolder() + QStringLiteral("/steps");
    PrivateFileStore store(folder, QStringLiteral("data.json"), 64);
    const auto first = store.save("first", std::nullopt);
    ASSERT_OK(first);
    QStringList log;
    std::optional<QByteArray> seen;
    bool cancel = false;
    PrivateFileStore::SaveSteps steps;
    // Gets the bytes saved so far, which the test keeps to show that the step sees "first" before
    // it is replaced.
    steps.prepare = [&](int, const std::optional<QByteArray>& current) -> std::expected<void, PrivateStoreError> {
        log.append(QStringLiteral("prepare"));
        seen = current;
        return {};
    };
    steps.undo = [&](int) { log.append(QStringLiteral("undo")); };
    // Turns the cancel on only once the new file is written and synced. The save has then prepared
    // and must take back both that step and its temporary file.
    store.setStepHook([&](PrivateFileStore::Step step) {
        if (step == PrivateFileStore::Step::afterTempSync)
            cancel = true;
    });
    const auto cancelled = store.save("second", first->revision, [&] { return cancel; }, steps);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().kind, Kind::cancelled);
    EXPECT_EQ(log, (QStringList{"prepare", "undo"}));
    EXPECT_EQ(seen, QByteArray("first"));
    EXPECT_EQ(contents(folder + QStringLiteral("/data.json")), "first");
    // Hidden entries are listed too, so a .new- file left behind would show. The lock file is
    // meant to stay.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"data.json", "library.lock"}))
        << "the temporary file goes too";

    // A refused preparation ends the save before anything is written, and has nothing to undo.
    log.clear();
    cancel = false;
    // Only prepare is replaced. undo still writes to the log, so a call to it would show in the
    // comparison below.
    steps.prepare = [&](int, const std::optional<QByteArray>&) -> std::expected<void, PrivateStoreError> {
        log.append(QStringLiteral("prepare"));
        return std::unexpected(PrivateStoreError::of(Kind::storage));
    };
    // Passes no cancellation, so the hook that is still set cannot end this save; the refusal has
    // to come from prepare.
    const auto refused = store.save("second", first->revision, {}, steps);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::storage);
    EXPECT_EQ(log, QStringList{"prepare"});
    EXPECT_EQ(contents(folder + QStringLiteral("/data.json")), "first");
}

} // namespace
} // namespace talvorn
