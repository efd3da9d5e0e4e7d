/*
 * Tests how volume, mute and brightness keys are taken from the desktop, turned into level changes
 * and reported to the island. The static functions levelStep, volumeKey and brightnessRoutes are
 * checked as plain tables, and the controller is then run against fake keys, audio, backlight and
 * monitor bus. The controller holds keys only while it is both started and showing. Time comes
 * from a fake clock, but results arrive through the event loop, so the tests advance the one and
 * keep pumping the other until a change is reported.
 */
#include "TALVORN/devices/displays/ExternalMonitor.h"
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/sources/IndicatorKeysController.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeFeedbackSound.h"
#include "platform/testing/FakeBacklight.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDdcBus.h"
#include "platform/testing/FakeIndicatorKeys.h"
#include "tests/devices/displays/DisplayFixtures.h"
#include "tests/island/sources/QuietIsland.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Controller = IndicatorKeysController;
using Key = platform::IndicatorKeys::Key;
using Output = platform::AudioSystem::OutputLevel;
using Press = platform::IndicatorKeys::Press;

// The coarse grid is 1/16 (0.0625) and the fine one 1/64 (0.015625). A level between points goes
// to the nearest point in the key's direction, so 0.52 goes up to 0.5625 and down to 0.5, while
// one already on a point moves a whole step. Levels out of range are first brought back to 0 to 1:
// 1.3 down counts from 1 and gives 0.9375.
TEST(IndicatorKeysSteps, LevelsMoveToTheNextGridPointInTheKeysDirection) {
    struct Case {
        double level;
        bool up;
        bool fine;
        double expected;
    };
    const QList<Case> cases{
        {0.52, true, false, 0.5625}, {0.52, false, false, 0.5}, {0.5, true, false, 0.5625},
        {1.0, true, false, 1.0},     {0.0, false, false, 0.0},  {0.5, true, true, 0.515625},
        {1.3, false, false, 0.9375}, {-0.2, true, false, 0.0625},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Controller::levelStep(c.level, c.up, c.fine), c.expected)
            << c.level << (c.up ? " up" : " down") << (c.fine ? " fine" : "");
}

