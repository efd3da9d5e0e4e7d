/*
 * Walks the recording controller through its phases with a scripted capture engine, while the file
 * store works on real files in a temporary folder. `prepare()` lists the sources, picks the
 * display and checks the folder; a test then starts a recording, waits for the phase and ends it
 * by a stop, a limit, a lost capture, switching off or quitting. The task returned by the start
 * covers saving as well, so a test waits for it to finish before it looks at the final message,
 * saved files and drafts. Time comes from a clock that moves only when a test moves it.
 */
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/capture/recording/ScreenRecordingFileStore.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "tests/capture/recording/ScriptedRecordingCapture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Phase = ScreenRecordingController::Phase;
using Intent = ScreenRecordingController::StopIntent;

// The controller is the last member: it is built from the capture, the store and the file
// operations above it, reads `m_clock` and counts into `finishes` through its callbacks, and is
// destroyed before any of them. The store in turn is built from `*m_ops`, so that comes earlier.
class ScreenRecordingControllerTest : public ::testing::Test {
protected:
    using Clock = ScreenRecordingController::Clock;

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(videos()));
        // Entry 0 is the display `prepare()` selects, entry 1 a window, which cannot have a
        // region; tests rely on this order.
        m_capture->listed = {display(), ScreenshotCaptureTarget::window(7, 1, QStringLiteral("app"), 1.0, QStringLiteral("App"),
                                                                         QStringLiteral("Doc"))};
        controller.onStateChanged = [this] { ++stateChanges; };
        controller.setEnabled(true);
    }

    static ScreenshotCaptureTarget display()
    {
        return ScreenshotCaptureTarget::display(1, QStringLiteral("00000000-0000-0000-0000-000000000001"), QStringLiteral("Fake"),
                                                1440, 900);
    }
    QString videos() const { return m_root.path() + QStringLiteral("/Videos"); }
    QString drafts() const { return m_root.path() + QStringLiteral("/Drafts"); }
    QStringList saved() const { return QDir(videos()).entryList(QDir::Files); }
    QStringList draftEntries() const { return QDir(drafts()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    // False for a missing task as well as for one that takes longer than ten seconds, so
    // `ASSERT_TRUE(settle(...))` also proves that the controller accepted the work.
    bool settle(const std::optional<ScreenRecordingController::Task>& task)
    {
        return task && testing::waitUntil([&] { return task->isFinished(); }, 10000);
    }
    // Sources listed, the display chosen and the folder checked: ready to record.
    void prepare()
    {
        ASSERT_TRUE(settle(controller.prepare(QStringLiteral("Refreshing sources"), controller.refreshSources())));
        // After the refresh, because the controller drops a selection that a refreshed list does
        // not hold.
        controller.setSelectedID(display().id);
        ASSERT_TRUE(settle(controller.prepare(QStringLiteral("Checking output folder"), controller.chooseFolder(videos()))));
        ASSERT_TRUE(controller.destination()) << controller.message().value_or(QString()).toStdString();
    }
    bool waitForPhase(Phase phase) { return testing::waitUntil([&] { return controller.phase() == phase; }, 10000); }

    QTemporaryDir m_root;
    std::shared_ptr<FileOpsLinux> m_ops = std::make_shared<FileOpsLinux>();
    std::shared_ptr<testing::ScriptedRecordingCapture> m_capture = std::make_shared<testing::ScriptedRecordingCapture>();
    std::shared_ptr<ScreenRecordingFileStore> m_store = std::make_shared<ScreenRecordingFileStore>(*m_ops, drafts());
    // Starts at zero and stands still, so the minute limit cannot be reached by a slow machine.
    Clock::time_point m_clock{};
    int finishes = 0;
    int stateChanges = 0;
    ScreenRecordingController controller{{m_capture, m_store, m_ops, false,
                                          [this](const QString&) { ++finishes; }, [this] { return m_clock; }}};
};

TEST_F(ScreenRecordingControllerTest, PhasesCarryTheirTitles)
{
    for (const auto& [phase, text] : {std::pair{Phase::idle, "Ready"}, {Phase::preparing, "Preparing"},
                                      {Phase::starting, "Starting Recording"}, {Phase::recording, "Recording"},
                                      {Phase::saving, "Stopping and Saving"}, {Phase::cancelling, "Stopping and Discarding"}}) {
        EXPECT_EQ(ScreenRecordingController::title(phase), QString::fromUtf8(text));
        EXPECT_EQ(ScreenRecordingController::phaseFromTitle(QString::fromUtf8(text)), phase);
    }
    EXPECT_FALSE(ScreenRecordingController::phaseFromTitle(QStringLiteral("ready")));
}

TEST_F(ScreenRecordingControllerTest, ARecordingIsFinishedSavedIntoTheFolderAndItsDraftRemoved)
{
    prepare();
    ASSERT_TRUE(controller.canStart());
    const auto task = controller.start();
    ASSERT_TRUE(task);
    EXPECT_EQ(controller.message(), QStringLiteral("Starting the selected recording…"));
    EXPECT_FALSE(controller.start()) << "a second start while one runs";
    ASSERT_TRUE(waitForPhase(Phase::recording));
    EXPECT_EQ(controller.runtimeState(), ModuleRuntimeState::active);
    EXPECT_EQ(controller.message(), QStringLiteral("Recording. Stop saves the MP4; Cancel discards this recording."));
    controller.stop(Intent::save);
    // The stop only asks; the task from the start does the saving and is the one to wait for.
    ASSERT_TRUE(settle(task));
    EXPECT_EQ(controller.phase(), Phase::idle);
    EXPECT_EQ(controller.message(), QStringLiteral("Recording saved."));
    EXPECT_FALSE(controller.failed());
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(saved(), QStringList{QStringLiteral("Screen Recording.mp4")});
    ASSERT_TRUE(controller.output());
    EXPECT_TRUE(draftEntries().isEmpty());
    EXPECT_FALSE(controller.recoveryFolder());
    EXPECT_EQ(controller.runtimeState(), ModuleRuntimeState::ready);
    // The same name again is refused by the store, never written over.
    const auto again = controller.start();
    // The taken name is found out by the task, not by `start()`, which still returns one.
    ASSERT_TRUE(settle(again));
    EXPECT_TRUE(controller.failed());
    EXPECT_EQ(saved().size(), 1);
}

// Breaks one condition at a time and mends it again. The check after each undo makes sure that the
// next case is refused for its own reason and not for a leftover.
TEST_F(ScreenRecordingControllerTest, CanStartHoldsOnlyWhenEveryConditionDoes)
{
    prepare();
    ASSERT_TRUE(controller.canStart());
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
    };
    ScreenRecordingOptions region;
    region.region = ScreenshotRegion{0, 0, 1441, 900};
    region.regionImageWidth = 1440;
    region.regionImageHeight = 900;
    // Undoing the switch needs a whole `prepare()`, since switching off forgets the targets and
    // the folder. Access is read again through `refreshPermissions()`, while an active capture or
    // missing support must be noticed without any call.
    const Case cases[] = {
        {"switched off", [&] { controller.setEnabled(false); }, [&] { controller.setEnabled(true); prepare(); }},
        {"an active capture", [&] { m_capture->active = true; }, [&] { m_capture->active = false; }},
        {"not supported", [&] { m_capture->supported = false; }, [&] { m_capture->supported = true; }},
        {"no access", [&] { m_capture->access = false; controller.refreshPermissions(); },
         [&] { m_capture->access = true; controller.refreshPermissions(); }},
        {"no selection", [&] { controller.setSelectedID(std::nullopt); }, [&] { controller.setSelectedID(display().id); }},
        {"24 fps", [&] { auto o = controller.options(); o.framesPerSecond = 24; controller.setOptions(o); },
         [&] { controller.setOptions({}); }},
        {"the microphone without access", [&] { auto o = controller.options(); o.microphone = true; controller.setOptions(o); },
         [&] { controller.setOptions({}); }},
        {"a region one pixel past the picture", [&] { controller.setOptions(region); }, [&] { controller.setOptions({}); }},
        {"an unsafe name", [&] { controller.setName(QStringLiteral("../x")); }, [&] { controller.setName(QStringLiteral("Take")); }},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_FALSE(controller.canStart()) << c.what;
        // `start()` refuses on its own account, so a caller that did not ask `canStart()` first
        // gets no task.
        EXPECT_FALSE(controller.start()) << c.what;
        c.undo();
        EXPECT_TRUE(controller.canStart()) << "after " << c.what;
    }
    // A region belongs to the target it was drawn on.
    controller.setRegion(10, 20, 200, 100, 1440, 900);
    EXPECT_TRUE(controller.canStart());
    controller.setRegion(10, 20, 1440, 100, 1440, 900); // one pixel too wide: ignored
    // A refused region leaves the earlier one in place; 10 + 1440 = 1450 does not fit into 1440.
    EXPECT_EQ(controller.options().region, (ScreenshotRegion{10, 20, 200, 100}));
    controller.setSelectedID(m_capture->listed[1].id);
    EXPECT_FALSE(controller.options().region) << "another target forgets the region";
    EXPECT_FALSE(controller.prepareArea()) << "a window has no areas";
    controller.setRegion(0, 0, 10, 10, 100, 100);
    // The selected target is a window now, so even a region that fits its picture is ignored.
    EXPECT_FALSE(controller.options().region);
}

