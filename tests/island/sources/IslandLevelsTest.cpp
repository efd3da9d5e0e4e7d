/*
 * Tests the levels at three depths: the brightness rule by itself, IslandLevels on fake devices,
 * and the notices IslandController makes from the changes. In the middle part a fake device is
 * given a reading, IslandLevels compares it with what it remembers, and real steps arrive through
 * onChange in a list. Volume needs pooled work and event pumping because its watch opens in the
 * background, while Caps Lock and brightness reports are checked straight after the fake is set.
 * In the last part changes are handed to the controller directly or come from the fake sound
 * server, and the notice on show is examined.
 */
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/sources/IslandLevels.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeBacklight.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeKeyboardState.h"
#include "tests/island/sources/QuietIsland.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Change = IslandLevels::Change;
using Output = platform::AudioSystem::OutputLevel;

TEST(BrightnessSteps, DriftStaysSilentAndAStepShowsThenEveryChangeWhileItShows) {
    BrightnessSteps steps;
    // The level the first step is compared with, set by hand here as no reading has come before.
    steps.last = 0.5;
    double now = 10;
    // Automatic brightness: 1/128 every 0.1 s keeps restarting its window and never reaches 0.04
    // within one.
    int reported = 0;
    double level = 0.5;
    for (int i = 0; i < 20; ++i) {
        level += 1.0 / 128;
        now += 0.1;
        // Twenty steps of 1/128 add up to 0.15625, well over 0.04, so a rule that measured from
        // the start of the drift would report here.
        reported += steps.step(level, now) ? 1 : 0;
    }
    EXPECT_EQ(reported, 0) << "a slow drift of 0.16 in all";

    now += 1;
    // 0.0625 in one go is over 0.04. The three calls after it differ by just 0.0001 each, so their
    // answers depend on time alone.
    EXPECT_TRUE(steps.step(level + 0.0625, now)) << "a key's whole step";
    EXPECT_TRUE(steps.step(level + 0.0626, now + 1.0)) << "within 1.5 s every change shows";
    // 2.4 s after the key's step but 1.4 s after the last shown change: it passes because each
    // shown change starts the 1.5 s again.
    EXPECT_TRUE(steps.step(level + 0.0627, now + 2.4)) << "and each one keeps the notice up";
    // 1.6 s after the last shown change, so the time is over and 0.0001 is judged by size again.
    EXPECT_FALSE(steps.step(level + 0.0628, now + 4.0)) << "after that, a tiny change is drift again";
}

class IslandLevelsTest : public ::testing::Test {
protected:
    IslandLevelsTest() {
        // The panel and its level of 0.5 are in place before any IslandLevels is made, so 0.5 is
        // the starting point of the brightness tests.
        backlight.setBuiltIn(QStringLiteral("intel_backlight"));
        backlight.setReading(QStringLiteral("intel_backlight"), 0.5, false);
    }
    ~IslandLevelsTest() override {
        // The pool is drained before the events are pumped, because a watch still opening there
        // posts its continuation only when it is done.
        levels.reset();
        testing::waitForPooledWork();
        // A watch that opened after its island went is closed by the continuation.
        QCoreApplication::processEvents();
    }

    IslandLevels& make() {
        // Replaces any earlier object and does not start the new one. The keyboard and the
        // backlight are passed as plain pointers, so the fixture declares them before `levels` and
        // destroys them after it.
        levels = std::make_unique<IslandLevels>(
            clock, IslandLevels::Sources{audio, &keyboard, &backlight});
        levels->onChange = [this](const Change& change) { changes.push_back(change); };
        return *levels;
    }
    void startWatchingVolume() {
        make().start();
        ASSERT_TRUE(testing::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return levels->watchesVolume();
            },
            3000))
            << "waited for the sound server's watch to open";
        // One more pass delivers what was queued along with the opening, so that a test's first
        // setOutput is compared with the starting reading and not taken for it.
        QCoreApplication::processEvents();
    }
    void setOutput(const Output& output) {
        // The fake's news is delivered through the event loop, so without the pump a check right
        // after this could miss it.
        audio->setOutputLevel(output);
        QCoreApplication::processEvents();
    }

    platform::FakeContinuousClock clock;
    std::shared_ptr<platform::FakeAudioSystem> audio = std::make_shared<platform::FakeAudioSystem>();
    platform::FakeKeyboardState keyboard;
    platform::FakeBacklight backlight;
    std::unique_ptr<IslandLevels> levels;
    QList<Change> changes;
};