// An expected outcome reads in order: level to show, mute to show, volume to write, mute to write,
// level to remember. An empty optional means that nothing is written or remembered. Silence and
// mute go together: stepping down to 0 also mutes, and leaving silence lands on 0.0625 rather than
// on an inaudible unmuted 0.
TEST(IndicatorKeysSteps, VolumeAndMuteKeysOnAnOutputWithAndWithoutAMuteSwitch) {
    const auto output = [](double level, bool muted, bool canMute = true) {
        return Output{QStringLiteral("speakers"), level, muted, canMute};
    };
    using O = Controller::Outcome;
    struct Case {
        const char* what;
        Output now;
        Key key;
        std::optional<double> mutedLevel;
        O expected;
    };
    // The remembered level counts only while the output is still at 0. With 0.5 remembered but the
    // output found at 0.3, the mute key starts a new mute and remembers 0.3. Volume down at 0
    // writes nothing and keeps the 0.5 for later.
    const QList<Case> cases{
        {"down from one step mutes", output(0.0625, false), Key::volumeDown, {}, O{0, true, 0.0, true, {}}},
        {"up from muted silence unmutes one step", output(0, true), Key::volumeUp, {}, O{0.0625, false, 0.0625, false, {}}},
        {"mute at silence unmutes one step", output(0, true), Key::mute, {}, O{0.0625, false, 0.0625, false, {}}},
        {"mute keeps the level", output(0.5, false), Key::mute, {}, O{0.5, true, {}, true, {}}},
        {"unmute keeps the level", output(0.5, true), Key::mute, {}, O{0.5, false, {}, false, {}}},
        {"up at the top writes nothing", output(1, false), Key::volumeUp, {}, O{1, false, {}, {}, {}}},
        // An output without a mute of its own: muting is volume 0, and the next press brings the level back.
        {"no mute switch: mute remembers the level", output(0.5, false, false), Key::mute, {}, O{0, true, 0.0, {}, 0.5}},
        {"no mute switch: the next mute restores it", output(0, false, false), Key::mute, 0.5, O{0.5, false, 0.5, {}, {}}},
        {"no mute switch: down while muted stays muted", output(0, false, false), Key::volumeDown, 0.5, O{0, true, {}, {}, 0.5}},
        {"no mute switch: a level set elsewhere ends the mute", output(0.3, false, false), Key::mute, 0.5,
         O{0, true, 0.0, {}, 0.3}},
        {"no mute switch: silence with nothing remembered unmutes one step", output(0, false, false), Key::mute, {},
         O{0.0625, false, 0.0625, {}, {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Controller::volumeKey(c.now, c.key, false, c.mutedLevel), c.expected) << c.what;
}

// Owns the fakes and the controller under test, and collects every reported change in order. The
// controller is built by make rather than the constructor, so a test can set up the fakes first.
class IndicatorKeysControllerTest : public ::testing::Test {
protected:
    IndicatorKeysControllerTest() { audio->setOutputLevel(Output{QStringLiteral("speakers"), 0.5, false, true}); }
    // The order matters: the controller goes first so that it starts nothing new, then pooled work
    // still under way finishes, and last the events it queued are delivered while the fakes are
    // still alive.
    ~IndicatorKeysControllerTest() override {
        controller.reset();
        testing::waitForPooledWork();
        QCoreApplication::processEvents();
    }
    // onChange is set before the caller can start the controller, so no report is missed. The
    // returned reference holds until the next make, which destroys the controller before it.
    Controller& make(platform::Backlight* backlight = nullptr, Controller::Displays displays = {}) {
        controller = std::make_unique<Controller>(clock, audio, &keys, backlight, std::move(displays));
        controller->onChange = [this](const IslandLevels::Change& change) { changes.push_back(change); };
        return *controller;
    }
    // Demands exactly these three keys in this order, so it also proves that the brightness keys
    // are not held.
    bool holdsVolumeKeys() {
        return testing::waitUntil(
            [&] {
                // Run at each poll, because keys are taken through the event loop and the list
                // would not change without it.
                QCoreApplication::processEvents();
                return keys.held() == QList<Key>{Key::volumeUp, Key::volumeDown, Key::mute};
            },
            3000);
    }
    // Compares the whole list, so the order of the wanted keys counts as much as their number.
    bool holds(const QList<Key>& wanted) {
        return testing::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return keys.held() == wanted;
            },
            3000);
    }
    // Satisfied by count or more changes. A test that must rule out an extra one has to check the
    // size itself.
    bool reported(qsizetype count) {
        return testing::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return changes.size() >= count;
            },
            3000);
    }

    platform::FakeContinuousClock clock;
    std::shared_ptr<platform::FakeAudioSystem> audio = std::make_shared<platform::FakeAudioSystem>();
    platform::FakeIndicatorKeys keys;
    std::unique_ptr<Controller> controller;
    QList<IslandLevels::Change> changes;
};

// Neither start nor setShowing alone takes the keys. Giving them back is checked without waiting,
// so it must be done by the time setShowing(false) or stop returns, or the desktop would miss a
// press.
TEST_F(IndicatorKeysControllerTest, KeysAreHeldOnlyWhileTheIslandShowsLevels) {
    Controller& c = make();
    c.start();
    EXPECT_TRUE(keys.held().isEmpty()) << "not showing yet";
    c.setShowing(true);
    ASSERT_TRUE(holdsVolumeKeys());
    EXPECT_EQ(c.state(), Controller::State::working);
    c.setShowing(false);
    EXPECT_TRUE(keys.held().isEmpty()) << "the open island gives the keys back to the desktop";
    c.setShowing(true);
    EXPECT_TRUE(holdsVolumeKeys());
    c.stop();
    EXPECT_TRUE(keys.held().isEmpty());
    EXPECT_EQ(c.state(), Controller::State::off);
}