TEST_F(ScreenRecordingControllerTest, DiscardBeatsSaveAndACancelledStartRemovesItsDraft)
{
    prepare();
    auto task = controller.start();
    ASSERT_TRUE(waitForPhase(Phase::recording));
    controller.stop(Intent::save);
    // Follows the save at once, while the task is still under way: the later discard has to win
    // and nothing may be saved.
    controller.stop(Intent::discard);
    // The cancelling phase can pass between two looks, so having reached idle already counts as
    // well.
    EXPECT_TRUE(testing::waitUntil([&] { return controller.phase() == Phase::cancelling || controller.phase() == Phase::idle; }));
    ASSERT_TRUE(settle(task));
    EXPECT_EQ(controller.message(), QStringLiteral("Recording cancelled. Its draft was removed."));
    EXPECT_FALSE(controller.failed());
    EXPECT_EQ(finishes, 0) << "a discarded recording is not finished";
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_TRUE(draftEntries().isEmpty());

    // Cancel while the draft is still being opened: capture never starts, and the draft goes.
    task = controller.start();
    controller.cancel();
    ASSERT_TRUE(settle(task));
    // That one start belongs to the first recording; the cancelled one did not reach the engine.
    EXPECT_EQ(m_capture->starts, 1);
    EXPECT_EQ(controller.message(), QStringLiteral("Recording cancelled. Its draft was removed."));
    EXPECT_TRUE(draftEntries().isEmpty());
    controller.stop(Intent::save); // idle: nothing happens
    EXPECT_EQ(controller.phase(), Phase::idle);
}

