// The batch rename controller over the real engine on real folders, and over a gated engine where the
// order of events matters: saved options, choosing, previewing, applying, undoing, the record, the
// Shelf hand-off, switching off and quitting.

#include "TALVORN/files/rename/BatchRenameController.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace talvorn::files {
namespace {

using Code = RenameError::Code;

// Repeats the check until it holds or a limit of 30000 runs out, then handles the events already
// queued, so that callbacks posted along with the change have run before the test looks. The
// assertion returns only from this helper; a caller must use SETTLE to stop as well.
void settleFor(const std::function<bool()>& condition, const char* what) {
    ASSERT_TRUE(testing::waitUntil(condition, 30000)) << what;
    QCoreApplication::processEvents();
}
// A wait that ran out ends the test (or its set-up) where it stands, rather than letting it go on to
// use a preview or record that never came.
#define SETTLE(...) ASSERT_NO_FATAL_FAILURE(settleFor(__VA_ARGS__))

// The real engine behind a gate: each call waits until the test opens it, so the test can act while
// an operation runs.
class GatedEngine final : public BatchRenaming {
public:
    // Shares the engine with the fixture, and forwards each call to it unchanged once the call is
    // past the gate.
    explicit GatedEngine(std::shared_ptr<BatchRenameEngine> engine) : m_engine(std::move(engine)) {}