TEST_F(IslandLevelsTest, VolumeStepsAndMuteAreReportedButNotTheFirstReadingNorASwitchOfOutput) {
    const QString speakers = QStringLiteral("alsa_output.speakers");
    audio->setOutputLevel(Output{speakers, 0.5, false});
    startWatchingVolume();
    EXPECT_TRUE(changes.isEmpty()) << "the reading at start is where the island stands";

    struct Case {
        const char* what;
        Output output;
        // Empty when the reading must not be reported.
        std::optional<Change> reported;
    };
    // The order matters, as each row is judged against the one before. The silent 0.504 still
    // becomes the remembered reading: 0.509 is 0.005 away from it, not 0.009 from the 0.5 at the
    // start.
    const QList<Case> cases{
        {"0.004 is the server re-telling the same level", {speakers, 0.504, false}, std::nullopt},
        {"0.005 from the last reading is a step", {speakers, 0.509, false}, Change::volume(0.509, false)},
        {"mute at the same volume", {speakers, 0.509, true}, Change::volume(0.509, true)},
        {"an unchanged reading (a port or latency change of the output)", {speakers, 0.509, true}, std::nullopt},
        {"a new default output: its reading is only remembered", {QStringLiteral("bluez_output.headset"), 0.9, false},
         std::nullopt},
        {"then a step of the new output shows", {QStringLiteral("bluez_output.headset"), 0.8, false},
         Change::volume(0.8, false)},
    };
    for (const Case& c : cases) {
        changes.clear();
        setOutput(c.output);
        // Comparing whole lists also catches a second report for the same reading.
        EXPECT_EQ(changes, c.reported ? QList<Change>{*c.reported} : QList<Change>{}) << c.what;
    }
}

TEST_F(IslandLevelsTest, StartTwiceWatchesOnceAndStopEndsEveryWatch) {
    IslandLevels& watch = make();
    watch.stop();
    EXPECT_FALSE(audio->watchingOutputLevel()) << "stop before start changes nothing";
    watch.start();
    // Comes before any event is pumped, so the first start's watch is not yet known to be open.
    // The second call has to be turned away because a start was made, not because a watch exists.
    watch.start();
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return watch.watchesVolume();
        },
        3000));
    EXPECT_EQ(audio->calls().count(QStringLiteral("watchOutputLevel")), 1);
    EXPECT_EQ(keyboard.capsLockWatches(), 1);
    EXPECT_EQ(backlight.watches(), 1);
    watch.stop();
    EXPECT_FALSE(audio->watchingOutputLevel());
    EXPECT_EQ(keyboard.capsLockWatches(), 0);
    EXPECT_EQ(backlight.watches(), 0);
    keyboard.setCapsLock(true);
    backlight.setReading(QStringLiteral("intel_backlight"), 0.9);
    EXPECT_TRUE(changes.isEmpty()) << "a stopped watch reports nothing";
}