TEST_F(ScreenRecordingControllerTest, LimitsStopAtTheMinuteAndAtTheByteCeiling)
{
    prepare();
    auto task = controller.start();
    ASSERT_TRUE(waitForPhase(Phase::recording));
    // 59999 ms under a limit of one minute goes on, and one more millisecond makes 60000, which
    // stops it: the limit itself counts as reached.
    m_clock += std::chrono::milliseconds(59999);
    controller.tick(1);
    EXPECT_EQ(controller.phase(), Phase::recording);
    m_clock += std::chrono::milliseconds(1);
    controller.tick(1);
    EXPECT_EQ(controller.message(), QStringLiteral("Recording limit reached. Stopping and saving…"));
    ASSERT_TRUE(settle(task));
    EXPECT_EQ(controller.message(), QStringLiteral("Recording saved."));

    // The first recording has taken the default name, and the store refuses a name twice.
    controller.setName(QStringLiteral("Second"));
    task = controller.start();
    ASSERT_TRUE(waitForPhase(Phase::recording));
    m_capture->reported = {1, ScreenRecordingController::largestRecordingBytes};
    // Sixty minutes, so that the bytes alone decide. Here the ceiling itself is still allowed and
    // one byte more stops, unlike the time limit.
    controller.tick(60);
    EXPECT_EQ(controller.phase(), Phase::recording) << "19.5 GiB less one byte goes on";
    EXPECT_EQ(controller.metrics().bytes, ScreenRecordingController::largestRecordingBytes);
    m_capture->reported.bytes += 1;
    controller.tick(60);
    EXPECT_EQ(controller.message(), QStringLiteral("Recording limit reached. Stopping and saving…"));
    ASSERT_TRUE(settle(task));
}