// Showing is set before start here and after it in the test above: both orders must lead to the
// keys being grabbed.
TEST_F(IndicatorKeysControllerTest, KeysAnotherProgramHoldsAreNeedsAccessUntilTheyAreFree) {
    keys.setRefused(true);
    Controller& c = make();
    c.setShowing(true);
    c.start();
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return c.state() == Controller::State::needsAccess;
        },
        3000));
    // Counted only once the refusal is known, so that the first attempts are not mistaken for the
    // retry. The clock stands still until advanced, so the retry cannot come early.
    const int tries = keys.grabCalls();
    clock.advance(2s);
    QCoreApplication::processEvents();
    EXPECT_GT(keys.grabCalls(), tries) << "tried again two seconds later";
    keys.setRefused(false);
    // Nothing announces that the keys are free. The controller finds out at its next retry, which
    // needs another two seconds on the clock.
    clock.advance(2s);
    EXPECT_TRUE(holdsVolumeKeys());
    EXPECT_EQ(c.state(), Controller::State::working);
}

// The three flags of a Press are, in order, Shift, fine step and held down.
TEST_F(IndicatorKeysControllerTest, APressStepsTheOutputAndReportsItsLevel) {
    Controller& c = make();
    c.setShowing(true);
    c.start();
    ASSERT_TRUE(holdsVolumeKeys());
    ASSERT_TRUE(keys.press(Press{Key::volumeUp, false, false, false}));
    ASSERT_TRUE(reported(1));
    EXPECT_EQ(changes.last(), IslandLevels::Change::volume(0.5625, false));
    EXPECT_DOUBLE_EQ(audio->outputLevel()->level, 0.5625);
    // A held volume key goes on stepping, unlike mute below: 0.5625 + 0.015625 = 0.578125.
    ASSERT_TRUE(keys.press(Press{Key::volumeUp, false, true, true})) << "a held fine step";
    ASSERT_TRUE(reported(2));
    EXPECT_DOUBLE_EQ(audio->outputLevel()->level, 0.578125);
    ASSERT_TRUE(keys.press(Press{Key::mute, false, false, false}));
    ASSERT_TRUE(keys.press(Press{Key::mute, false, false, true}));
    ASSERT_TRUE(reported(3));
    // Gives a wrongly accepted second mute the time to finish its work and report, since
    // reported(3) alone would pass before a fourth change arrived.
    QThreadPool::globalInstance()->waitForDone(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.size(), 3) << "holding mute switches it once";
    EXPECT_TRUE(audio->outputLevel()->muted);
}

// The click sounds when the setting and Shift differ, except that the mute key and a muted output
// stay silent whatever they say.
TEST_F(IndicatorKeysControllerTest, TheClickFollowsTheDesktopSettingShiftInvertsItAndMutedIsSilent) {
    platform::FakeFeedbackSound sound;
    Controller& c = make();
    c.setFeedbackSound(&sound);
    c.setShowing(true);
    c.start();
    ASSERT_TRUE(holdsVolumeKeys());
    struct Case {
        bool setting;
        Press press;
        bool clicks;
        const char* what;
    };
    // The rows share one controller and one output, so their order matters: the last is silent
    // only because the mute key in the row before left the output muted.
    const Case cases[] = {
        {true, Press{Key::volumeUp, false, false, false}, true, "the desktop wants the click"},
        {false, Press{Key::volumeDown, false, false, false}, false, "the desktop does not"},
        {false, Press{Key::volumeUp, true, false, false}, true, "Shift plays it against the setting"},
        {true, Press{Key::volumeDown, true, false, false}, false, "Shift silences it"},
        {true, Press{Key::mute, false, false, false}, false, "the mute key never clicks"},
        {true, Press{Key::volumeDown, false, false, false}, false, "volume down on a muted output stays silent"},
    };
    qsizetype count = 0;
    for (const Case& one : cases) {
        sound.setEnabled(one.setting);
        const int before = sound.plays();
        ASSERT_TRUE(keys.press(one.press)) << one.what;
        // The report has to be in before the plays are counted, and the next press has to start
        // from the level this one left.
        ASSERT_TRUE(reported(++count)) << one.what;
        EXPECT_EQ(sound.plays() - before, one.clicks ? 1 : 0) << one.what;
    }
    EXPECT_TRUE(changes.last().muted) << "volume down left the mute as it was";
}

