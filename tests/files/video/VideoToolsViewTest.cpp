/*
 * Drives the video tools page and its controller through real conversions, exports and previews
 * inside a temporary folder. `Tool` joins engine, playback and controller over one scratch folder;
 * a test acts through the view's buttons or the controller and then awaits the resulting task
 * before reading any state. Outcomes that must be forced skip the engine: runJob is given a
 * promise that the test settles itself. One job runs at a time, an opening preview holds jobs
 * back, and a cleanup notice blocks both until dismissed, so the order of steps within a test
 * matters.
 */
#include "TALVORN/files/videoviews/VideoToolsView.h"

#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/video/VideoToolController.h"
#include "TALVORN/files/video/VideoToolEngine.h"
#include "TALVORN/files/videoviews/VideoPlaybackWindow.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitText.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/files/video/VideoFixtures.h"
#include "tests/support/TestSupport.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPromise>
#include <QSemaphore>
#include <QSlider>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::makeClip;

// The members stand in the order they depend on each other: `scratch` is computed from `folder`,
// and the controller comes last so that it is destroyed before the things it was given. The
// playback factory captures `this`, so a Tool must stay where it was built.
struct Tool {
    QString folder = talvorn::testing::temporaryFolder();
    QString scratch = QDir(folder).filePath(QStringLiteral("scratch"));
    platform::FakeDefaults defaults;
    std::shared_ptr<VideoToolEngine> engine;
    std::shared_ptr<VideoPlaybackController> playback;
    std::unique_ptr<VideoToolController> controller;
    // Borrowed: the presenter returned by the factory owns the window, so read this only while
    // that preview is open.
    VideoPlaybackWindow* lastWindow = nullptr;

    explicit Tool(VideoToolController::Tracker tracker = {})
    {
        QDir().mkpath(scratch);
        auto ops = std::make_shared<FileOpsLinux>();
        engine = std::make_shared<VideoToolEngine>(ops, scratch);
        playback = std::make_shared<VideoPlaybackController>(std::make_shared<VideoPlaybackStorage>(ops, scratch), [this] {
            auto* window = new VideoPlaybackWindow;
            lastWindow = window;
            return std::unique_ptr<VideoPlaybackPresenter>(window);
        });
        controller = std::make_unique<VideoToolController>(
            VideoToolController::Dependencies{defaults, engine, playback, {}, {}, std::move(tracker)});
        controller->setEnabled(true);
    }
};

// The page's rebuilt list is laid out before it is drawn, as the event loop would.
void shot(QWidget& view, const QString& name)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    talvorn::testing::writeShot(view, name);
}

void await(const std::optional<VideoToolController::Task>& task)
{
    // A failed ASSERT leaves only this helper, not the test that called it, which is why callers
    // check the controller's state again afterwards.
    ASSERT_TRUE(task.has_value());
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return task->isFinished(); }, 120000)) << "the video job to settle";
    // The future can finish before the controller has handled its result; this round of events
    // lets queued handling run before the caller looks.
    QCoreApplication::processEvents();
}