TEST_F(ScreenRecordingControllerTest, AStartThatNeverCapturedDropsItsDraftAndShowsItsOwnError)
{
    prepare();
    // The engine refuses the start after the draft was opened, so the controller has to clean up:
    // stop the engine once, drop the draft and show the start's own reason.
    m_capture->startFailure = ScreenRecordingError::sourceChanged();
    const auto task = controller.start();
    ASSERT_TRUE(settle(task));
    EXPECT_EQ(controller.message(), ScreenRecordingError::sourceChanged().message);
    EXPECT_TRUE(controller.failed());
    EXPECT_FALSE(controller.cleanupIssue());
    EXPECT_TRUE(draftEntries().isEmpty()) << "the empty draft is dropped";
    EXPECT_EQ(m_capture->stops, 1) << "the engine is still stopped";
    m_capture->startFailure.reset();
    EXPECT_TRUE(controller.canStart()) << "recording works again at once";
}

// Two ways to be left with a draft. First the bytes do not pass as a video, and letting the draft
// go is enough to record again. Then the engine's stop fails, so capture counts as running, and
// the draft can be let go only after a second stop succeeds.
TEST_F(ScreenRecordingControllerTest, AKeptDraftIsReviewedWithoutBlockingRecording)
{
    prepare();
    m_capture->writes = QByteArray("not a video at all");
    auto task = controller.start();
    ASSERT_TRUE(waitForPhase(Phase::recording));
    controller.stop(Intent::save);
    ASSERT_TRUE(settle(task));
    EXPECT_EQ(controller.message(), ScreenRecordingError::invalidMedia().message);
    ASSERT_TRUE(controller.cleanupIssue());
    EXPECT_TRUE(controller.recoveryFolder());
    EXPECT_FALSE(controller.canStart());
    const QString kept = *controller.cleanupIssue();
    controller.keepUnfinishedDraft();
    EXPECT_FALSE(controller.cleanupIssue());
    EXPECT_TRUE(QFileInfo::exists(kept)) << "the draft stays for review";
    EXPECT_TRUE(controller.canStart());

    // A stop the engine could not confirm keeps the draft open; once stopped again it can be let go.
    m_capture->writes.clear();
    controller.setName(QStringLiteral("Next"));
    task = controller.start();
    ASSERT_TRUE(waitForPhase(Phase::recording));
    m_capture->stopFailure = ScreenRecordingError::recordingFailed(QStringLiteral("No space left on device."));
    controller.stop(Intent::save);
    ASSERT_TRUE(settle(task));
    EXPECT_TRUE(controller.failed());
    ASSERT_TRUE(controller.cleanupIssue());
    EXPECT_EQ(controller.message(),
              ScreenRecordingError::recordingFailed(QStringLiteral("No space left on device.")).message +
                  QStringLiteral(" What was recorded until then is kept as a draft, %1. Open Recovery Folder on the "
                                 "Recording page shows it.")
                      .arg(QFileInfo(*controller.cleanupIssue()).fileName()))
        << "the stop says what was kept and where to open it";
    // The stop was not confirmed, so the controller still treats capture as running even though
    // the task has ended.
    EXPECT_EQ(controller.runtimeState(), ModuleRuntimeState::active);
    controller.keepUnfinishedDraft();
    EXPECT_TRUE(controller.cleanupIssue()) << "not while capture still runs";
    m_capture->stopFailure.reset();
    // Tries the stop alone once more; the draft stays where it is and still has to be let go
    // below.
    ASSERT_TRUE(settle(controller.stopAgain()));
    EXPECT_EQ(controller.message(), QStringLiteral("Capture stopped. Review the recording draft in the file manager."));
    controller.keepUnfinishedDraft();
    EXPECT_FALSE(controller.cleanupIssue());
    EXPECT_TRUE(controller.canStart());
    task = controller.start();
    ASSERT_TRUE(waitForPhase(Phase::recording)) << "the store let go of the kept draft";
    controller.stop(Intent::save);
    ASSERT_TRUE(settle(task));
}

