/*
 * Exercises the class that keeps a helper process running and turns each line it prints into a
 * NowPlayingState for onState. Tests on the fixture start a silent helper and pass bytes to
 * consumeOutput themselves, together with the generation number that ties output to one launch.
 * The other tests let real processes end and watch the relaunch or the cleanup. Relaunch delays
 * run on a hand-driven schedule, while process starts and ends are awaited in real time.
 */
#include "TALVORN/devices/media/NowPlayingStream.h"

#include "tests/devices/media/HelperScript.h"
#include "tests/devices/media/ManualMediaSchedule.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace talvorn {
namespace {

using testing::waitUntil;

// The callback captures this, so an attached Received must stay at its address.
struct Received {
    QList<NowPlayingState> states;
    void attach(NowPlayingStream& stream) {
        stream.onState = [this](const NowPlayingState& state) { states.append(state); };
    }
};

// Signal 0 delivers nothing and only checks that the process exists. An ended child still exists
// until its parent has reaped it, so true means that this has happened too.
bool processGone(qint64 pid) {
    return ::kill(pid_t(pid), 0) != 0;
}

// A stream whose watcher runs (and says nothing): the test feeds its output.
class NowPlayingStreamRunning : public ::testing::Test {
protected:
    // The callback is attached before start so that no state can be missed. The generation is read
    // after start, since only the number of the current launch is accepted.
    NowPlayingStreamRunning() {
        received.attach(stream);
        stream.start();
        generation = stream.generation();
    }
    // Declared before the stream, whose initialiser takes its timer function from here.
    testing::ManualMediaSchedule clock;
    // With exec the shell becomes the sleep itself, so there is one process to end and no child
    // left behind.
    NowPlayingStream stream{testing::writeHelperScript(QStringLiteral("exec sleep 30")), {}, clock.after()};
    Received received;
    qint64 generation = 0;
};

TEST_F(NowPlayingStreamRunning, LinesAreDecodedWhenTheirLineFeedArrivesAndBadLinesAreDropped) {
    stream.consumeOutput(R"({"available": true, "ti)", generation);
    EXPECT_TRUE(received.states.isEmpty());
    EXPECT_FALSE(stream.isLive());
    // The first piece completes the title split above. Of the six lines, the empty one, null, the
    // array and the plain text are dropped, which leaves two states.
    stream.consumeOutput("tle\": \"A\"}\n\nnull\n[1]\nnot json\n{\"available\": true}\n", generation);
    ASSERT_EQ(received.states.size(), 2);
    EXPECT_EQ(received.states[0].record()->title, QStringLiteral("A"));
    EXPECT_TRUE(received.states[1].isNothingPlaying());
    EXPECT_TRUE(stream.isLive());
    // Output of a watcher that was replaced or stopped changes nothing.
    stream.consumeOutput("{\"available\": false}\n", generation - 1);
    stream.stop();
    stream.consumeOutput("{\"available\": false}\n", generation);
    EXPECT_EQ(received.states.size(), 2);
    EXPECT_FALSE(stream.isLive());
}

TEST_F(NowPlayingStreamRunning, ABufferPastItsLimitIsEmptiedEvenOfCompleteLines) {
    // The chunks add up to 200,000 + 100,011 bytes. The size is checked before lines are taken
    // out, so the complete object at the end is lost with the rest.
    stream.consumeOutput(QByteArray(200000, 'x'), generation);
    stream.consumeOutput(QByteArray(99990, 'y') + "\n{\"available\": true}\n", generation);
    EXPECT_TRUE(received.states.isEmpty());
    // A buffer of exactly the limit is kept and read.
    stream.consumeOutput(QByteArray(NowPlayingStream::bufferLimit - 1, 'z'), generation);
    // This line feed brings the buffer to exactly the limit. The z line is then removed as
    // unreadable, which makes room for the object that follows.
    stream.consumeOutput("\n", generation);
    stream.consumeOutput("{\"available\": true}\n", generation);
    EXPECT_EQ(received.states.size(), 1);
}

TEST(NowPlayingStream, AWatcherThatKeepsEndingIsRelaunchedWithAGrowingDelay) {
    testing::ManualMediaSchedule clock;
    NowPlayingStream stream(testing::writeHelperScript(QStringLiteral("exit 0")), {}, clock.after());
    stream.start();
    QList<int> delays;
    for (int launch = 0; launch < 7; ++launch) {
        ASSERT_TRUE(waitUntil([&] { return stream.restartPending(); })) << "waited for watcher " << launch << " to end";
        delays.append(clock.requested().last());
        clock.advance(clock.requested().last());
    }
    // The delay doubles from one second, and 32,000 is capped at 30,000.
    EXPECT_EQ(delays, (QList<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
    // One decoded line sets the delay back; stop neither resets it nor leaves a relaunch behind.
    stream.consumeOutput("{\"available\": true}\n", stream.generation());
    // Measured in seconds, whereas the schedule is asked in milliseconds.
    EXPECT_DOUBLE_EQ(stream.restartDelay(), 1.0);
    ASSERT_TRUE(waitUntil([&] { return stream.restartPending(); })) << "waited for the watcher to end";
    stream.stop();
    EXPECT_FALSE(stream.restartPending());
    EXPECT_FALSE(stream.isRunning());
    // Twice the longest delay, so a relaunch left behind would have fired by now.
    clock.advance(60000);
    EXPECT_FALSE(stream.isRunning());
}

TEST(NowPlayingStream, StartingTwiceLaunchesOnceAndStopOrReleaseEndsTheWatcher) {
    testing::ManualMediaSchedule clock;
    auto stream = std::make_unique<NowPlayingStream>(testing::writeHelperScript(QStringLiteral("exec sleep 30")), QStringList{},
                                                     clock.after());
    stream->start();
    const qint64 generation = stream->generation();
    stream->start();
    EXPECT_EQ(stream->generation(), generation);
    ASSERT_TRUE(waitUntil([&] { return stream->processId() > 0; })) << "waited for the watcher to start";
    const qint64 first = stream->processId();
    stream->stop();
    EXPECT_TRUE(waitUntil([&] { return processGone(first); })) << "waited for the stopped watcher to end";
    EXPECT_FALSE(stream->restartPending());

    stream->start();
    // Stop and the new start together move the number on by at least two, so neither can reuse the
    // old one.
    EXPECT_GT(stream->generation(), generation + 1);
    ASSERT_TRUE(waitUntil([&] { return stream->processId() > 0; })) << "waited for the second watcher";
    const qint64 second = stream->processId();
    // Destroying the stream without a stop must end the process too. Its id was saved above
    // because the stream can no longer be asked.
    stream.reset();
    EXPECT_TRUE(waitUntil([&] { return processGone(second); })) << "waited for the released stream's watcher to end";
}

} // namespace
} // namespace talvorn