// The last false gives the output no mute switch of its own. The output itself never says it is
// muted, so the muted flag in the report comes from the level the controller remembers.
TEST_F(IndicatorKeysControllerTest, AMuteByVolumeZeroIsReportedMutedAndTheNextPressRestoresTheLevel) {
    audio->setOutputLevel(Output{QStringLiteral("speakers"), 0.5, false, false});
    Controller& c = make();
    c.setShowing(true);
    c.start();
    ASSERT_TRUE(holdsVolumeKeys());
    ASSERT_TRUE(keys.press(Press{Key::mute, false, false, false}));
    ASSERT_TRUE(reported(1));
    EXPECT_EQ(changes.last(), IslandLevels::Change::volume(0, true));
    EXPECT_DOUBLE_EQ(audio->outputLevel()->level, 0);
    ASSERT_TRUE(keys.press(Press{Key::mute, false, false, false}));
    ASSERT_TRUE(reported(2));
    EXPECT_EQ(changes.last(), IslandLevels::Change::volume(0.5, false));
    EXPECT_DOUBLE_EQ(audio->outputLevel()->level, 0.5) << "the level from before the mute";
}

// Here the island builds its own keys controller from the fixture's audio and keys, and make is
// never called. The island is a local, so it is gone before the fakes it uses.
TEST_F(IndicatorKeysControllerTest, TheIslandTakesTheKeysOnlyWhenReplacingTheIndicatorAndNotWhileOpen) {
    testing::QuietDesktop desktop;
    IslandNotchOptions options = testing::runningIslandOptions();
    IslandController::Dependencies dependencies = testing::quietIsland(clock, desktop);
    dependencies.levels.audio = audio;
    dependencies.indicatorKeys = &keys;
    IslandController island(std::move(dependencies), options);
    // Lets start-up finish first, so that the state below is a settled one and not merely an early
    // one.
    QCoreApplication::processEvents();
    EXPECT_EQ(island.indicatorKeys().state(), Controller::State::off) << "the option is off by default";

    options.replacesIndicator = true;
    island.applyOptions(options);
    ASSERT_TRUE(holdsVolumeKeys());
    ASSERT_TRUE(keys.press(Press{Key::volumeDown, false, false, false}));
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return island.notice().has_value();
        },
        3000));
    // 0.5 steps down to 0.4375, and 43.75 percent is shown rounded as 44%.
    EXPECT_EQ(island.notice()->title, QStringLiteral("Volume"));
    EXPECT_EQ(island.notice()->shortText, QStringLiteral("44%"));

    // Opening and closing alone give up and retake the keys, with no new call to applyOptions.
    island.open(false);
    EXPECT_TRUE(keys.held().isEmpty()) << "while open every key goes to the desktop";
    island.close();
    EXPECT_TRUE(holdsVolumeKeys());
    // replacesIndicator is still on here, so it takes both options for the keys to be held.
    options.notices = false;
    island.applyOptions(options);
    EXPECT_TRUE(keys.held().isEmpty()) << "no notices, no level to show";
}