TEST_F(ScreenRecordingControllerTest, CaptureThatEndsByItselfIsSavedWithItsReason)
{
    prepare();
    const auto task = controller.start();
    ASSERT_TRUE(waitForPhase(Phase::recording));
    // Called as the engine would, through the handler the controller put there. No stop is asked
    // for, yet the task saves and ends.
    m_capture->onUnexpectedStop(QStringLiteral("The recorded window was closed."));
    ASSERT_TRUE(settle(task));
    EXPECT_EQ(controller.message(),
              QStringLiteral("Capture ended: The recorded window was closed. The available recording was saved."));
    EXPECT_EQ(saved().size(), 1);
}

TEST_F(ScreenRecordingControllerTest, SourcesKeepAListedSelectionAndSwitchingOffSavesAndForgets)
{
    prepare();
    ASSERT_TRUE(settle(controller.prepareArea()));
    EXPECT_EQ(controller.previewTargetID(), display().id);
    ASSERT_TRUE(settle(controller.prepare(QStringLiteral("Refreshing sources"), controller.refreshSources())));
    EXPECT_EQ(controller.selectedID(), display().id);
    EXPECT_TRUE(controller.preview()) << "a still listed selection keeps its preview";
    m_capture->listed.removeFirst();
    ASSERT_TRUE(settle(controller.prepare(QStringLiteral("Refreshing sources"), controller.refreshSources())));
    EXPECT_FALSE(controller.selectedID());
    EXPECT_FALSE(controller.preview());

    // The display has to be back in the list, or `prepare()` would select a target that is
    // missing.
    m_capture->listed = {display()};
    prepare();
    const auto task = controller.start();
    ASSERT_TRUE(waitForPhase(Phase::recording));
    // Other work is turned away while a recording runs, which shows as no task.
    EXPECT_FALSE(controller.prepare(QStringLiteral("Checking recording drafts"), controller.checkDrafts()));
    // Ends the recording as a save, not a discard. The task was kept by the test and can still be
    // waited for.
    controller.setEnabled(false);
    ASSERT_TRUE(settle(task));
    EXPECT_EQ(controller.message(), QStringLiteral("Recording saved."));
    EXPECT_TRUE(controller.targets().isEmpty());
    EXPECT_FALSE(controller.destination());
    EXPECT_EQ(controller.runtimeState(), ModuleRuntimeState::disabled);
}

TEST_F(ScreenRecordingControllerTest, QuittingSavesTheRunningRecordingAndRefusesNewWork)
{
    prepare();
    const auto task = controller.start();
    ASSERT_TRUE(waitForPhase(Phase::recording));
    controller.prepareForQuit();
    ASSERT_TRUE(settle(task));
    EXPECT_EQ(controller.message(), QStringLiteral("Recording saved."));
    // The recording is over by now, so it is the quit that refuses, and its effect outlasts the
    // task.
    EXPECT_FALSE(controller.canStart());
    EXPECT_FALSE(controller.prepare(QStringLiteral("Refreshing sources"), controller.refreshSources()));
}

} // namespace
} // namespace talvorn