TEST(VideoToolsViewTest, ThePageLoadsPreparesComparesAndExportsAClip)
{
    Tool tool;
    VideoToolController& c = *tool.controller;
    // Captured by reference below, so the picker returns whatever the list holds at the moment of
    // the click. It is still empty for the first checks.
    QStringList chosen;
    // Held inside a page, as the studio holds it: a window of its own would be kept to two thirds of the screen.
    QWidget host;
    // Both pickers answer at once without a dialog: the first with the chosen videos, the second
    // with the test's folder as the export destination.
    VideoToolsView view({c, [&](QWidget*) { return chosen; }, [&](QWidget*) { return std::optional<QString>(tool.folder); }},
                        &host);
    view.resize(900, 1500);
    view.openDisclosures(true);
    shot(view, QStringLiteral("video-tools-empty"));
    EXPECT_TRUE(view.shownText().contains(QStringLiteral("Choose Videos to Begin")));
    EXPECT_FALSE(view.button(QStringLiteral("Prepare Videos"))->isEnabled());

    chosen = {makeClip(tool.folder, QStringLiteral("Holiday.mp4"), QStringLiteral("1280x720"), 1.0, 24)};
    ASSERT_FALSE(chosen.first().isEmpty());
    view.button(QStringLiteral("Choose Videos\u2026"))->click();
    // The click starts the job before it returns, so the task can be fetched straight after it.
    await(c.task());
    ASSERT_EQ(c.inputs().size(), 1) << c.message().value_or(QString()).toStdString();
    EXPECT_EQ(view.selection(), c.inputs().first().id());
    EXPECT_EQ(c.message(), QStringLiteral("Videos selected. Choose a format and preset, then prepare the videos."));
    EXPECT_TRUE(view.shownText().contains(QStringLiteral("1280 \u00d7 720 \u00b7 1.00 s \u00b7 Mono audio")));
    EXPECT_TRUE(view.shownText().contains(QStringLiteral("Not prepared")));
    shot(view, QStringLiteral("video-tools-loaded"));

    // The box keeps each preset as an int in its item data; looking it up that way leaves the test
    // independent of the order and titles of the entries.
    view.presetBox()->setCurrentIndex(view.presetBox()->findData(int(VideoToolPreset::sd480)));
    view.button(QStringLiteral("Prepare Videos"))->click();
    // Checked before any event is processed: the job has to count as running from the click
    // itself, or the options could still change underneath it.
    ASSERT_TRUE(c.isBusy());
    EXPECT_FALSE(view.formatBox()->isEnabled()) << "the options wait while a job runs";
    shot(view, QStringLiteral("video-tools-preparing"));
    await(c.task());
    ASSERT_TRUE(c.preview()) << c.message().value_or(QString()).toStdString();
    EXPECT_TRUE(c.isPreviewCurrent());
    EXPECT_TRUE(view.shownText().contains(QStringLiteral("Prepared Frame")));
    // The source is halved both ways, 1280 / 2 = 640 and 720 / 2 = 360. The 480p preset therefore
    // does not mean 480 lines for a wide clip.
    EXPECT_TRUE(view.shownText().contains(QStringLiteral("640 \u00d7 360 \u00b7 1.00 s \u00b7 Mono audio \u00b7 480p")));
    EXPECT_TRUE(view.shownText().contains(QStringLiteral("Output: 01 - Holiday.mp4")));

    view.button(QStringLiteral("Choose Destination\u2026"))->click();
    await(c.task());
    ASSERT_TRUE(c.destination());
    EXPECT_TRUE(view.button(QStringLiteral("Export Entire Batch"))->isEnabled());
    // The name must be a single folder, so a separator disables the export and leaves no output
    // path.
    view.nameField()->setText(QStringLiteral("a/b"));
    // setText does not emit textEdited, which Qt keeps for typing, so the signal is sent by hand
    // to reach the page.
    Q_EMIT view.nameField()->textEdited(view.nameField()->text());
    EXPECT_FALSE(view.button(QStringLiteral("Export Entire Batch"))->isEnabled());
    EXPECT_FALSE(c.outputPath());
    view.nameField()->setText(QStringLiteral("Trip"));
    Q_EMIT view.nameField()->textEdited(view.nameField()->text());
    EXPECT_TRUE(view.shownText().contains(QStringLiteral("New output: ") + QDir(tool.folder).filePath(QStringLiteral("Trip"))));
    shot(view, QStringLiteral("video-tools-prepared"));
    view.button(QStringLiteral("Export Entire Batch"))->click();
    await(c.task());
    EXPECT_EQ(c.message(), QStringLiteral("Export completed: 1 video."));
    // The export writes the prepared bytes unchanged into a new folder named by the field; nothing
    // is encoded a second time.
    EXPECT_EQ(testing::readAll(QDir(tool.folder).filePath(QStringLiteral("Trip/01 - Holiday.mp4"))), c.preview()->results.first().data);

    // Another preset makes the prepared batch stale: its frame is the previous one and export waits.
    view.presetBox()->setCurrentIndex(view.presetBox()->findData(int(VideoToolPreset::hd720)));
    // The batch was prepared at 480p. It is kept for comparison after the change, but no longer
    // matches the options and cannot be exported.
    EXPECT_FALSE(c.isPreviewCurrent());
    EXPECT_TRUE(view.shownText().contains(QStringLiteral("Previous Prepared Frame")));
    EXPECT_TRUE(view.shownText().contains(QStringLiteral("Settings changed. Prepare the videos again before exporting.")));
    EXPECT_FALSE(view.button(QStringLiteral("Export Entire Batch"))->isEnabled());

    c.setEnabled(false);
    EXPECT_FALSE(view.selection());
    EXPECT_TRUE(view.shownText().contains(QStringLiteral("Video Tools Is Off")));
    shot(view, QStringLiteral("video-tools-off"));
    // The prepared videos are held in memory as byte arrays, so neither preparing nor exporting
    // may leave anything in the scratch folder.
    EXPECT_TRUE(testing::namesIn(tool.scratch).isEmpty());
}