TEST_F(IslandLevelsTest, AWatchThatOpensAfterItsStartWasUndoneIsDropped) {
    IslandLevels& watch = make();
    watch.start();
    // No events run between start and stop, so the opened watch can be handed over only in the
    // pump below, when nobody wants it any more. It has to be closed there.
    watch.stop();
    QThreadPool::globalInstance()->waitForDone(3000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(watch.watchesVolume());
    EXPECT_FALSE(audio->watchingOutputLevel()) << "the late watch was closed, not kept running";
}

TEST_F(IslandLevelsTest, CapsLockReportsEachSwitchOnce) {
    make().start();
    keyboard.setCapsLock(true);
    // Num Lock's switch tells Caps Lock's unchanged state again.
    keyboard.setCapsLock(true);
    keyboard.setCapsLock(false);
    EXPECT_EQ(changes, (QList<Change>{Change::capsLock(true), Change::capsLock(false)}));
}

TEST_F(IslandLevelsTest, CapsLockStartsFromTheKeyboardsStateAtCreation) {
    // Set before the object is made, so it is the state later news is compared with; hearing "on"
    // again is then no change.
    keyboard.setCapsLock(true, false);
    make().start();
    keyboard.setCapsLock(true);
    EXPECT_TRUE(changes.isEmpty()) << "already on when the island began";
}

TEST_F(IslandLevelsTest, BrightnessReportsTheBuiltInPanelsStepsOnly) {
    make().start();
    clock.advance(1s);
    // A fall from 0.5 to 0.1 would be a large step if the backlight's name were not checked.
    backlight.setReading(QStringLiteral("acpi_video1"), 0.1);
    EXPECT_TRUE(changes.isEmpty()) << "another backlight";
    backlight.setReading(QStringLiteral("intel_backlight"), 0.51);
    EXPECT_TRUE(changes.isEmpty()) << "a drift of 0.01 from the level read at start";
    clock.advance(1s);
    // 0.0625 above the 0.51 before it, which is over the 0.04 that makes a step.
    backlight.setReading(QStringLiteral("intel_backlight"), 0.5725);
    EXPECT_EQ(changes, QList<Change>{Change::brightness(0.5725)});
    changes.clear();
    backlight.setReading(QStringLiteral("intel_backlight"), std::nullopt);
    EXPECT_TRUE(changes.isEmpty()) << "an unreadable level is dropped";
}

TEST_F(IslandLevelsTest, NoBuiltInPanelOrNoWayToHearItGivesNoBrightness) {
    backlight.setBuiltIn(std::nullopt);
    make().start();
    EXPECT_EQ(backlight.watches(), 0);
    // The old object goes before the fake changes, so the new one meets a panel that exists but
    // cannot be watched, the second way to have no brightness.
    levels.reset();
    backlight.setBuiltIn(QStringLiteral("intel_backlight"));
    backlight.setCanWatch(false);
    make().start();
    clock.advance(1s);
    // A jump from 0.5 to 1.0 would surely be reported if anything were listening.
    backlight.setReading(QStringLiteral("intel_backlight"), 1.0);
    EXPECT_TRUE(changes.isEmpty());
    keyboard.setCapsLock(true);
    EXPECT_EQ(changes, QList<Change>{Change::capsLock(true)}) << "the other levels still work";
}

// Puts a controller on a quiet island with fake sound and keyboard but no backlight, so brightness
// changes reach it only through handleLevel. `options` is read in make(); a later edit takes
// effect when the test passes it to applyOptions.
class IslandLevelNoticesTest : public ::testing::Test {
protected:
    ~IslandLevelNoticesTest() override {
        // The controller goes before the pool is drained and the events are pumped, so a watch
        // that opens late finds its owner gone and is cleaned up here.
        controller.reset();
        QThreadPool::globalInstance()->waitForDone(3000);
        QCoreApplication::processEvents();
    }
    IslandController& make() {
        IslandController::Dependencies dependencies = testing::quietIsland(clock, desktop);
        dependencies.levels = {audio, &keyboard, nullptr};
        controller = std::make_unique<IslandController>(std::move(dependencies), options);
        QCoreApplication::processEvents();
        return *controller;
    }

    platform::FakeContinuousClock clock;
    testing::QuietDesktop desktop;
    std::shared_ptr<platform::FakeAudioSystem> audio = std::make_shared<platform::FakeAudioSystem>();
    platform::FakeKeyboardState keyboard;
    IslandNotchOptions options = testing::runningIslandOptions();
    std::unique_ptr<IslandController> controller;
};

TEST_F(IslandLevelNoticesTest, EachLevelShowsItsSymbolTextsAndMeter) {
    IslandController& island = make();
    // An empty `detail` or `level` means the notice must have none, not that the row skips the
    // check.
    struct Case {
        Change change;
        QString symbol;
        QString title;
        std::optional<QString> detail;
        QString shortText;
        std::optional<double> level;
        double seconds;
    };
    // The rows sit on or near the edges of the symbols and of the rounding. 0.335 shows one wave
    // and rounds up to 34%, 0.5 has two waves, 0.67 has three, and a brightness of 0.125 rounds to
    // 13%. A muted 0.6 shows an empty meter, while the meter otherwise keeps the unrounded level.
    const QList<Case> cases{
        {Change::volume(0.6, true), "speaker.slash.fill", "Muted", std::nullopt, "Off", 0.0, 1.6},
        {Change::volume(0, false), "speaker.slash.fill", "Volume", "0%", "0%", 0.0, 1.6},
        {Change::volume(0.335, false), "speaker.wave.1.fill", "Volume", "34%", "34%", 0.335, 1.6},
        {Change::volume(0.5, false), "speaker.wave.2.fill", "Volume", "50%", "50%", 0.5, 1.6},
        {Change::volume(0.67, false), "speaker.wave.3.fill", "Volume", "67%", "67%", 0.67, 1.6},
        {Change::brightness(0.125), "sun.min.fill", "Brightness", "13%", "13%", 0.125, 1.6},
        {Change::brightness(0.5), "sun.max.fill", "Brightness", "50%", "50%", 0.5, 1.6},
        {Change::capsLock(true), "capslock.fill", "Caps Lock On", std::nullopt, "ABC", std::nullopt, 1.2},
        {Change::capsLock(false), "capslock", "Caps Lock Off", std::nullopt, "abc", std::nullopt, 1.2},
    };
    // Empty for the first row, where value_or compares the notice with itself and passes. From
    // then on each row must keep the id of the one before, even from volume to Caps Lock.
    std::optional<QUuid> id;
    for (const Case& c : cases) {
        island.handleLevel(c.change, false);
        ASSERT_TRUE(island.notice());
        const IslandNotice& notice = *island.notice();
        const QString what = c.title + QLatin1Char(' ') + c.shortText;
        EXPECT_EQ(notice.kind, IslandNoticeKind::level) << what.toStdString();
        EXPECT_EQ(notice.symbol, c.symbol) << what.toStdString();
        EXPECT_EQ(notice.title, c.title) << what.toStdString();
        EXPECT_EQ(notice.detail, c.detail) << what.toStdString();
        EXPECT_EQ(notice.shortText, c.shortText) << what.toStdString();
        EXPECT_EQ(notice.level, c.level) << what.toStdString();
        EXPECT_DOUBLE_EQ(notice.seconds, c.seconds) << what.toStdString();
        EXPECT_EQ(notice.id, id.value_or(notice.id)) << "every level updates the one notice in place";
        id = notice.id;
    }
}

TEST_F(IslandLevelNoticesTest, TheWatchWaitsWhileTheIslandIsOpenAndOffWithTheOption) {
    IslandController& island = make();
    island.open(false);
    // The second argument tells the two origins apart: false for news from the watch, true for a
    // key the island handled itself.
    island.handleLevel(Change::capsLock(true), false);
    EXPECT_FALSE(island.notice()) << "the open island is not covered by the watch's notice";
    island.handleLevel(Change::volume(0.3, false), true);
    EXPECT_TRUE(island.notice()) << "a key the island took shows even then";
    island.close();
    // Clears the notice just shown, so that the last check cannot be misled by a leftover.
    island.dismissNotice();

    options.levels = false;
    island.applyOptions(options);
    EXPECT_FALSE(island.levels().isStarted());
    // Uses true, the case that showed even on the open island, to prove that the option overrules
    // it.
    island.handleLevel(Change::volume(0.3, false), true);
    EXPECT_FALSE(island.notice());
}

TEST_F(IslandLevelNoticesTest, AVolumeStepOfTheServerShowsOnTheRunningIsland) {
    // Set before the island exists, so 0.4 is its first reading. The later 0.5 keeps the same
    // output name and therefore counts as a step, not a switch.
    audio->setOutputLevel(Output{QStringLiteral("speakers"), 0.4, false});
    IslandController& island = make();
    ASSERT_TRUE(island.isRunning());
    ASSERT_TRUE(island.levels().isStarted());
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return island.levels().watchesVolume();
        },
        3000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(island.notice()) << "switching the island on shows no level";
    audio->setOutputLevel(Output{QStringLiteral("speakers"), 0.5, false});
    QCoreApplication::processEvents();
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->title, QStringLiteral("Volume"));
    EXPECT_EQ(island.phase(), IslandPhase::notice);

    options.enabled = false;
    // No events are pumped before the checks, so the watch has to be closed within this call.
    island.applyOptions(options);
    EXPECT_FALSE(island.levels().isStarted()) << "the island off, nothing listens";
    EXPECT_FALSE(audio->watchingOutputLevel());
}

} // namespace
} // namespace talvorn
