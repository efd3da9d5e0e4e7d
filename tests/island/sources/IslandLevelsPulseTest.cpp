/*
 * Checks IslandLevels on a real sound server, reached through AudioSystemPulse, while pactl
 * changes volumes, mute and the default output from outside. Reports come back through the Qt
 * event loop into a local list that settle() empties after each step, so every expectation
 * concerns one action alone. The first test uses the shared private server and puts its settings
 * back at the end. The second kills and restarts a server of its own to see the watch return.
 */
#include "TALVORN/island/sources/IslandLevels.h"
#include "platform/audio/AudioSystemPulse.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/support/OwnSoundServer.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// True only when pactl ended by itself within 5 seconds with exit code 0; a program that cannot be
// started also gives false. The output is trimmed because the answer ends in a newline and is
// compared with bare sink names.
bool pactl(const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput().trimmed();
    return true;
}

// Waits a moment for whatever the server still has to tell, then hands back what was reported.
QList<IslandLevels::Change> settle(QList<IslandLevels::Change>& changes, int expected) {
    // The wait ends early only when more than `expected` changes arrive. With one expected and one
    // received, it runs to its limit of 700 and hands back one; a surplus second change ends it at
    // once and makes the caller's size check fail. A timeout is thus the good case, and its result
    // is ignored.
    testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return changes.size() > expected;
        },
        700);
    return std::exchange(changes, {});
}

TEST(IslandLevelsPulse, AVolumeChangeGivesOneLevelAndASwitchOfOutputNone) {
    TALVORN_REQUIRE_SOUND_SERVER();
    QByteArray sink;
    ASSERT_TRUE(pactl({QStringLiteral("get-default-sink")}, &sink));
    // Picks whichever of the two sinks is not the default now. The levels of 50% and 80% are set
    // before the watch opens, so the first reading is known and the later switch is a clear jump
    // of 0.3.
    const QString other = sink == "talvorn_out" ? QStringLiteral("talvorn_mic") : QStringLiteral("talvorn_out");
    ASSERT_TRUE(pactl({QStringLiteral("set-sink-volume"), QString::fromUtf8(sink), QStringLiteral("50%")}));
    ASSERT_TRUE(pactl({QStringLiteral("set-sink-volume"), other, QStringLiteral("80%")}));

    platform::FakeContinuousClock clock;
    auto audio = std::make_shared<platform::AudioSystemPulse>();
    // Declared outside the block so that it outlives `levels`, whose callback writes into it.
    QList<IslandLevels::Change> changes;
    {
        IslandLevels levels(clock, {audio, nullptr, nullptr});
        levels.onChange = [&](const IslandLevels::Change& change) { changes.push_back(change); };
        levels.start();
        ASSERT_TRUE(testing::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return levels.watchesVolume();
            },
            5000))
            << "waited for the watch of the private sound server";
        EXPECT_TRUE(settle(changes, 0).isEmpty()) << "the first reading is no change";

        ASSERT_TRUE(pactl({QStringLiteral("set-sink-volume"), QStringLiteral("@DEFAULT_SINK@"), QStringLiteral("+10%")}));
        const QList<IslandLevels::Change> stepped = settle(changes, 1);
        ASSERT_EQ(stepped.size(), 1) << "one notice for one step, however many events the server sent";
        // 50% plus 10% is 0.6; the tolerance leaves room for the server's rounding.
        EXPECT_NEAR(stepped.first().level, 0.6, 0.01);
        EXPECT_FALSE(stepped.first().muted);

        ASSERT_TRUE(pactl({QStringLiteral("set-default-sink"), other}));
        EXPECT_TRUE(settle(changes, 0).isEmpty()) << "another output at 80% is a switch, not a step";

        ASSERT_TRUE(pactl({QStringLiteral("set-sink-mute"), QStringLiteral("@DEFAULT_SINK@"), QStringLiteral("1")}));
        const QList<IslandLevels::Change> muted = settle(changes, 1);
        ASSERT_EQ(muted.size(), 1);
        EXPECT_TRUE(muted.first().muted);
        // Muting leaves the volume itself alone, so the report carries 0.8 together with the mute
        // flag.
        EXPECT_NEAR(muted.first().level, 0.8, 0.01) << "the new output's own level";
    }
    // `levels` is gone by now, but work it started on the pool may still be ending. It is drained
    // while `audio` and `changes` still exist.
    QThreadPool::globalInstance()->waitForDone(3000);
    QCoreApplication::processEvents();
    // Puts the shared server back for the tests that follow. The muted sink is named outright, so
    // this does not depend on which sink is the default.
    pactl({QStringLiteral("set-sink-mute"), other, QStringLiteral("0")});
    pactl({QStringLiteral("set-default-sink"), QString::fromUtf8(sink)});
    pactl({QStringLiteral("set-sink-volume"), QString::fromUtf8(sink), QStringLiteral("100%")});
}

// The sound server killed and started again under a running island: the volume watch comes back by
// itself and the next step is shown, as it is on the Sound page.
TEST(IslandLevelsPulse, AfterTheServerIsKilledAndStartedAVolumeStepIsShownAgain) {
    TALVORN_REQUIRE_SOUND_SERVER();
    // Declared first, so the server outlives the audio system and the levels that are connected to
    // it.
    testing::OwnSoundServer server;
    ASSERT_TRUE(server.start(false)) << "the test's own sound server: " << server.log().toStdString();
    platform::FakeContinuousClock clock;
    auto audio = std::make_shared<platform::AudioSystemPulse>(QStringLiteral("TALVORN"), server.address());
    QList<IslandLevels::Change> changes;
    {
        IslandLevels levels(clock, {audio, nullptr, nullptr});
        levels.onChange = [&](const IslandLevels::Change& change) { changes.push_back(change); };
        // Waits for the watch to reach the wanted state and returns false on a timeout. The fake
        // clock is never stepped in this test, so the return of the watch cannot depend on it.
        const auto watching = [&](bool wanted) {
            return testing::waitUntil(
                [&] {
                    QCoreApplication::processEvents();
                    return levels.watchesVolume() == wanted;
                },
                10000);
        };
        levels.start();
        ASSERT_TRUE(watching(true)) << "waited for the watch of the test's server";
        // The second round shows that recovery works more than once. It also passes the other
        // value to the server's start.
        for (int round = 0; round < 2; ++round) {
            server.kill();
            // The loss has to be noticed before the restart; otherwise the next wait could be
            // satisfied by the old watch, still believed to be open.
            ASSERT_TRUE(watching(false)) << "the lost watch noticed, round " << round;
            ASSERT_TRUE(server.start(round == 0)) << server.log().toStdString();
            ASSERT_TRUE(watching(true)) << "the watch back by itself, round " << round;
            EXPECT_TRUE(settle(changes, 0).isEmpty()) << "the returned server's level is no step";
            server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("own_out"), QStringLiteral("40%")});
            const QList<IslandLevels::Change> stepped = settle(changes, 1);
            ASSERT_EQ(stepped.size(), 1) << "the step after the return, round " << round;
            EXPECT_NEAR(stepped.first().level, 0.4, 0.01);
            // Back to 100%, so that 40% is a real step in the next round as well. The change this
            // causes is collected and thrown away, or it would be counted there.
            server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("own_out"), QStringLiteral("100%")});
            settle(changes, 1);
        }
    }
    QThreadPool::globalInstance()->waitForDone(3000);
    QCoreApplication::processEvents();
}

} // namespace
} // namespace talvorn