TEST(VideoToolsViewTest, ACleanupIssueBlocksNewWorkUntilDismissedAndCancelRemovesWhatItMade)
{
    // Declared before the tool because the tracker's callback writes into it, and it has to
    // outlive the controller holding that callback.
    QList<std::pair<VideoToolController::Tracker::State, QString>> reports;
    // The three callbacks say that the monitor is on, hand out an id for a task that begins, and
    // record each reported state as delivered.
    VideoToolController::Tracker tracker{[] { return true; }, [](bool) { return std::expected<QUuid, QString>(QUuid::createUuid()); },
                                         [&](const QUuid&, VideoToolController::Tracker::State state, const QString& note) {
                                             reports.append({state, note});
                                             return VideoToolController::Tracker::Reported::delivered;
                                         }};
    Tool tool(std::move(tracker));
    VideoToolController& c = *tool.controller;
    QWidget host;
    VideoToolsView view({c}, &host);
    view.resize(900, 900);
    // Nothing is created at this path; it only travels inside the error to show that the notice
    // names the same place.
    const QString left = QDir(tool.folder).filePath(QStringLiteral("left-behind"));
    await(c.runJob(QStringLiteral("Reading Videos"), false, [&](const ArchiveCancellation&, const VideoToolProgress&) {
        // The future shares the promise's state, so the promise may go out of scope here. It has
        // to be finished first, since destroying an unfinished QPromise cancels its future.
        QPromise<VideoToolController::Outcome> done;
        done.start();
        done.addResult(std::unexpected(VideoToolFailure(ArchiveError::cleanupIncomplete(left))));
        done.finish();
        return done.future();
    }));
    EXPECT_EQ(c.cleanupIssue(), left);
    EXPECT_TRUE(c.failed());
    EXPECT_FALSE(c.canStartJob());
    // While the notice stands, load hands back no task at all instead of one that fails later.
    EXPECT_FALSE(c.load({left}));
    EXPECT_TRUE(view.shownText().contains(QStringLiteral("Unfinished Video Files Need Review")));
    shot(view, QStringLiteral("video-tools-cleanup"));
    view.button(QStringLiteral("Keep Files and Dismiss Notice"))->click();
    EXPECT_FALSE(c.cleanupIssue());
    EXPECT_TRUE(c.canStartJob());

    // A tracked preparation that is cancelled reports so and leaves no scratch behind.
    c.setTaskTracking(true, false);
    ASSERT_TRUE(c.taskPreferences().enabled);
    await(c.load({makeClip(tool.folder, QStringLiteral("clip.mov"), QStringLiteral("640x480"), 2.0, 24)}));
    ASSERT_EQ(c.inputs().size(), 1);
    // A copy of the task is kept so that the wait after the cancel follows this very job.
    std::optional<VideoToolController::Task> preparing = c.prepare();
    // Cancelling only once the conversion is under way makes the cleanup meet work that has really
    // begun; an earlier cancel could pass without testing it.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return c.progress().phase == QLatin1String("Converting Video"); }, 60000));
    c.cancel();
    // Named by the title it shows, as a reader hears it.
    ASSERT_NE(view.button(QStringLiteral("Cancelling\u2026")), nullptr);
    EXPECT_EQ(view.button(QStringLiteral("Cancelling\u2026"))->text(), QStringLiteral("Cancelling\u2026"));
    await(preparing);
    EXPECT_EQ(c.message(), QStringLiteral("Cancelled. Temporary files and unfinished output created by this operation were removed."));
    EXPECT_FALSE(c.failed());
    // Loading the clip ran with tracking already on and reported nothing; only the preparation is
    // tracked. Its cancellation counts as an outcome of its own and not as a failure.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first().first, VideoToolController::Tracker::State::cancelled);
    EXPECT_TRUE(testing::namesIn(tool.scratch).isEmpty());
}