// Without a route to a display the brightness keys are not taken at all. A route to the panel
// needs a built-in backlight and automatic brightness switched off.
TEST_F(IndicatorKeysControllerTest, BrightnessKeysStepTheBuiltInPanelWhileTheDesktopDoesNotAdjustIt) {
    EXPECT_EQ(Controller::brightnessRoutes({}, std::nullopt, false, {}), QList<BrightnessRoute>{}) << "no panel";
    EXPECT_EQ(Controller::brightnessRoutes({}, QStringLiteral("acpi_video0"), true, {}), QList<BrightnessRoute>{})
        << "the light sensor sets it";

    platform::FakeBacklight backlight;
    backlight.setBuiltIn(QStringLiteral("intel_backlight"));
    backlight.setReading(QStringLiteral("intel_backlight"), 0.52);
    bool overPanel = true;
    // The first callback lists the screens with a flag for the built-in one, the second names the
    // screen the key is meant for. The latter reads overPanel by reference, so the test can move
    // between screens under a running controller.
    Controller& c = make(&backlight, {[] { return QList<Controller::Screen>{{"eDP-1", true}, {"DP-1", false}}; },
                                      [&] { return std::optional<QString>(overPanel ? "eDP-1" : "DP-1"); }});
    c.start();
    c.setShowing(true);
    const QList<Key> all{Key::volumeUp, Key::volumeDown, Key::mute, Key::brightnessUp, Key::brightnessDown};
    ASSERT_TRUE(holds(all));
    EXPECT_FALSE(c.automatic()) << "unreadable counts as off";

    ASSERT_TRUE(keys.press(Press{Key::brightnessUp, false, false, false}));
    ASSERT_TRUE(reported(1));
    EXPECT_EQ(changes.last(), IslandLevels::Change::brightness(0.5625));
    // From 0.5625 a fine step down is 0.5625 - 0.015625 = 0.546875. The backlight takes such
    // values unrounded, unlike the external monitor in the next test.
    ASSERT_TRUE(keys.press(Press{Key::brightnessDown, false, true, false}));
    ASSERT_TRUE(reported(2));
    EXPECT_EQ(changes.last(), IslandLevels::Change::brightness(0.546875)) << "a fine step down";
    EXPECT_EQ(backlight.written(), (QList<std::pair<QString, double>>{{"intel_backlight", 0.5625},
                                                                       {"intel_backlight", 0.546875}}));

    // Over another display the key is taken but nothing is changed; a refused write tells nothing.
    overPanel = false;
    // DP-1 has no route, since only the panel can be set here. The press still returns true
    // because the key is held for the panel.
    ASSERT_TRUE(keys.press(Press{Key::brightnessUp, false, false, false}));
    overPanel = true;
    backlight.writable = false;
    ASSERT_TRUE(keys.press(Press{Key::brightnessUp, false, false, false}));
    // Waits out the whole time on purpose: success here is that no third change turns up.
    EXPECT_FALSE(testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return changes.size() > 2;
        },
        300));
    EXPECT_EQ(backlight.written().size(), 2);
    backlight.writable = true;

    // Automatic brightness switched on: within four seconds the brightness keys go back to the desktop.
    backlight.automatic = true;
    // The setting is polled, so flipping it does nothing until the clock has moved on by
    // automaticPoll. The same holds for the way back.
    clock.advance(Controller::automaticPoll);
    ASSERT_TRUE(holdsVolumeKeys());
    EXPECT_TRUE(c.routes().isEmpty());
    backlight.automatic = false;
    clock.advance(Controller::automaticPoll);
    EXPECT_TRUE(holds(all));

    // The desktop's power manager holds the brightness keys: the volume keys are still taken.
    keys.setRefusedKeys({Key::brightnessUp});
    // Hiding and showing again forces a new grab, as the refusal does not touch keys that are
    // already held.
    c.setShowing(false);
    c.setShowing(true);
    EXPECT_TRUE(holdsVolumeKeys());
    EXPECT_EQ(c.state(), Controller::State::working);
}

