/*
 * Runs the microphone mute sheet through two hold-to-talk cycles on a fake sound server, and
 * checks both what the sheet offers and whether the server's source is really muted. The fixture
 * mutes the source, lets the controller observe it and builds the view only once the controller is
 * ready. From there the test acts through the sheet's buttons and the controller's shortcut
 * handlers, waits for a condition, then checks. One hold ends well; the other ends while the
 * server ignores mutes, which leads to the failed restore and its retry.
 */
#include "TALVORN/devices/devicepages/MicrophoneMuteView.h"

#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The sheet over the real controller and engine on a fake server with one muted microphone.
struct MicrophoneMuteViewTest : ::testing::Test {
    // Devices and mute are set on the server before the controller observes the input, so its
    // first read finds a muted microphone. A failed assertion here keeps the test body from
    // running without a view.
    void SetUp() override {
        platform::AudioSystem::ServerDevice mic;
        mic.output = false;
        mic.name = QStringLiteral("mic");
        mic.description = QStringLiteral("USB Microphone");
        mic.channels = 1;
        server.devices = {mic};
        server.defaultSource = QStringLiteral("mic");
        audio.setServerDevices(server);
        audio.setSourceMuted(QStringLiteral("mic"), true);
        controller.setEnabled(true);
        controller.observeInput(AudioRouteIdentity{audioObjectID(false, 0), QStringLiteral("mic")});
        ASSERT_TRUE(testing::waitUntil([&] { return controller.canToggleMute(); })) << "the microphone's state";
        view = std::make_unique<MicrophoneMuteView>(controller, [this](bool on) { recordings << on; });
        view->resize(640, 560);
        view->show();
    }
    template <typename T = QAbstractButton>
    T* find(const QString& name) const {
        // Gives null when there is no such child, which the test uses to tell that a row is gone.
        // Look a widget up again after a redraw instead of keeping the pointer.
        return view->findChild<T*>(name);
    }
    // Rows made by the last redraw show once the event loop has run.
    void shot(const QString& name) const {
        // The condition never holds, so this simply lets the wait run to its limit of 50.
        testing::waitUntil([] { return false; }, 50);
        testing::writeShot(*view, name);
    }
    // Asks the server and not the controller. No answer within a second reads as false, so a check
    // for true needs a real answer.
    bool muted() { return audio.sourceMuted(QStringLiteral("mic"), std::chrono::seconds(1)).value_or(false); }

    platform::FakeAudioSystem audio;
    platform::AudioSystem::ServerDevices server;
    platform::FakeDefaults defaults;
    // Members are destroyed in reverse order: the view goes before the controller it refers to,
    // and the controller before the audio and defaults it was given.
    MicrophoneMuteController controller{
        std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio)), &defaults};
    std::unique_ptr<MicrophoneMuteView> view;
    QList<bool> recordings;
};

TEST_F(MicrophoneMuteViewTest, AHoldShowsItsStripAndAFailedRestoreOffersBothWaysOut) {
    EXPECT_EQ(find<KitText>(QStringLiteral("microphoneHeadline"))->text(), QStringLiteral("Muted"));
    EXPECT_EQ(find(QStringLiteral("microphoneSheetToggle"))->text(), QStringLiteral("Unmute"));
    ASSERT_TRUE(find<ShortcutRecorderButton>(QStringLiteral("microphoneShortcut-talk")));
    // The signal is emitted by hand, so no real key recording is needed to reach the callback.
    emit find<ShortcutRecorderButton>(QStringLiteral("microphoneShortcut-talk"))->recordingChanged(true);
    emit find<ShortcutRecorderButton>(QStringLiteral("microphoneShortcut-talk"))->recordingChanged(false);
    EXPECT_EQ(recordings, (QList<bool>{true, false})) << "the application hears of recording";

    controller.handleShortcut(QStringLiteral("talk"));
    // Idle alone is not enough: the strip must also have been drawn before the picture is taken
    // and its button clicked.
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isBusy() && find<DSStatusStrip>(QStringLiteral("microphoneHoldStrip")); }));
    EXPECT_FALSE(muted());
    shot(QStringLiteral("microphone-mute-held"));
    find(QStringLiteral("microphoneEndHold"))->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.heldAction() && !find<DSStatusStrip>(QStringLiteral("microphoneHoldStrip")); }));
    EXPECT_TRUE(muted()) << "End Now put the mute back";

    // The mute cannot be written back after the next hold: the restore fails and stays on screen.
    ASSERT_TRUE(testing::waitUntil([&] { return controller.canToggleMute(); })) << "the read after the restore";
    controller.handleShortcut(QStringLiteral("talk"));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isBusy() && controller.heldAction(); }));
    // Set only once the hold is up. Earlier, the server would also have ignored the unmute that
    // starts the hold.
    audio.ignoreSourceMutes(true);
    controller.handleShortcutReleased(QStringLiteral("talk"));
    // The null check comes first because the button exists only after the failure has been drawn;
    // the lookup is repeated on each poll.
    ASSERT_TRUE(testing::waitUntil([&] { return find(QStringLiteral("microphoneRetry")) && find(QStringLiteral("microphoneRetry"))->isEnabled(); }));
    shot(QStringLiteral("microphone-mute-restore-failed"));
    // Leave It… then Cancel changes nothing.
    find(QStringLiteral("microphoneLeave"))->click();
    ASSERT_TRUE(testing::waitUntil([&] { return find(QStringLiteral("microphoneKeepCancel")) != nullptr; }));
    find(QStringLiteral("microphoneKeepCancel"))->click();
    ASSERT_TRUE(testing::waitUntil([&] { return find(QStringLiteral("microphoneRetry")) != nullptr; }));
    EXPECT_TRUE(controller.restoreIssue());

    // Switched off with the restore unfinished, the sheet still offers the retry.
    controller.setEnabled(false);
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isBusy(); }));
    ASSERT_TRUE(testing::waitUntil([&] { return find(QStringLiteral("microphoneRetry")) != nullptr; }));
    // The controller stays switched off from here on, so this retry shows that a pending restore
    // can finish without enabling it again.
    audio.ignoreSourceMutes(false);
    find(QStringLiteral("microphoneRetry"))->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isBusy() && !controller.restoreIssue(); }));
    EXPECT_TRUE(muted());
    EXPECT_TRUE(testing::waitUntil([&] { return !find(QStringLiteral("microphoneRetry")); })) << "nothing left to show";
}

} // namespace
} // namespace talvorn
