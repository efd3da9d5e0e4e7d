/*
 * Runs the recording HUD against a real recording controller fed by a scripted capture engine, and
 * checks what it shows and what its two buttons do. The fixture takes the controller step by step
 * to the recording phase, and the HUD follows that phase. Its timed behaviour runs on a virtual
 * clock, so three seconds pass when a test advances it and without real waiting. Stop goes to a
 * callback that counts the presses, while a confirmed discard ends the recording in the controller
 * itself.
 */
#include "TALVORN/capture/page/CaptureRecordingHUD.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/capture/recording/ScreenRecordingFileStore.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "tests/capture/CaptureVirtualClock.h"
#include "tests/capture/recording/ScriptedRecordingCapture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Phase = ScreenRecordingController::Phase;

class CaptureRecordingHUDTest : public ::testing::Test {
protected:
    CaptureRecordingHUDTest() {
        engine->listed = {ScreenshotCaptureTarget::display(1, QStringLiteral("00000000-0000-0000-0000-000000000001"),
                                                           QStringLiteral("Fake"), 1440, 900)};
        controller.setEnabled(true);
    }

    // A recording of the listed display into the folder, running.
    bool record() {
        if (!settled(controller.prepare(QStringLiteral("Refreshing sources"), controller.refreshSources())))
            return false;
        // The display can be chosen only after the refresh above has finished, because the
        // controller learns of it there.
        controller.setSelectedID(engine->listed.first().id);
        if (!settled(controller.prepare(QStringLiteral("Checking output folder"), controller.chooseFolder(folder))))
            return false;
        // start() returns before the capture runs, so a true result is not enough: the phase has
        // to reach recording as well.
        return controller.start() && testing::waitUntil([&] { return controller.phase() == Phase::recording; }, 10000);
    }
    // An empty optional means that no task was started, and it gives false at once without
    // waiting.
    static bool settled(const std::optional<ScreenRecordingController::Task>& task) {
        return task && testing::waitUntil([&] { return task->isFinished(); }, 10000);
    }

    QString folder = testing::temporaryFolder();
    std::shared_ptr<FileOpsLinux> ops = std::make_shared<FileOpsLinux>();
    std::shared_ptr<testing::ScriptedRecordingCapture> engine = std::make_shared<testing::ScriptedRecordingCapture>();
    // Built from folder, ops and engine, so it has to be declared after them; members are made in
    // that order and destroyed in reverse.
    ScreenRecordingController controller{
        {engine, std::make_shared<ScreenRecordingFileStore>(*ops, folder + QStringLiteral("/.drafts")), ops, false}};
    CaptureVirtualClock clock;
    int stops = 0;
};

TEST_F(CaptureRecordingHUDTest, ItReadsThePhaseAndTheTimeAndStopWorksOnlyWhileRecording) {
    CaptureRecordingHUD hud(controller, [this] { ++stops; }, false, clock.scheduler());
    hud.show();
    EXPECT_EQ(hud.elapsedText(), QStringLiteral("0:00"));
    EXPECT_FALSE(hud.stopButton()->isEnabled());
    EXPECT_EQ(hud.dotOpacity(), 1.0) << "solid before recording";

    // 3725.4 seconds are one hour (3600), two minutes (120) and 5.4 seconds. The fraction is
    // dropped, which gives 1:02:05.
    engine->reported = {3725.4, 1000};
    ASSERT_TRUE(record());
    controller.tick(120);
    EXPECT_EQ(hud.elapsedText(), QStringLiteral("1:02:05"));
    EXPECT_TRUE(hud.stopButton()->isEnabled());
    testing::writeShot(hud, QStringLiteral("capture-hud"));
    QTest::mouseClick(hud.stopButton(), Qt::LeftButton);
    EXPECT_EQ(stops, 1);

    // The HUD's Stop has only raised the counter, so the recording still runs and the test has to
    // stop it through the controller.
    controller.stop(ScreenRecordingController::StopIntent::save);
    ASSERT_TRUE(testing::waitUntil([&] { return controller.phase() != Phase::recording; }, 5000));
    EXPECT_FALSE(hud.stopButton()->isEnabled());
    // Saving may already be over when this line is reached, so the idle phase is accepted in place
    // of the text.
    EXPECT_TRUE(hud.elapsedText() == QStringLiteral("Saving…") || controller.phase() == Phase::idle) << hud.elapsedText().toStdString();
    ASSERT_TRUE(testing::waitUntil([&] { return controller.phase() == Phase::idle; }, 10000));
    QTest::mouseClick(hud.stopButton(), Qt::LeftButton);
    EXPECT_EQ(stops, 1) << "a disabled Stop does nothing";
}

TEST_F(CaptureRecordingHUDTest, DiscardingNeedsASecondPressWithinThreeSeconds) {
    ASSERT_TRUE(record());
    CaptureRecordingHUD hud(controller, [this] { ++stops; }, true, clock.scheduler());
    hud.show();
    EXPECT_DOUBLE_EQ(hud.dotOpacity(), CaptureRecordingHUD::dimmedOpacity) << "with reduce motion the dot rests at 35 %";
    EXPECT_EQ(hud.discardButton()->text(), QStringLiteral("✕"));
    EXPECT_EQ(hud.discardButton()->accessibleName(), QStringLiteral("Discard the recording"));

    QTest::mouseClick(hud.discardButton(), Qt::LeftButton);
    EXPECT_TRUE(hud.confirmingDiscard());
    EXPECT_EQ(hud.discardButton()->text(), QStringLiteral("Discard?"));
    EXPECT_EQ(hud.discardButton()->accessibleName(), QStringLiteral("Confirm discarding the recording"));
    testing::writeShot(hud, QStringLiteral("capture-hud-discard"));
    // Runs out the confirmation begun by the first press, so the next press starts a new one and
    // does not discard.
    clock.advance(3s);
    EXPECT_FALSE(hud.confirmingDiscard());
    EXPECT_EQ(hud.discardButton()->text(), QStringLiteral("✕"));
    EXPECT_EQ(controller.phase(), Phase::recording) << "one press throws nothing away";

    QTest::mouseClick(hud.discardButton(), Qt::LeftButton);
    // At 2.9 seconds the confirmation still stands, so the press that follows is the second one
    // and discards.
    clock.advance(2900ms);
    QTest::mouseClick(hud.discardButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return controller.phase() == Phase::idle; }, 10000));
    EXPECT_FALSE(controller.output()) << "the recording was discarded, not saved";
    // Discarding must not pass through the Stop callback.
    EXPECT_EQ(stops, 0);
}

} // namespace
} // namespace talvorn