// A job that ends with `outcome` once `release` says so.
VideoToolController::Work heldJob(std::shared_ptr<QPromise<VideoToolController::Outcome>> promise)
{
    // The job ignores its cancellation argument, so it stays running after a cancel until the test
    // finishes the promise. start() is called when the job is launched, so results are added only
    // after runJob.
    return [promise](const ArchiveCancellation&, const VideoToolProgress&) {
        promise->start();
        return promise->future();
    };
}

TEST(VideoToolsViewTest, TheControllerKeepsACommittedExportAndItsRulesWhateverTheSwitchOrTheQuitSay)
{
    // With the monitor reported as off, the other two callbacks can stay empty because no task is
    // ever begun or reported.
    Tool tool(VideoToolController::Tracker{[] { return false; }, {}, {}});
    VideoToolController& c = *tool.controller;

    // Switched off during an export the engine committed: the export is still reported, then the page clears.
    auto promise = std::make_shared<QPromise<VideoToolController::Outcome>>();
    std::optional<VideoToolController::Task> running = c.runJob(QStringLiteral("Exporting Videos"), false, heldJob(promise));
    ASSERT_TRUE(running);
    EXPECT_FALSE(c.runJob(QStringLiteral("Reading Videos"), false, heldJob(std::make_shared<QPromise<VideoToolController::Outcome>>())))
        << "one job at a time";
    // Switching off during a job only asks it to stop. The controller keeps waiting for the
    // result, because the files may already be in place.
    c.setEnabled(false);
    EXPECT_EQ(c.message(), QStringLiteral("Cancelling. Waiting for the video operation and its cleanup to finish."));
    // The 2 is the number of videos, which the later message repeats as "2 videos."
    ArchiveOutput output{QUrl::fromLocalFile(tool.folder), true, 2, 10, 5, QDateTime::currentDateTime()};
    promise->addResult(VideoToolController::Result(output));
    promise->finish();
    await(running);
    EXPECT_FALSE(c.output()) << "the settle step reset the switched-off page";
    EXPECT_EQ(c.runtimeState(), ModuleRuntimeState::disabled);

    c.setEnabled(true);
    auto second = std::make_shared<QPromise<VideoToolController::Outcome>>();
    // The same output as before, this time with the tool left on, so the completed export stays
    // and can be read from the message.
    running = c.runJob(QStringLiteral("Exporting Videos"), false, heldJob(second));
    second->addResult(VideoToolController::Result(output));
    second->finish();
    await(running);
    EXPECT_EQ(c.message(), QStringLiteral("Export completed: 2 videos."));

    // Names that are not one new folder.
    for (const QString& name : {QString(), QStringLiteral("a/b"), QStringLiteral("end."), QStringLiteral("end "),
                                QStringLiteral(".."), QStringLiteral(".")}) {
        // Each name fails in its own way: nothing at all, two levels, a dot or a space at the end,
        // the parent folder, the folder itself. setOutputName takes them without refusing, and the
        // verdict is read from outputNameIssue.
        c.setOutputName(name);
        EXPECT_TRUE(c.outputNameIssue()) << name.toStdString();
        EXPECT_FALSE(c.outputPath());
    }
    c.setOutputName(QStringLiteral("Fine"));
    EXPECT_FALSE(c.outputNameIssue());

    // Tracking on while the monitor is off: the job runs untracked and says why.
    c.setTaskTracking(true, true);
    auto tracked = std::make_shared<QPromise<VideoToolController::Outcome>>();
    // The second argument marks the job as one to track; the other calls in these tests pass
    // false. A monitor that is off costs the tracking, not the job.
    running = c.runJob(QStringLiteral("Preparing Videos"), true, heldJob(tracked));
    EXPECT_EQ(c.trackingIssue(), QStringLiteral("This preparation is not tracked because Task Monitor is off."));
    tracked->addResult(std::unexpected(VideoToolFailure(VideoToolError::encode())));
    tracked->finish();
    await(running);
    EXPECT_TRUE(c.failed());
    EXPECT_EQ(c.runtimeState(), ModuleRuntimeState::failed);

    // While quitting nothing starts and no choice is stored; an abandoned quit lets work start again.
    bool ended = false;
    // No job is running, so the callback is called before cancelForQuit returns. With a job in
    // progress the quit would have to wait for it.
    c.cancelForQuit([&] { ended = true; });
    EXPECT_TRUE(ended);
    c.setTaskTracking(false, false);
    // Still true from the earlier setTaskTracking(true, true): the call made while quitting
    // changed nothing.
    EXPECT_TRUE(c.taskPreferences().enabled);
    EXPECT_FALSE(c.canStartJob());
    c.resumeAfterCancelledQuit();
    EXPECT_TRUE(c.canStartJob());

    // Reveal and copy without an export.
    c.reset();
    // Without an export there is no path to open or copy, and both actions answer with the same
    // message instead of doing nothing unseen.
    c.revealOutput();
    EXPECT_EQ(c.actionMessage(), QStringLiteral("The completed folder is no longer at its original path."));
    c.copyOutputPath();
    EXPECT_EQ(c.actionMessage(), QStringLiteral("The completed folder is no longer at its original path."));
}