    // Holds only calls that reach pass() from now on. A call already past the gate goes on in the
    // engine.
    void close() {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        // Notifies after the lock is released, so a woken call can take the mutex at once, and
        // wakes all waiters because several calls may be held.
        m_changed.notify_all();
    }
    // Counts the calls held at the gate. With the gate open, pass() raises and lowers the count
    // under one lock, so such a call never shows here; after open() a held call counts until it
    // has woken.
    int waiting() const {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

    std::expected<RenamePreview, RenameError> preview(const QStringList& paths, const RenameOptions& options,
                                                      std::stop_token stop) override {
        // The gate comes before the engine, so a held call has not begun its work. The gate does
        // not look at the stop token: a stop requested during the wait reaches the engine only
        // after open().
        pass();
        return m_engine->preview(paths, options, stop);
    }
    std::expected<RenameReceipt, RenameError> apply(const RenamePreview& preview, std::stop_token stop) override {
        pass();
        return m_engine->apply(preview, stop);
    }
    std::expected<RenameReceipt, RenameError> undo(const RenameReceipt& record, std::stop_token stop) override {
        pass();
        return m_engine->undo(record, stop);
    }
    std::expected<std::optional<RenameReceipt>, RenameError> loadRecord() const override {
        // loadRecord is const in the interface, but pass() changes the count and waits. The cast
        // is well defined because the fixture creates the gate as a non-const object.
        const_cast<GatedEngine*>(this)->pass();
        return m_engine->loadRecord();
    }
    std::expected<void, RenameError> clearRecord() override {
        pass();
        return m_engine->clearRecord();
    }
    std::expected<void, RenameError> exportRecord(const QString& destination, std::stop_token stop) override {
        pass();
        return m_engine->exportRecord(destination, stop);
    }

private:
    // Every forwarded call goes through here first. A gate that is never opened again holds its
    // calls forever, so a test that closes it must open it, or leave that to TearDown.
    void pass() {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        // Waiting gives up the mutex, so open(), close() and waiting() can run meanwhile. The
        // predicate is checked again on each wake-up, so a spurious one, or a gate closed again
        // before the call woke, keeps the call held.
        m_changed.wait(lock, [this] { return m_open; });
        --m_waiting;
    }

    std::shared_ptr<BatchRenameEngine> m_engine;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // Starts open, so tests that never close the gate run as if the engine were used directly.
    bool m_open = true;
    int m_waiting = 0;
};

class BatchRenameControllerTest : public ::testing::Test {
protected:
    // Builds three files whose bytes are their own names. The record lives outside the batch
    // folder, so names() and paths() never pick it up.
    void SetUp() override {
        root = testing::temporaryFolder();
        folder = root + "/Holiday";
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const char* name : {"beach.jpg", "boat.jpg", "dunes.jpg"})
            put(folder + "/" + name, name);
        recordPath = root + "/state/LastRename.json";
        real = std::make_shared<BatchRenameEngine>(RenameRecordStore(recordPath), std::make_unique<SystemRenameFiles>());
        gated = std::make_shared<GatedEngine>(real);
    }
    void TearDown() override {
        // Opened first, because a test that failed early may have left the gate closed, and a call
        // held there could not end while the controller is being destroyed.
        gated->open();
        controller.reset();
    }
    static void put(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Read from disk on each call and sorted by name, so the tests can compare it with a literal
    // list in alphabetical order.
    QStringList names() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    QStringList paths() const {
        QStringList all;
        for (const QString& name : names())
            all.append(folder + "/" + name);
        return all;
    }
    // Replaces the controller but keeps the same saved defaults and engine, which is how the tests
    // imitate a restart. References returned earlier are dangling afterwards.
    BatchRenameController& make(bool enabled = true) {
        controller = std::make_unique<BatchRenameController>(defaults, gated);
        // Set before setEnabled, so the state changes caused by switching on are recorded too.
        controller->onStateChanged = [this] { runtimeStates.append(controller->runtimeState()); };
        controller->setEnabled(enabled);
        if (enabled)
            settleFor([this] { return !controller->isBusy(); }, "the record load");
        return *controller;
    }
    // Changes only the prefix and keeps the other current options. Options are set before the
    // preview is created, since changing them afterwards would clear it. Assertions here end only
    // this helper, so tests that rely on the result check preview() themselves.
    void previewWithPrefix(const QString& prefix) {
        RenameOptions options = controller->options();
        options.prefix = prefix;
        controller->setOptions(options);
        ASSERT_TRUE(controller->createPreview());
        SETTLE([this] { return !controller->isBusy(); }, "the preview");
    }

    QString root;
    QString folder;
    QString recordPath;
    // Outlives the individual controllers of a test, so options saved by one are found by the
    // next.
    platform::FakeDefaults defaults;
    std::shared_ptr<BatchRenameEngine> real;
    std::shared_ptr<GatedEngine> gated;
    std::unique_ptr<BatchRenameController> controller;
    QList<ModuleRuntimeState> runtimeStates;
};

TEST_F(BatchRenameControllerTest, SavedOptionsThatCannotBeUsedAreIgnoredAndKeptUntilTheUserChangesOne) {
    RenameOptions seven;
    seven.digits = 7;
    QByteArray missingKey = RenameOptions{}.encoded();
    // Renames the key and keeps its value, so the text is still well formed but the digits entry
    // is missing.
    missingKey.replace("\"digits\"", "\"places\"");
    QByteArray oversized = RenameOptions{}.encoded();
    // Inserted just after the opening brace, so the encoding stays well formed and all its real
    // keys are present. Only the extra length of more than 8200 bytes sets it apart.
    oversized.insert(1, "\"padding\":\"" + QByteArray(8200, 'x') + "\",");
    for (const QByteArray& stored : {seven.encoded(), missingKey, oversized, QByteArray("not json")}) {
        (void)defaults.setValue(QString(BatchRenameController::optionsKey), stored);
        BatchRenameController fresh(defaults, gated);
        EXPECT_EQ(fresh.options().digits, 3) << stored.left(80).toStdString();
        EXPECT_EQ(fresh.options().prefix, QString());
        // Compares the raw stored bytes: falling back to the defaults in memory must not overwrite
        // what was saved.
        EXPECT_EQ(defaults.value(QString(BatchRenameController::optionsKey))->toByteArray(), stored);
    }

    // Valid saved options are used, but the date is always today's.
    RenameOptions saved;
    saved.prefix = "Trip-";
    // A date far in the past, so the check below can pass only if the saved date was replaced on
    // loading.
    saved.date = QDateTime(QDate(2001, 5, 6), QTime(12, 0), Qt::UTC);
    (void)defaults.setValue(QString(BatchRenameController::optionsKey), saved.encoded());
    BatchRenameController fresh(defaults, gated);
    EXPECT_EQ(fresh.options().prefix, "Trip-");
    EXPECT_EQ(fresh.options().date.toLocalTime().date(), QDate::currentDate());

    // An invalid edit clears the preview and shows the options message, but is not stored.
    fresh.setEnabled(true);
    SETTLE([&] { return !fresh.isBusy(); }, "the record load");
    fresh.chooseFiles(paths());
    RenameOptions tooLong = fresh.options();
    // A prefix of 256 characters alone exceeds the usual limit of 255 bytes for a file name,
    // whatever it is put in front of.
    tooLong.prefix = QString(256, 'p');
    fresh.setOptions(tooLong);
    EXPECT_EQ(fresh.message(), "Options changed. Create a new preview.");
    EXPECT_EQ(RenameOptions::decode(defaults.value(QString(BatchRenameController::optionsKey))->toByteArray())->prefix, "Trip-");
}

TEST_F(BatchRenameControllerTest, ChoosingTakesOneToTwoHundredFilesWhileIdle) {
    BatchRenameController& tool = make();
    const QString refused = RenameError::messageOf(Code::chooseFiles);
    tool.chooseFiles({});
    EXPECT_EQ(tool.message(), refused);
    // The limit counts list entries, not distinct files: 201 copies of one path are refused, while
    // 200 copies are taken and all stay in the list.
    tool.chooseFiles(QStringList(201, folder + "/beach.jpg"));
    EXPECT_EQ(tool.message(), refused);
    EXPECT_TRUE(tool.files().isEmpty());
    tool.chooseFiles(QStringList(200, folder + "/beach.jpg"));
    EXPECT_EQ(tool.files().size(), 200);
    EXPECT_EQ(tool.message(), "Create a preview to review every resulting file name.");

    // Nothing chosen: no preview starts and nothing is said.
    tool.clearSelection();
    EXPECT_FALSE(tool.createPreview());
    EXPECT_FALSE(tool.message());

    // While a preview runs a choice is refused and the files stay.
    tool.chooseFiles(paths());
    gated->close();
    ASSERT_TRUE(tool.createPreview());
    tool.chooseFiles({folder + "/beach.jpg"});
    EXPECT_EQ(tool.message(), refused);
    EXPECT_EQ(tool.files().size(), 3);
    gated->open();
    SETTLE([&] { return !tool.isBusy(); }, "the preview");
}

TEST_F(BatchRenameControllerTest, APreviewIsAppliedUndoneAndAnotherBatchAllowedOnlyOnceTheRecordIsClosed) {
    BatchRenameController& tool = make();
    EXPECT_EQ(tool.runtimeState(), ModuleRuntimeState::ready);
    tool.chooseFiles(paths());
    previewWithPrefix("2026-");
    ASSERT_TRUE(tool.preview());
    EXPECT_EQ(tool.message(), "3 ready \u00B7 0 blocked. Review every name before applying.");
    // Looks through the recorded history, because the active state has already passed by the time
    // the preview has settled.
    EXPECT_TRUE(runtimeStates.contains(ModuleRuntimeState::active));

    ASSERT_TRUE(tool.apply());
    // Checked straight after apply() returns, before any wait, so the tool must count as mutating
    // from the moment the rename is accepted.
    EXPECT_TRUE(tool.isMutating());
    SETTLE([&] { return !tool.isBusy(); }, "the rename");
    EXPECT_EQ(names(), (QStringList{"2026-beach.jpg", "2026-boat.jpg", "2026-dunes.jpg"}));
    ASSERT_TRUE(tool.receipt());
    EXPECT_EQ(tool.message(), tool.receipt()->message);
    // Applying uses the preview up, so the same one cannot be applied a second time against files
    // that have since moved.
    EXPECT_FALSE(tool.preview());
    EXPECT_TRUE(tool.hasOpenRecord());
    EXPECT_FALSE(tool.canAcceptShelfFiles());

    // The open record blocks a new batch of the renamed files.
    tool.chooseFiles(paths());
    // Previewing is still allowed while the record is open, as it changes nothing on disk; only
    // apply() is refused.
    previewWithPrefix("x-");
    ASSERT_TRUE(tool.preview());
    EXPECT_FALSE(tool.apply());

    ASSERT_TRUE(tool.undo());
    SETTLE([&] { return !tool.isBusy(); }, "the undo");
    EXPECT_EQ(names(), (QStringList{"beach.jpg", "boat.jpg", "dunes.jpg"}));
    // The receipt itself stays after an undo, and its message is read below. It merely no longer
    // counts as open, which is why the next batch needs no clearRecord() first.
    EXPECT_FALSE(tool.hasOpenRecord());
    EXPECT_EQ(tool.message(), tool.receipt()->message);

    tool.chooseFiles(paths());
    previewWithPrefix("y-");
    EXPECT_TRUE(tool.apply());
    SETTLE([&] { return !tool.isBusy(); }, "the second rename");
    EXPECT_EQ(names(), (QStringList{"y-beach.jpg", "y-boat.jpg", "y-dunes.jpg"}));

    // A fresh controller reads the record back and can still undo it.
    controller.reset();
    // The earlier reference died with the old controller, hence a new one. make() returns after
    // the record load has ended, so the receipt can be checked at once.
    BatchRenameController& again = make();
    ASSERT_TRUE(again.receipt());
    EXPECT_TRUE(again.hasOpenRecord());
    ASSERT_TRUE(again.undo());
    SETTLE([&] { return !again.isBusy(); }, "the undo after a restart");
    EXPECT_EQ(names(), (QStringList{"beach.jpg", "boat.jpg", "dunes.jpg"}));
}

// After Keep New Names the batch still lists its files, under the names they have now, and a new
// preview finds every one of them.
TEST_F(BatchRenameControllerTest, KeepNewNamesLeavesTheBatchOnTheRenamedFiles) {
    BatchRenameController& tool = make();
    tool.chooseFiles(paths());
    previewWithPrefix("2026-");
    ASSERT_TRUE(tool.apply());
    SETTLE([&] { return !tool.isBusy(); }, "the rename");
    // paths() reads the new names from disk, so this holds only if the controller moved its own
    // list along with the rename.
    EXPECT_EQ(tool.files(), paths());
    ASSERT_TRUE(tool.clearRecord());
    SETTLE([&] { return !tool.isBusy(); }, "the clear");
    EXPECT_FALSE(tool.receipt());
    previewWithPrefix("x-");
    ASSERT_TRUE(tool.preview());
    EXPECT_EQ(tool.preview()->issueCount(), 0);
    QStringList proposed;
    for (const RenameEntry& entry : tool.preview()->entries)
        proposed.append(entry.proposedName);
    // The prefix is added to the current names, not the first ones: beach.jpg became
    // 2026-beach.jpg and now x-2026-beach.jpg.
    EXPECT_EQ(proposed, (QStringList{"x-2026-beach.jpg", "x-2026-boat.jpg", "x-2026-dunes.jpg"}));
    ASSERT_TRUE(tool.apply());
    SETTLE([&] { return !tool.isBusy(); }, "the second rename");
    ASSERT_TRUE(tool.undo());
    SETTLE([&] { return !tool.isBusy(); }, "the undo");
    // Undo goes back one batch only. The first batch's record was cleared, so the 2026- names are
    // the old names here.
    EXPECT_EQ(names(), (QStringList{"2026-beach.jpg", "2026-boat.jpg", "2026-dunes.jpg"}));
    EXPECT_EQ(tool.files(), paths());
}

TEST_F(BatchRenameControllerTest, APreviewWithIssuesCannotBeAppliedAndAStalePreviewIsDropped) {
    BatchRenameController& tool = make();
    // Occupies the name that beach.jpg would get with the prefix n-, while n-boat.jpg is free: one
    // entry blocked, one ready. A single blocked entry is enough to refuse the whole batch.
    put(folder + "/n-beach.jpg", "taken");
    tool.chooseFiles({folder + "/beach.jpg", folder + "/boat.jpg"});
    previewWithPrefix("n-");
    ASSERT_TRUE(tool.preview());
    EXPECT_EQ(tool.message(), "1 ready \u00B7 1 blocked. Review every name before applying.");
    EXPECT_FALSE(tool.canApply());
    EXPECT_FALSE(tool.apply());

    // Options changed while the preview ran: its result belongs to the old options and is dropped.
    gated->close();
    ASSERT_TRUE(tool.createPreview());
    RenameOptions options = tool.options();
    options.prefix = "m-";
    tool.setOptions(options);
    gated->open();
    SETTLE([&] { return !tool.isBusy(); }, "the stale preview");
    EXPECT_FALSE(tool.preview());
}

TEST_F(BatchRenameControllerTest, CancellingAndSwitchingOffEndTheRunningOperation) {
    BatchRenameController& tool = make();
    tool.chooseFiles(paths());
    previewWithPrefix("a-");

    // Cancelled while the apply waits to start: nothing is renamed.
    gated->close();
    ASSERT_TRUE(tool.apply());
    // Waits until the engine call stands at the gate. Without this the cancel might come before
    // the operation had reached the engine, which is a different case.
    SETTLE([&] { return gated->waiting() == 1; }, "the apply to start");
    tool.cancel();
    EXPECT_EQ(tool.message(), "Stopping after the current file. Completed changes remain in the rename record.");
    gated->open();
    SETTLE([&] { return !tool.isBusy(); }, "the cancelled apply");
    EXPECT_EQ(tool.message(), "Cancelled before renaming. No files were changed.");
    EXPECT_EQ(names(), (QStringList{"beach.jpg", "boat.jpg", "dunes.jpg"}));
    EXPECT_FALSE(tool.preview());

    // Switched off during a preview: off at once, pending until the preview ends, which says so.
    gated->close();
    ASSERT_TRUE(tool.createPreview());
    tool.setEnabled(false);
    EXPECT_EQ(tool.runtimeState(), ModuleRuntimeState::disabled);
    EXPECT_TRUE(tool.hasPendingWork());
    gated->open();
    SETTLE([&] { return !tool.hasPendingWork(); }, "the preview switched off");
    EXPECT_EQ(tool.message(), "Preview cancelled. No files were changed.");
    EXPECT_FALSE(tool.preview());
}

TEST_F(BatchRenameControllerTest, AnUnreadableRecordBlocksRenamingButCanBeExportedAndCleared) {
    ASSERT_TRUE(QDir().mkpath(root + "/state"));
    // Written before make(), because the record is read when the controller is switched on.
    put(recordPath, "{ not a record");
    BatchRenameController& tool = make();
    ASSERT_TRUE(tool.recordError());
    EXPECT_EQ(tool.runtimeState(), ModuleRuntimeState::failed);
    tool.chooseFiles(paths());
    previewWithPrefix("b-");
    EXPECT_FALSE(tool.apply());
    EXPECT_FALSE(tool.canAcceptShelfFiles());

    const QString exported = root + "/TALVORN-Rename-Record.json";
    ASSERT_TRUE(tool.exportRecord(exported));
    SETTLE([&] { return !tool.isBusy(); }, "the export");
    EXPECT_EQ(tool.message(), "Rename record exported.");
    QFile copy(exported);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The export is a byte-for-byte copy, so even a record that cannot be parsed can be kept.
    EXPECT_EQ(copy.readAll(), "{ not a record");

    ASSERT_TRUE(tool.clearRecord());
    SETTLE([&] { return !tool.isBusy(); }, "the clear");
    EXPECT_EQ(tool.message(), "Last rename record cleared. Files were not changed.");
    EXPECT_FALSE(tool.recordError());
    EXPECT_EQ(tool.runtimeState(), ModuleRuntimeState::ready);
    EXPECT_FALSE(QFile::exists(recordPath));
    // Clearing an unreadable record leaves a .recovery file beside the old path.
    EXPECT_TRUE(QFile::exists(recordPath + ".recovery"));

    // With no record file, a clear still succeeds and an export says why it could not.
    ASSERT_TRUE(tool.clearRecord());
    SETTLE([&] { return !tool.isBusy(); }, "the second clear");
    EXPECT_EQ(tool.message(), "Last rename record cleared. Files were not changed.");
    // The returned true means only that the export was started; its failure shows later, in the
    // message.
    ASSERT_TRUE(tool.exportRecord(root + "/again.json"));
    SETTLE([&] { return !tool.isBusy(); }, "the export without a record");
    ASSERT_TRUE(tool.message());
    EXPECT_NE(tool.message(), "Rename record exported.");
}

TEST_F(BatchRenameControllerTest, AShelfHandOffWaitsForTheRecordAndGivesWayToAChangedWorkspace) {
    // A web location among the files is refused and nothing changes.
    BatchRenameController& tool = make();
    // One unsuitable location refuses the whole list: the local file beside it is not taken on its
    // own.
    EXPECT_FALSE(tool.receiveShelfFiles({QUrl::fromLocalFile(folder + "/beach.jpg"), QUrl("https://example.com/a.jpg")}));
    EXPECT_FALSE(tool.isReceivingShelfFiles());

    // Accepted and selected.
    ASSERT_TRUE(tool.receiveShelfFiles({QUrl::fromLocalFile(folder + "/beach.jpg")}));
    EXPECT_EQ(tool.runtimeState(), ModuleRuntimeState::active);
    SETTLE([&] { return !tool.isReceivingShelfFiles(); }, "the hand-off");
    EXPECT_EQ(tool.files(), QStringList{folder + "/beach.jpg"});

    // An option changed while the hand-off waits: the workspace changed.
    ASSERT_TRUE(tool.receiveShelfFiles({QUrl::fromLocalFile(folder + "/boat.jpg")}));
    RenameOptions options = tool.options();
    options.suffix = "-x";
    // No events are processed between the hand-off and this change, so the hand-off is still under
    // way when the options change. The earlier selection, beach.jpg, must then survive.
    tool.setOptions(options);
    SETTLE([&] { return !tool.isReceivingShelfFiles(); }, "the overtaken hand-off");
    EXPECT_EQ(tool.files(), QStringList{folder + "/beach.jpg"});
    EXPECT_EQ(tool.message(), "Files from Shelf were not selected because the rename workspace changed or the handoff "
                              "was cancelled. Try again from Shelf.");

    // Leave an open record behind, then hand files over while a fresh controller loads it.
    options.suffix = QString();
    options.prefix = "open-";
    tool.setOptions(options);
    tool.chooseFiles(paths());
    ASSERT_TRUE(tool.createPreview());
    SETTLE([&] { return !tool.isBusy(); }, "the preview");
    ASSERT_TRUE(tool.apply());
    SETTLE([&] { return !tool.isBusy(); }, "the rename");
    controller.reset();

    // Closed before the controller is switched on, so its record load is held. make() cannot be
    // used here, since it waits for that very load to end.
    gated->close();
    controller = std::make_unique<BatchRenameController>(defaults, gated);
    controller->setEnabled(true);
    ASSERT_TRUE(controller->isReadingRecord());
    // This file exists under its renamed name, so the refusal comes from the open record and not
    // from a missing file.
    ASSERT_TRUE(controller->receiveShelfFiles({QUrl::fromLocalFile(folder + "/open-beach.jpg")}));
    gated->open();
    SETTLE([&] { return !controller->isReceivingShelfFiles() && !controller->isBusy(); }, "the hand-off after the load");
    EXPECT_TRUE(controller->files().isEmpty());
    EXPECT_EQ(controller->message(), "Files from Shelf were not selected. Review the last rename record and resolve any "
                                     "recovery error first.");
}

TEST_F(BatchRenameControllerTest, QuittingCancelsAndWaitsForTheRunningWork) {
    BatchRenameController& tool = make();
    tool.chooseFiles(paths());
    gated->close();
    ASSERT_TRUE(tool.createPreview());
    EXPECT_TRUE(tool.hasPendingWork());
    // Returns at once with a future that finishes only when the running work has ended. From here
    // the tool also refuses Shelf files and new previews.
    auto quit = tool.cancelForQuit();
    EXPECT_TRUE(tool.isPreparingToQuit());
    EXPECT_FALSE(tool.canAcceptShelfFiles());
    // Gives the future a chance to finish too early before checking that it has not; the preview
    // is still held at the gate.
    QCoreApplication::processEvents();
    EXPECT_FALSE(quit.isFinished());
    gated->open();
    SETTLE([&] { return quit.isFinished(); }, "the quit");
    EXPECT_FALSE(tool.hasPendingWork());
    // Nothing starts any more until a cancelled quit gives the tool back.
    EXPECT_FALSE(tool.createPreview());
    tool.resumeAfterCancelledQuit();
    EXPECT_TRUE(tool.createPreview());
    SETTLE([&] { return !tool.isBusy(); }, "the preview after the cancelled quit");
}

} // namespace
} // namespace talvorn::files
