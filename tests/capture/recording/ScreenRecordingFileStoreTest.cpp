/*
 * Drives the recording store against a real temporary folder tree and checks what is left on disk
 * as well as what each call returns. The saving tests follow one path: begin claims a private
 * draft folder, a generated MP4 is written to the path it returned, and settle then saves the
 * draft, discards it or keeps it for recovery. A workspace can be settled only while it is the
 * store's active one. The store's file operations go through a wrapper that can override the free
 * space or run a hook before a call. The last test calls the media check directly, without a
 * store.
 */
#include "TALVORN/capture/recording/ScreenRecordingFileStore.h"
#include "TALVORN/capture/recording/ScreenRecordingMedia.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "tests/capture/recording/RecordingMediaFixture.h"
#include "tests/output/FaultyFileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace talvorn {
namespace {

using testing::RecordingFixture;
using testing::writeRecordingFixture;

QString errorOf(const ScreenRecordingFailure& failure) { return messageOf(failure); }

class ScreenRecordingFileStoreTest : public ::testing::Test {
protected:
    // The destination folder has to exist before it is captured. The drafts folder is not created
    // here, so a test can watch begin create it or prepare it with permissions of its own.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(destinationPath()));
        auto destination = ArchiveDestination::capture(m_ops, destinationPath());
        ASSERT_TRUE(destination) << destination.error().message.toStdString();
        m_destination = *destination;
    }

