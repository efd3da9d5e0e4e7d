/*
 * Drives a ScreenshotController through its calls and checks the picture, the undo and redo
 * counts, the message and the phase it reports. Opening, editing, exporting and capturing each
 * start a job, so a test starts one, waits until the controller is no longer busy and then reads
 * the outcome. The first fixture pairs the controller with a test engine whose PNG size can be
 * set. The second uses the real engine with a fake screen, and holds the seconds of a countdown in
 * a list that the test releases one by one.
 */
#include "TALVORN/capture/screenshots/ScreenshotCapture.h"
#include "TALVORN/capture/screenshots/ScreenshotController.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "TALVORN/capture/screenshots/ScreenshotsView.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "platform/testing/FakeScreenCapture.h"
#include "tests/capture/screenshots/ScreenshotTestEngine.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>
#include <unistd.h>

namespace talvorn {
namespace {

using testing::waitUntil;

// The fixture keeps its own pointer to the engine, so a test can change what the next edit yields.
// `sized` has to stay above `controller`, whose initialiser reads it.
struct ScreenshotControllerTest : ::testing::Test {
    std::shared_ptr<testing::ScreenshotTestEngine> sized = std::make_shared<testing::ScreenshotTestEngine>();
    ScreenshotController controller{{sized, nullptr}};
    QString folder = testing::temporaryFolder();

    void SetUp() override { controller.setEnabled(true); }

    // A failed assertion in this helper, as in the two below, only leaves the helper: the test
    // that called it goes on with its next line.
    void settle() { ASSERT_TRUE(waitUntil([this] { return !controller.isBusy(); })) << "the job never settled"; }

    void openPicture() {
        QImage picture(64, 48, QImage::Format_RGBA8888);
        picture.fill(QColor(30, 120, 200));
        const QString path = QDir(folder).filePath(QStringLiteral("picture.png"));
        picture.save(path);
        ASSERT_TRUE(controller.openImage(path).has_value());
        settle();
        ASSERT_TRUE(controller.image().has_value()) << controller.message().value_or(QString()).toStdString();
    }
    // Reads the id of the current image on each call, because an edit that names another image is
    // refused. A picture must be open, as image() is dereferenced.
    void edit() {
        ASSERT_TRUE(controller.applyEdit(ScreenshotEdit::redact({0, 0, 4, 4}), controller.image()->id).has_value());
        settle();
    }
};

TEST_F(ScreenshotControllerTest, UndoKeepsTenImagesAndDropsTheOldestFirst) {
    openPicture();
    // Eleven edits push eleven earlier images, the opened one and the first ten results. That is
    // one over the limit of ten, so the opened one is dropped.
    for (int i = 0; i < 11; ++i)
        edit();
    EXPECT_EQ(controller.undoCount(), 10);
    EXPECT_EQ(controller.redoCount(), 0);
    EXPECT_EQ(controller.message(), QStringLiteral("Edit applied to the current PNG. Review it before copying or exporting."));
    // Each undo moves one image across, so 10 and 0 become 7 and 3. There is no wait between the
    // calls: undo takes effect before it returns.
    for (int i = 0; i < 3; ++i)
        controller.undo();
    EXPECT_EQ(controller.undoCount(), 7);
    EXPECT_EQ(controller.redoCount(), 3);
    edit();
    EXPECT_EQ(controller.undoCount(), 8);
    EXPECT_EQ(controller.redoCount(), 0);
}

TEST_F(ScreenshotControllerTest, UndoKeepsAt128MiBOfPNGData) {
    openPicture();
    sized->nextBytes = 70 * 1024 * 1024;
    edit(); // pushes the small original
    edit(); // pushes one of 70 MiB
    edit(); // a second one of 70 MiB: the older is dropped, and the small one before it
    // The small one and two of 70 MiB are over 128. Dropping the small one still leaves 140, so
    // the older large one goes too and 70 remains. The current image is another 70 MiB and is not
    // counted, or nothing could be kept.
    EXPECT_EQ(controller.undoCount(), 1);
    EXPECT_EQ(controller.image()->png.size(), 70 * 1024 * 1024);
}

TEST_F(ScreenshotControllerTest, ClearIsRefusedOnceTheSessionChanged) {
    openPicture();
    // Stands for the moment the question was asked. The edit that follows moves the session on, so
    // clearing with this revision must be refused.
    const QUuid asked = controller.sessionRevision();
    edit();
    controller.clear(asked);
    EXPECT_TRUE(controller.image().has_value());
    EXPECT_EQ(controller.message(), QStringLiteral("The editing session changed. Review Clear again before discarding it."));
    controller.clear(controller.sessionRevision());
    EXPECT_FALSE(controller.image().has_value());
    EXPECT_EQ(controller.undoCount(), 0);
}

TEST_F(ScreenshotControllerTest, ExportWritesANewPNGAndNeverOverwrites) {
    openPicture();
    const QString out = QDir(folder).filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    ASSERT_TRUE(controller.chooseDestination(out).has_value());
    settle();
    ASSERT_TRUE(controller.destination().has_value()) << controller.message().value_or(QString()).toStdString();
    controller.setOutputName(QStringLiteral("Shot.png"));
    ASSERT_TRUE(controller.exportPNG().has_value());
    settle();
    ASSERT_TRUE(controller.output().has_value()) << controller.message().value_or(QString()).toStdString();
    const QString written = QDir(out).filePath(QStringLiteral("Shot.png"));
    EXPECT_EQ(controller.output()->url.toLocalFile(), written);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    EXPECT_EQ(QImage::fromData(first).size(), QSize(64, 48));
    ASSERT_TRUE(controller.exportPNG().has_value());
    settle();
    EXPECT_EQ(controller.output()->url.toLocalFile(), written); // still the first
    // The output names the first file either way, so the message is what tells a refused export
    // from a repeated one. The bytes compared below show that the file was left alone.
    EXPECT_NE(controller.message(), std::optional<QString>(QStringLiteral("PNG exported to ") + written + QStringLiteral(".")));
    QFile again(written);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), first);
    controller.setOutputName(QStringLiteral("Shot.jpg"));
    EXPECT_FALSE(controller.canExport());
}