// A monitor belongs to the screen whose name matches its connector, as card0-DP-1 matches DP-1.
// Without a match, a single screen and a single monitor are paired, and with more of either the
// choice would be a guess, so there is no route.
TEST_F(IndicatorKeysControllerTest, BrightnessKeysOverAnExternalMonitorStepItOverDdcAndEveryPressMovesIt) {
    platform::FakeDdcBus bus;
    // Stands in for the pauses between bus messages, so that the test does not sit through them.
    const auto noWait = [](std::chrono::milliseconds) {};
    auto dell = std::make_shared<ExternalMonitor>(bus, platform::DdcEndpoint{"card0-DP-1", 7, {}}, "DELL U2720Q", noWait);
    auto tv = std::make_shared<ExternalMonitor>(bus, platform::DdcEndpoint{"card0-HDMI-A-1", 8, {}}, "External display 2", noWait);
    using Kind = BrightnessRoute::Kind;
    using Monitors = QList<std::shared_ptr<MonitorBrightness>>;
    struct Case {
        const char* name;
        QList<Controller::Screen> screens;
        bool automatic;
        Monitors monitors;
        QList<BrightnessRoute> routes;
    };
    // The first row lists the monitors in another order than the screens. Routes follow the
    // screens, and both DP-2 and the unmatched monitor are left out.
    const Case cases[] = {
        {"panel and a monitor on its connector", {{"eDP-1", true}, {"DP-1", false}, {"DP-2", false}}, false, {tv, dell},
         {{Kind::backlight, "eDP-1", "intel_backlight", {}}, {Kind::ddc, "DP-1", {}, dell}}},
        {"the light sensor keeps the panel", {{"eDP-1", true}, {"DP-1", false}}, true, {dell}, {{Kind::ddc, "DP-1", {}, dell}}},
        {"one screen, one monitor, no name alike", {{"DP-3", false}}, false, {tv}, {{Kind::ddc, "DP-3", {}, tv}}},
        {"two screens, one monitor, no name alike", {{"DP-3", false}, {"DP-4", false}}, false, {tv}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Controller::brightnessRoutes(c.screens, QStringLiteral("intel_backlight"), c.automatic, c.monitors), c.routes)
            << c.name;

    // Echoes the feature code asked for, at byte 3 of the request, with a current value of 31 and
    // a maximum of 100. The answer stays 31 even after a write, which is what lets the steps below
    // show whether the monitor is read again.
    bus.setAnswer([](const platform::DdcEndpoint&, const QByteArray& request) {
        return testing::ddcReply(quint8(request.at(3)), 31, 100);
    });
    int looks = 0;
    Controller& c = make(nullptr, {[] { return QList<Controller::Screen>{{"DP-1", false}}; },
                                   [] { return std::optional<QString>("DP-1"); }, [&] { return Monitors{dell}; },
                                   [&] { ++looks; }});
    c.start();
    c.setShowing(true);
    // There is no backlight in this controller, so the brightness keys are held for the monitor's
    // route alone.
    ASSERT_TRUE(holds({Key::volumeUp, Key::volumeDown, Key::mute, Key::brightnessUp, Key::brightnessDown}));
    EXPECT_EQ(looks, 1) << "the displays tool was asked once for the monitor behind the new screen";

    // Picks out the messages that set a value: seven bytes with 0x84 as the second. The value sits
    // at bytes 4 and 5, high byte first.
    const auto brightnessWrites = [&] {
        QList<QByteArray> values;
        for (const auto& [id, bytes] : bus.writes())
            if (bytes.size() == 7 && quint8(bytes.at(1)) == 0x84)
                values.append(bytes.mid(4, 2));
        return values;
    };
    // 31 of 100 steps up to 0.3125, which rounds back to 31: the step goes on to 0.375 (38).
    ASSERT_TRUE(keys.press(Press{Key::brightnessUp, false, false, false}));
    ASSERT_TRUE(reported(1));
    // The report gives the monitor's whole value, 38 of 100, and not the grid point 0.375 it was
    // rounded from.
    EXPECT_EQ(changes.last(), IslandLevels::Change::brightness(0.38));
    // From the value written, not read again: 38 steps down to 0.3125 (31).
    ASSERT_TRUE(keys.press(Press{Key::brightnessDown, false, false, false}));
    ASSERT_TRUE(reported(2));
    EXPECT_EQ(changes.last(), IslandLevels::Change::brightness(0.31));
    // 0x26 is 38 and 0x1f is 31. The length is given because the leading zero byte would otherwise
    // end the string.
    EXPECT_EQ(brightnessWrites(), (QList<QByteArray>{QByteArray("\x00\x26", 2), QByteArray("\x00\x26", 2),
                                                     QByteArray("\x00\x1f", 2), QByteArray("\x00\x1f", 2)}))
        << "each value is sent twice, as the monitor wants";
    // Read requests are the five byte messages with 0x82 as the second, so the writes above are
    // not counted.
    int reads = 0;
    for (const auto& [id, bytes] : bus.writes())
        reads += bytes.size() == 5 && quint8(bytes.at(1)) == 0x82 ? 1 : 0;
    EXPECT_EQ(reads, 1) << "the monitor is read for its first step only";
}

} // namespace
} // namespace talvorn