    QString draftsPath() const { return m_root.path() + QStringLiteral("/data/TALVORN/RecordingDrafts"); }
    QString destinationPath() const { return m_root.path() + QStringLiteral("/Videos"); }
    // Hidden entries are listed too, so a leftover dot file counts as a leftover. A folder that
    // does not exist also gives an empty list.
    QStringList saved() const { return QDir(destinationPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
    QStringList drafts() const { return QDir(draftsPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    // Begins a recording named Demo and writes the fixture to the path the store chose, leaving a
    // draft ready for settle. The checks are EXPECT because the fatal ASSERT forms need a function
    // returning void. If begin fails, the caller gets a default workspace.
    ScreenRecordingWorkspace beginWith(ScreenRecordingFileStore& store, const RecordingFixture& fixture)
    {
        const auto workspace = store.begin(m_destination, QStringLiteral("Demo"));
        EXPECT_TRUE(workspace) << (workspace ? "" : errorOf(workspace.error()).toStdString());
        if (!workspace)
            return {};
        const auto written = writeRecordingFixture(workspace->file.toLocalFile(), fixture);
        EXPECT_TRUE(written) << (written ? "" : written.error().toStdString());
        return *workspace;
    }

    QTemporaryDir m_root;
    FileOpsLinux m_real;
    // Wraps m_real, so it must stay declared after it: members are constructed in declaration
    // order.
    testing::FaultyFileOps m_ops{m_real};
    ArchiveDestination m_destination;
};

TEST_F(ScreenRecordingFileStoreTest, AFreshSystemHasNoRecoveryFolderAndBeginMakesItPrivate)
{
    ScreenRecordingFileStore store(m_ops, draftsPath());
    // Having no drafts folder is a success holding an empty optional, not an error, and asking
    // must not create the folder.
    const auto none = store.recoveryFolder();
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_FALSE(QFileInfo::exists(draftsPath()));

    const auto workspace = store.begin(m_destination, QStringLiteral("Demo"));
    ASSERT_TRUE(workspace) << errorOf(workspace.error()).toStdString();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(draftsPath()).constData(), &status), 0);
    // The mask drops the file type bits that stat also reports in st_mode. Both the drafts folder
    // and the draft's own folder inside it must be open to their owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    const QFileInfo draft(workspace->file.toLocalFile());
    EXPECT_EQ(draft.fileName(), QStringLiteral("output.mp4"));
    EXPECT_TRUE(draft.path().startsWith(draftsPath() + QStringLiteral("/TALVORN-")));
    ASSERT_EQ(::stat(QFile::encodeName(draft.path()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(store.active(), *workspace);
    EXPECT_EQ(store.recoveryPath(*workspace), draft.path());

    // A different name is used, so the refusal comes from the recording still active and not from
    // a name clash.
    const auto again = store.begin(m_destination, QStringLiteral("Other"));
    ASSERT_FALSE(again);
    EXPECT_EQ(errorOf(again.error()), ScreenRecordingError::busy().message);
    EXPECT_EQ(store.recoveryFolder().value(), QUrl::fromLocalFile(draftsPath()));
}

TEST_F(ScreenRecordingFileStoreTest, ADraftsFolderOpenToOthersOrALinkIsUnavailableStorage)
{
    ASSERT_TRUE(QDir().mkpath(draftsPath()));
    // Mode 0755 lets the group and others read the folder. The store must refuse such a folder,
    // both when beginning and when asked for the recovery folder.
    ASSERT_EQ(::chmod(QFile::encodeName(draftsPath()).constData(), 0755), 0);
    ScreenRecordingFileStore open(m_ops, draftsPath());
    const auto begun = open.begin(m_destination, QStringLiteral("Demo"));
    ASSERT_FALSE(begun);
    EXPECT_EQ(errorOf(begun.error()), ScreenRecordingError::storage().message);
    ASSERT_FALSE(open.recoveryFolder());

    const QString linked = m_root.path() + QStringLiteral("/linked");
    ASSERT_TRUE(QFile::link(draftsPath(), linked));
    ScreenRecordingFileStore link(m_ops, linked);
    const auto viaLink = link.begin(m_destination, QStringLiteral("Demo"));
    ASSERT_FALSE(viaLink);
    EXPECT_EQ(errorOf(viaLink.error()), ScreenRecordingError::storage().message);
}

TEST_F(ScreenRecordingFileStoreTest, NineEntriesLetARecordingBeginAndTenRefuseAnother)
{
    ASSERT_TRUE(QDir().mkpath(draftsPath()));
    // mkpath leaves the mode to the process umask. Without this chmod the folder could be refused
    // for its permissions before the entries are ever counted.
    ASSERT_EQ(::chmod(QFile::encodeName(draftsPath()).constData(), 0700), 0);
    // Eight folders plus the hidden file below make nine entries. The next begin adds the tenth,
    // which is still allowed; the one after finds ten and is refused. The hidden file shows that
    // the limit counts every entry, not just draft folders.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(QDir().mkdir(draftsPath() + QStringLiteral("/TALVORN-old%1").arg(i)));
    QFile hidden(draftsPath() + QStringLiteral("/.note"));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.close();

    ScreenRecordingFileStore store(m_ops, draftsPath());
    const auto tenth = store.begin(m_destination, QStringLiteral("Demo"));
    ASSERT_TRUE(tenth) << errorOf(tenth.error()).toStdString();
    EXPECT_EQ(drafts().size(), 10);

    // A second store has no active recording, so its refusal comes from the entry count. The first
    // store would answer busy instead.
    ScreenRecordingFileStore next(m_ops, draftsPath());
    const auto eleventh = next.begin(m_destination, QStringLiteral("Demo"));
    ASSERT_FALSE(eleventh);
    EXPECT_EQ(errorOf(eleventh.error()), ScreenRecordingError::tooManyDrafts().message);
    EXPECT_EQ(drafts().size(), 10);
}

TEST_F(ScreenRecordingFileStoreTest, BeginRefusesATakenNameALowDiskAndAnUnsafeNameBeforeRecording)
{
    QFile taken(destinationPath() + QStringLiteral("/Demo.mp4"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    ScreenRecordingFileStore store(m_ops, draftsPath());
    EXPECT_FALSE(store.begin(m_destination, QStringLiteral("Demo")));
    // The taken name is refused before anything is created, so not even the drafts folder appears.
    EXPECT_FALSE(QFileInfo::exists(draftsPath()));

    const auto unsafe = store.begin(m_destination, QStringLiteral("a/b"));
    ASSERT_FALSE(unsafe);
    EXPECT_EQ(std::get<ArchiveError>(unsafe.error()).kind, ArchiveError::Kind::unsafePath);

    // One byte under the minimum is already too little. The name changes to Other because Demo is
    // taken in the destination and would be refused whatever the free space.
    m_ops.availableBytesOverride = ScreenRecordingFileStore::minimumAvailableBytes - 1;
    const auto full = store.begin(m_destination, QStringLiteral("Other"));
    ASSERT_FALSE(full);
    EXPECT_EQ(errorOf(full.error()), ScreenRecordingError::storage().message);
    EXPECT_TRUE(drafts().isEmpty());
    EXPECT_FALSE(store.active());
}

TEST_F(ScreenRecordingFileStoreTest, AGoodDraftIsSavedUnderItsNameAndRemoved)
{
    ScreenRecordingFileStore store(m_ops, draftsPath());
    // One sound track matches the true passed to settle as the audio expectation; a mismatch would
    // fail the media check and keep the draft.
    const auto workspace = beginWith(store, RecordingFixture{.soundTracks = 1});
    // The size is read now because a successful settle removes the draft.
    const qint64 bytes = QFileInfo(workspace.file.toLocalFile()).size();
    const auto settlement = store.settle(workspace, m_destination, QStringLiteral("Demo"), true);
    ASSERT_FALSE(settlement.error) << settlement.error->toStdString();
    ASSERT_TRUE(settlement.output);
    EXPECT_EQ(settlement.output->url, QUrl::fromLocalFile(destinationPath() + QStringLiteral("/Demo.mp4")));
    EXPECT_EQ(settlement.output->inputBytes, bytes);
    EXPECT_EQ(settlement.output->fileCount, 1);
    EXPECT_FALSE(settlement.recoveryPath);
    EXPECT_EQ(saved(), QStringList{QStringLiteral("Demo.mp4")});
    EXPECT_TRUE(drafts().isEmpty());
    EXPECT_FALSE(store.active());

    // Saving ended the active recording, so the same workspace no longer matches anything. The
    // second call reports a change and gives neither an output nor a recovery path, and the saved
    // file is not claimed twice.
    const auto twice = store.settle(workspace, m_destination, QStringLiteral("Demo"), true);
    EXPECT_EQ(twice.error, ScreenRecordingError::changed().message);
    EXPECT_FALSE(twice.output || twice.recoveryPath);
}

TEST_F(ScreenRecordingFileStoreTest, DiscardRemovesTheDraftAndAStaleWorkspaceIsRefused)
{
    ScreenRecordingFileStore store(m_ops, draftsPath());
    const auto workspace = beginWith(store, RecordingFixture{});
    // Only the id differs from the active workspace; the file path is the same. The refusal
    // therefore rests on the id, and it must leave the real recording active.
    ScreenRecordingWorkspace stale = workspace;
    stale.id = QUuid::createUuid();
    const auto refused = store.settle(stale, std::nullopt, QStringLiteral("Demo"), false);
    EXPECT_EQ(refused.error, ScreenRecordingError::changed().message);
    EXPECT_EQ(store.active(), workspace);

    // Passing no destination asks for a discard. Success is shown by all three result fields being
    // empty.
    const auto discarded = store.settle(workspace, std::nullopt, QStringLiteral("Demo"), false);
    EXPECT_FALSE(discarded.output || discarded.recoveryPath || discarded.error);
    EXPECT_TRUE(drafts().isEmpty());
    EXPECT_TRUE(saved().isEmpty());
}

TEST_F(ScreenRecordingFileStoreTest, ADraftChangedBetweenSealAndCopyIsKeptAndNothingReachesTheFolder)
{
    ScreenRecordingFileStore store(m_ops, draftsPath());
    const auto workspace = beginWith(store, RecordingFixture{});
    const QString draft = workspace.file.toLocalFile();
    // The first new file after the seal is the copy's output: grow the draft just before it is made.
    bool grown = false;
    // Installed after begin, so files created while the draft was being set up cannot trigger it.
    // The flag limits the change to the first createFile call. The append uses QFile directly and
    // so does not re-enter the hook, and the file is flushed and closed when the lambda returns,
    // before the copy goes on.
    m_ops.beforeCall = [&](testing::FaultyFileOps::Call call, int) {
        if (call != testing::FaultyFileOps::Call::createFile || grown)
            return;
        grown = true;
        QFile file(draft);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("more");
    };
    const auto settlement = store.settle(workspace, m_destination, QStringLiteral("Demo"), false);
    // The hook holds references to locals of this test, while m_ops belongs to the fixture and
    // outlives them.
    m_ops.beforeCall = nullptr;
    EXPECT_TRUE(grown);
    EXPECT_FALSE(settlement.output);
    ASSERT_TRUE(settlement.recoveryPath);
    EXPECT_EQ(*settlement.recoveryPath, QFileInfo(draft).path());
    EXPECT_EQ(settlement.error, ScreenRecordingError::changed().message);
    EXPECT_TRUE(saved().isEmpty()) << saved().join(u',').toStdString();
    EXPECT_TRUE(QFileInfo::exists(draft));
    // Keeping a draft still ends the recording: the files stay for recovery, but the store is no
    // longer busy.
    EXPECT_FALSE(store.active());
}

TEST_F(ScreenRecordingFileStoreTest, ADraftThatFailsTheMediaCheckIsKeptForReview)
{
    struct Case {
        const char* what;
        RecordingFixture fixture;
        bool expectsAudio;
        bool empty;
    };
    // Each row is meant to break one rule. The file without pictures, for example, has one sound
    // track and expects audio, so only the missing video can refuse it. One frame per second keeps
    // the 3631-second fixture small.
    const Case cases[] = {
        {"an empty file", {}, false, true},
        {"no video track", RecordingFixture{.video = false, .soundTracks = 1}, true, false},
        {"sound nobody asked for", RecordingFixture{.soundTracks = 1}, false, false},
        {"no sound though asked for", RecordingFixture{}, true, false},
        {"three sound tracks", RecordingFixture{.soundTracks = 3}, true, false},
        {"3631 seconds", RecordingFixture{.framesPerSecond = 1, .spanSeconds = 3631}, false, false},
    };
    for (const Case& c : cases) {
        ScreenRecordingFileStore store(m_ops, draftsPath());
        const auto workspace = store.begin(m_destination, QStringLiteral("Demo"));
        ASSERT_TRUE(workspace) << c.what;
        const QString draft = workspace->file.toLocalFile();
        if (c.empty) {
            // Opening for writing creates a file of zero bytes, and the row's fixture is not used.
            QFile file(draft);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(writeRecordingFixture(draft, c.fixture)) << c.what;
        }
        const auto settlement = store.settle(*workspace, m_destination, QStringLiteral("Demo"), c.expectsAudio);
        EXPECT_FALSE(settlement.output) << c.what;
        EXPECT_EQ(settlement.error, ScreenRecordingError::invalidMedia().message) << c.what;
        EXPECT_EQ(settlement.recoveryPath, QFileInfo(draft).path()) << c.what;
        EXPECT_TRUE(QFileInfo::exists(draft)) << c.what;
        EXPECT_TRUE(saved().isEmpty()) << c.what;
        // The kept draft is removed by hand so that the next case starts with an empty drafts
        // folder.
        QDir(QFileInfo(draft).path()).removeRecursively();
    }
}

TEST(ScreenRecordingMediaTest, ChecksDurationTracksAndEveryWindowOfTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* what;
        RecordingFixture fixture;
        bool expectsAudio;
        bool accepted;
    };
    // The limit is inclusive: 3630 seconds, or 60 minutes and 30 seconds, pass and one second more
    // fails. Sound tracks are accepted only when audio is expected, and up to two are shown to
    // pass.
    const Case cases[] = {
        {"a picture track", RecordingFixture{}, false, true},
        {"pictures and two sound tracks", RecordingFixture{.soundTracks = 2}, true, true},
        {"an unfragmented file", RecordingFixture{.fragmented = false}, false, true},
        {"exactly 3630 seconds", RecordingFixture{.framesPerSecond = 1, .spanSeconds = 3630}, false, true},
        {"3631 seconds", RecordingFixture{.framesPerSecond = 1, .spanSeconds = 3631}, false, false},
        {"a 1-pixel-wide picture", RecordingFixture{.width = 1}, false, false},
        {"a 8194-pixel-wide picture", RecordingFixture{.width = 8194, .height = 2, .seconds = 0.2}, false, false},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("case.mp4"));
        // The cases share one path, so the previous file goes first and cannot be checked in place
        // of a new one.
        QFile::remove(path);
        const auto written = writeRecordingFixture(path, c.fixture);
        if (!written && !c.accepted)
            continue; // the encoder itself refuses a size the check would refuse
        ASSERT_TRUE(written) << c.what << ": " << written.error().toStdString();
        const auto checked = verifyMedia(path, c.expectsAudio);
        EXPECT_EQ(bool(checked), c.accepted) << c.what;
    }

    // A file cut short keeps its head but loses the tail it claims.
    const QString whole = dir.filePath(QStringLiteral("whole.mp4"));
    ASSERT_TRUE(writeRecordingFixture(whole, RecordingFixture{.seconds = 4, .fragmented = false}));
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() / 2));
    file.close();
    EXPECT_FALSE(verifyMedia(whole, false));
    EXPECT_FALSE(verifyMedia(dir.filePath(QStringLiteral("missing.mp4")), false));

    // A cancelled check is a cancellation, never a refusal of the media.
    const QString good = dir.filePath(QStringLiteral("good.mp4"));
    ASSERT_TRUE(writeRecordingFixture(good, RecordingFixture{}));
    // The callback asks for cancellation whenever it is polled. The file matches the first
    // accepted case above, so the failure can come only from the callback.
    const auto cancelled = verifyMedia(good, false, [] { return true; });
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(std::get<ArchiveError>(cancelled.error()).isCancellation());
}

} // namespace
} // namespace talvorn