TEST_F(ScreenshotControllerTest, AnEditForAnotherImageIsRefusedAndRuntimeFollowsTheJob) {
    openPicture();
    // A fresh id matches no image. The refusal comes at once, without a job, so no wait is needed
    // before the message is read.
    EXPECT_FALSE(controller.applyEdit(ScreenshotEdit::redact({0, 0, 4, 4}), QUuid::createUuid()).has_value());
    EXPECT_EQ(controller.message(), ScreenshotError::make(ScreenshotError::Kind::changed).message);
    EXPECT_EQ(controller.runtimeState(), ModuleRuntimeState::ready);
    controller.setEnabled(false);
    EXPECT_EQ(controller.runtimeState(), ModuleRuntimeState::disabled);
    EXPECT_FALSE(controller.image().has_value());
}

// The test engine answers an edit at once: the job has ended before the controller continues it, as a
// busy pool makes happen, and the controller still reports it running until its answer is taken.
TEST_F(ScreenshotControllerTest, AnEditThatEndedAtOnceRunsUntilTheLoopTakesItsAnswer) {
    openPicture();
    const std::optional<ScreenshotController::Task> task =
        controller.applyEdit(ScreenshotEdit::redact({0, 0, 4, 4}), controller.image()->id);
    ASSERT_TRUE(task.has_value());
    // These checks must come before anything lets the event loop run, since the answer is taken
    // there and the state would move on.
    EXPECT_TRUE(controller.isBusy());
    EXPECT_EQ(controller.phase(), QStringLiteral("Applying Edit"));
    EXPECT_FALSE(task->isFinished()) << "the caller is handed the job still running";
    EXPECT_EQ(controller.undoCount(), 0);

    settle();
    EXPECT_TRUE(task->isFinished());
    EXPECT_EQ(controller.undoCount(), 1);
    EXPECT_EQ(controller.message(), QStringLiteral("Edit applied to the current PNG. Review it before copying or exporting."));
}

TEST_F(ScreenshotControllerTest, PageShowsOffEmptyAndImageStates) {
    ScreenshotsView page({controller});
    page.resize(900, 1100);
    testing::writeShot(page, QStringLiteral("screenshots-page-empty"));
    openPicture();
    page.setRegion({8, 8, 30, 20});
    const auto buttons = page.findChildren<QPushButton*>();
    const auto crop = std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->text() == QStringLiteral("Crop Selection"); });
    ASSERT_NE(crop, buttons.end());
    EXPECT_TRUE((*crop)->isEnabled());
    testing::writeShot(page, QStringLiteral("screenshots-page-image"));
    (*crop)->click();
    settle();
    EXPECT_EQ(controller.undoCount(), 1);
    EXPECT_EQ(page.region(), ScreenshotRegion{}); // a new picture resets the selection
    controller.setEnabled(false);
    testing::writeShot(page, QStringLiteral("screenshots-page-off"));
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

using testing::waitUntil;

// Captures through the screen facility's fake: one display and one window of this very process.
struct ScreenshotCaptureControllerTest : ::testing::Test {
    platform::FakeScreenCapture screen;
    std::shared_ptr<ScreenshotEngine> engine = std::make_shared<ScreenshotEngine>(std::make_shared<FileOpsLinux>());
    // A look-up or shot runs on the global pool on a copy of `capture`, which borrows `screen` and
    // `engine`: a test that ends before it settled leaves it running after the controller went.
    testing::PooledWorkWait capturesEnd;
    // Members are destroyed in reverse order: the controller first, then `capture`, then
    // `capturesEnd`, and only after that `engine` and `screen`, which running work may still use.
    // Keep this order when adding members.
    std::shared_ptr<ScreenshotCapture> capture;
    std::vector<std::function<void()>> ticks;
    std::unique_ptr<ScreenshotController> controller;
    QStringList phases;