TEST(VideoToolsViewTest, ThePreviewPlaysEndsRestartsMutesAndLetsGoOfItsFile)
{
    if (!talvorn::testing::xDisplay())
        GTEST_SKIP() << "the preview window needs the test display";
    Tool tool;
    VideoToolController& c = *tool.controller;
    await(c.load({makeClip(tool.folder, QStringLiteral("Short.mp4"), QStringLiteral("320x240"), 1.0, 24)}));
    ASSERT_EQ(c.inputs().size(), 1);
    // playPrepared shows the prepared result for an input, not the source clip, so the preparation
    // has to come first.
    await(c.prepare());
    ASSERT_TRUE(c.preview());
    c.playPrepared(c.inputs().first().id());
    ASSERT_TRUE(c.playback().isPreparing());
    EXPECT_FALSE(c.canStartJob()) << "no job while a preview opens";
    // Opening is asynchronous. Both conditions are needed: a session must exist, and the preparing
    // state that holds back other work must be over.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return c.playback().session() != nullptr && !c.playback().isPreparing(); }, 20000));
    VideoPlaybackSession& session = *c.playback().session();
    ASSERT_NE(tool.lastWindow, nullptr);
    VideoPlaybackView* window = tool.lastWindow->view();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Video Preview: 01 - Short.mp4"));
    // Copied now, because the session must not be touched once the preview has closed and the path
    // is needed then.
    const QString stored = session.file().url.toLocalFile();
    EXPECT_EQ(testing::readAll(stored), c.preview()->results.first().data) << "the exact prepared bytes";

    window->playButton()->click();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return session.isPlaying(); }, 10000)) << "playing";
    window->muteSwitch()->setChecked(true);
    // The session remembers the mute by itself, so this holds with or without a sound output.
    EXPECT_TRUE(session.isMuted());
    // The suite's own sound server may not answer on a loaded machine: the preview then has no output.
    if (session.hasSound()) {
        EXPECT_TRUE(session.player()->audioOutput()->isMuted());
    } else {
        EXPECT_EQ(session.player()->audioOutput(), nullptr);
    }
    // Nobody presses pause: the clip of one second runs out and playback stops by itself.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !session.isPlaying(); }, 15000)) << "the end";
    window->playButton()->click();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return session.isPlaying(); }, 10000)) << "played again";
    // Positions are in milliseconds. A clip of one second that resumed from its end would stand
    // near 1000, so a value under 900 means it went back first.
    EXPECT_LT(session.player()->position(), 900) << "from the start";
    EXPECT_GT(window->seekBar()->maximum(), 900) << "the seek bar spans the video";
    talvorn::testing::writeShot(*window, QStringLiteral("video-preview-window"));

    // The window's own close only asks; the owner closes, removes the file and frees the tool.
    window->close();
    // From here on `session` and `window` must not be used, since the owner has let go of both.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !c.playback().isActive(); }, 10000));
    EXPECT_FALSE(QFile::exists(stored));
    EXPECT_TRUE(testing::namesIn(tool.scratch).isEmpty());
    EXPECT_TRUE(c.canStartJob());

    // A stored preview whose folder gained a file of someone else's is kept and reported.
    c.playPrepared(c.inputs().first().id());
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return c.playback().session() != nullptr && !c.playback().isPreparing(); }, 20000));
    // Taken by value while the session is open; it is compared with the cleanup notice after the
    // close.
    const QString folder = c.playback().session()->file().folder;
    QFile stray(QDir(folder).filePath(QStringLiteral("stray")));
    // The stray file keeps the folder from being empty, so it cannot be removed without deleting
    // something the preview did not create.
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    c.playback().close();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !c.playback().isActive(); }, 10000));
    EXPECT_EQ(c.cleanupIssue(), folder);
    EXPECT_FALSE(c.canStartJob());
    // The notice blocks a new preview just as it blocks a new job, and dismissing it frees the
    // tool again.
    EXPECT_FALSE(c.playback().open(c.preview()->results.first(), VideoToolFormat::mp4));
    c.dismissCleanupIssue();
    EXPECT_TRUE(c.canStartJob());
}

