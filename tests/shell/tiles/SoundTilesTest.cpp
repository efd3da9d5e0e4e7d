#include "TALVORN/shell/tiles/SoundTiles.h"

#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/KitText.h"
#include "platform/testing/FakeAudioSystem.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

platform::AudioSystem::ServerDevice device(bool output, quint32 index, QString name) {
    platform::AudioSystem::ServerDevice d;
    d.output = output;
    d.index = index;
    d.name = name;
    d.description = name;
    d.channels = output ? 2 : 1;
    return d;
}

// Both tiles over the real controller on a fake server with five outputs and a microphone.
struct SoundTilesTest : ::testing::Test {
    void SetUp() override {
        server.devices = {device(true, 0, QStringLiteral("A Speakers")), device(true, 1, QStringLiteral("B Dock")),
                          device(true, 2, QStringLiteral("C Display")), device(true, 3, QStringLiteral("D Phones")),
                          device(true, 4, QStringLiteral("E Headphones")), device(false, 0, QStringLiteral("Mic"))};
        server.defaultSink = QStringLiteral("A Speakers");
        server.defaultSource = QStringLiteral("Mic");
        audio.setServerDevices(server);
    }
    void start() {
        controller.setEnabled(true);
        ASSERT_TRUE(testing::waitUntil([&] { return controller.snapshot() && controller.microphone()->canToggleMute(); }));
    }
    bool muted() { return audio.sourceMuted(QStringLiteral("Mic"), std::chrono::seconds(1)).value_or(false); }

    platform::FakeAudioSystem audio;
    platform::AudioSystem::ServerDevices server;
    AudioDeviceController controller{std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio)),
                                     std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio))};
};

TEST_F(SoundTilesTest, TheSoundTileNamesTheOutputAndSwitchesToAnotherInOneClick) {
    SoundTile off(&controller, false);
    EXPECT_EQ(off.outputName(), QStringLiteral("Sound Unavailable"));
    start();
    SoundTile full(&controller, false);
    SoundTile compact(&controller, true);
    EXPECT_EQ(full.outputName(), QStringLiteral("A Speakers"));
    EXPECT_EQ(full.findChildren<DSChip*>().size(), 3) << "the next three outputs";
    EXPECT_EQ(compact.findChildren<DSChip*>().size(), 2) << "the next two";
    auto* dock = full.findChild<DSChip*>(QStringLiteral("soundChip-B Dock"));
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->toolTip(), QStringLiteral("Play sound through B Dock"));
    EXPECT_EQ(full.findChild<DSChip*>(QStringLiteral("soundChip-C Display"))->symbol(), QStringLiteral("display"));
    dock->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isBusy() && full.outputName() == QStringLiteral("B Dock"); }));
    EXPECT_EQ(controller.snapshot()->defaultOutput->uid, QStringLiteral("B Dock"));
}

TEST_F(SoundTilesTest, TheMicrophoneTileSaysTheMuteAndFlipsIt) {
    MicrophoneTile off(&controller, true);
    EXPECT_EQ(off.statusText(), QStringLiteral("Mic Unavailable"));
    start();
    MicrophoneTile full(&controller, false);
    MicrophoneTile compact(&controller, true);
    EXPECT_EQ(full.statusText(), QStringLiteral("On"));
    EXPECT_EQ(compact.statusText(), QStringLiteral("Mic On"));
    auto* chip = full.findChild<DSChip*>(QStringLiteral("microphoneTileChip"));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->toolTip(), QStringLiteral("Mute the microphone"));
    chip->click();
    ASSERT_TRUE(testing::waitUntil([&] { return full.statusText() == QStringLiteral("Muted"); }));
    EXPECT_TRUE(muted());
    EXPECT_EQ(compact.statusText(), QStringLiteral("Mic Muted"));
    // The whole compact tile is the button.
    ASSERT_TRUE(testing::waitUntil([&] { return controller.microphone()->canToggleMute(); }));
    compact.resize(120, 80);
    QTest::mouseClick(&compact, Qt::LeftButton, {}, QPoint(60, 40));
    ASSERT_TRUE(testing::waitUntil([&] { return compact.statusText() == QStringLiteral("Mic On"); }));
    EXPECT_FALSE(muted());
}

} // namespace
} // namespace talvorn