    void SetUp() override {
        QImage window(120, 80, QImage::Format_RGB32);
        window.fill(QColor(200, 40, 40));
        screen.addWindow({77, QRect(10, 10, 120, 80), QStringLiteral("Notes"), qint64(::getpid())}, window);
        capture = std::make_shared<ScreenshotCapture>(screen, nullptr, *engine, nullptr);
        ScreenshotController::Dependencies dependencies{engine, capture};
        dependencies.waitOneSecond = [this](std::function<void()> tick) { ticks.push_back(std::move(tick)); };
        controller = std::make_unique<ScreenshotController>(std::move(dependencies));
        // stateChanged can come more than once within a phase, so a phase is added only when it
        // differs from the last one noted.
        QObject::connect(controller.get(), &ScreenshotController::stateChanged, controller.get(), [this] {
            if (controller->isBusy() && (phases.isEmpty() || phases.back() != controller->phase()))
                phases.append(controller->phase());
        });
        controller->setEnabled(true);
        ASSERT_TRUE(controller->refreshTargets().has_value());
        ASSERT_TRUE(waitUntil([this] { return !controller->isBusy(); }));
        // One display and one window. The window comes last, which window() below relies on.
        ASSERT_EQ(controller->targets().size(), 2) << controller->message().value_or(QString()).toStdString();
    }
    ScreenshotCaptureTarget window() const { return controller->targets().back(); }
    void tick() {
        ASSERT_FALSE(ticks.empty());
        // Taken out of the list before it is called, because the call may add the next second to
        // that same list.
        auto next = std::move(ticks.front());
        ticks.erase(ticks.begin());
        next();
    }
};

TEST_F(ScreenshotCaptureControllerTest, ACountdownCountsEverySecondThenCapturesTheWindow) {
    phases.clear();
    ASSERT_TRUE(controller->capture(window(), 3, true).has_value());
    // Each tick ends one second. tick() requires a waiting callback, so the countdown has to ask
    // for its first second before capture() returns, and for each later one within the tick before
    // it.
    tick();
    tick();
    tick();
    ASSERT_TRUE(waitUntil([this] { return !controller->isBusy(); })) << "the capture never settled";
    EXPECT_EQ(phases, (QStringList{QStringLiteral("Preparing Capture"), QStringLiteral("Capture starts in 3 seconds"),
                                   QStringLiteral("Capture starts in 2 seconds"), QStringLiteral("Capture starts in 1 seconds"),
                                   QStringLiteral("Capturing Selected Target")}));
    ASSERT_TRUE(controller->image().has_value()) << controller->message().value_or(QString()).toStdString();
    EXPECT_EQ(controller->image()->name, QStringLiteral("Window Screenshot"));
    EXPECT_EQ(controller->image()->width, 120);
    EXPECT_TRUE(screen.log().contains(QStringLiteral("window 77 cursor")));
}

TEST_F(ScreenshotCaptureControllerTest, ADelayPast30OrAChangedTargetStartsNothing) {
    const QString changed = ScreenshotError::make(ScreenshotError::Kind::changed).message;
    // One above the longest delay and one below zero. Each is refused before a job starts, with
    // the same message as a changed target.
    for (int delay : {31, -1}) {
        EXPECT_FALSE(controller->capture(window(), delay, false).has_value());
        EXPECT_EQ(controller->message(), changed);
    }
    ScreenshotCaptureTarget renamed = window();
    // Only the title differs from the listed window. Its id is the same, yet the title is enough
    // to refuse it.
    renamed.title += QStringLiteral(" (edited)");
    EXPECT_FALSE(controller->capture(renamed, 0, false).has_value());
    EXPECT_EQ(controller->message(), changed);
    EXPECT_FALSE(controller->isBusy());
}

TEST_F(ScreenshotCaptureControllerTest, CancellingTheCountdownEndsItAtOnceAndKeepsTheImage) {
    // Without an area capturer an area capture ends as unavailable.
    ASSERT_TRUE(controller->capture(std::nullopt, 0, false).has_value());
    ASSERT_TRUE(waitUntil([this] { return !controller->isBusy(); }));
    EXPECT_EQ(controller->message(), ScreenshotError::make(ScreenshotError::Kind::captureUnavailable).message);
    ASSERT_TRUE(controller->capture(window(), 10, false).has_value());
    controller->cancel();
    // Cancelling may be finished already or still wait for the loop, and both are accepted. No
    // tick has run, so the ten seconds cannot have ended by themselves.
    EXPECT_TRUE(controller->isCancelling() || !controller->isBusy());
    ASSERT_TRUE(waitUntil([this] { return !controller->isBusy(); })) << "the countdown waited out its second";
    EXPECT_EQ(controller->message(), QStringLiteral("Operation cancelled."));
    EXPECT_FALSE(controller->image().has_value());
    // The whole list is taken out first, so a late callback that asked for another second could
    // not disturb the loop.
    for (auto& late : std::exchange(ticks, {}))
        late(); // a second that ends after the cancellation changes nothing
    EXPECT_FALSE(controller->isBusy());
    EXPECT_EQ(controller->message(), QStringLiteral("Operation cancelled."));
}

} // namespace
} // namespace talvorn