// Where no sound output answers (no sound server, or one too busy to), the preview still plays, without
// sound, and says so; the player's audio thread used to write into a device that never opened.
TEST(VideoToolsViewTest, WithoutASoundOutputThePreviewPlaysSilentlyAndSaysSo)
{
    if (!talvorn::testing::xDisplay())
        GTEST_SKIP() << "the preview window needs the test display";
    // Read by the sound library as the player first asks for devices, later in this process.
    qputenv("PULSE_SERVER", "unix:/nonexistent/talvorn-no-sound-server");
    Tool tool;
    VideoToolController& c = *tool.controller;
    await(c.load({makeClip(tool.folder, QStringLiteral("Short.mp4"), QStringLiteral("320x240"), 1.0, 24)}));
    ASSERT_EQ(c.inputs().size(), 1);
    await(c.prepare());
    ASSERT_TRUE(c.preview());
    c.playPrepared(c.inputs().first().id());
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return c.playback().session() != nullptr && !c.playback().isPreparing(); }, 20000));
    VideoPlaybackSession& session = *c.playback().session();
    ASSERT_NE(tool.lastWindow, nullptr);
    VideoPlaybackView* window = tool.lastWindow->view();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(session.hasSound());
    EXPECT_FALSE(window->muteSwitch()->isEnabled());
    // isHidden reads the note's own state, while isVisible would also depend on whether its
    // parents are shown.
    EXPECT_FALSE(window->soundlessNote()->isHidden());
    EXPECT_EQ(window->soundlessNote()->text(), QString::fromLatin1(VideoPlaybackSession::soundlessMessage));
    window->playButton()->click();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return session.isPlaying(); }, 10000)) << "playing";
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !session.isPlaying(); }, 15000)) << "the end";
    // A missing sound output is a state to show and not an error: the clip plays to its end and
    // the session stays without one.
    EXPECT_FALSE(session.error());
    talvorn::testing::writeShot(*window, QStringLiteral("video-preview-without-sound"));
    window->close();
    // Waits for the preview to be let go before the tool and its folder leave scope.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !c.playback().isActive(); }, 10000));
}

} // namespace
} // namespace talvorn
