/*
 * Tests the contract of a client call over a local socket: its callback runs once, with the bytes
 * of the reply or with nothing after a time limit, a wrong reply, a broken stream, a lost
 * connection or a refused peer. The fixture's scripted helper records the frames it gets, so a
 * test can answer them late or wrongly, and a fake clock drives the time limits. The queue test
 * builds its own listener from raw sockets, and the last test races threads on ChargeReplyGate
 * without a socket.
 */
#include "TALVORN/power/charge/QuorvelClient.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/power/charge/ChargeEventWaits.h"
#include "tests/power/charge/ScriptedQuorvel.h"
#include "platform/sockets/LocalStream.h"
#include "shared/HelperFrame.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <sys/socket.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace talvorn {
namespace {

using testing::waitUntil;
using Method = QuorvelClient::Method;

class QuorvelClientTest : public ::testing::Test {
protected:
    QString folder = talvorn::testing::temporaryFolder();
    talvorn::testing::ScriptedQuorvel helper{folder};
    platform::FakeContinuousClock clock;
    // Declared last, so that it is destroyed before the clock and the helper it works with.
    QuorvelClient client{{helper.path, ::geteuid()}, clock};

    // The count is kept apart from the bytes, because empty bytes alone could mean either no
    // callback yet or a callback without an answer.
    struct Outcome {
        int calls = 0;
        std::optional<QByteArray> bytes;
    };
    // The callback shares ownership of the outcome, so one that runs late still writes to live
    // memory even if the test has let go of its copy.
    std::shared_ptr<Outcome> call(Method method, const QByteArray& payload, int seconds = 10) {
        auto outcome = std::make_shared<Outcome>();
        client.call(method, payload, std::chrono::seconds(seconds), [outcome](std::optional<QByteArray> bytes) {
            ++outcome->calls;
            outcome->bytes = std::move(bytes);
        });
        return outcome;
    }
};

TEST_F(QuorvelClientTest, aReplyToItsCallEndsTheCallAndTheConnectionIsKept) {
    helper.answer = [](const auto& frame) { return std::optional(frame.payload + " back"); };
    const auto first = call(Method::charge, "one");
    EXPECT_EQ(first->calls, 0) << "never from within the call";
    ASSERT_TRUE(waitUntil([&] { return first->calls == 1; }));
    EXPECT_EQ(first->bytes, QByteArray("one back"));
    const auto second = call(Method::sleepGuard, "two");
    ASSERT_TRUE(waitUntil([&] { return second->calls == 1; }));
    EXPECT_EQ(second->bytes, QByteArray("two back"));
    // The two calls use different methods and still share one connection.
    EXPECT_EQ(helper.connections, 1);
    EXPECT_EQ(helper.frames[1].method, 5);
}

TEST_F(QuorvelClientTest, aReplyAfterTheTimeLimitIsDroppedAndOneLimitFitsEveryCall) {
    const auto status = call(Method::charge, "status", 10);
    const auto validate = call(Method::charge, "validate", 180);
    ASSERT_TRUE(waitUntil([&] { return helper.frames.size() == 2; }));
    // 11 seconds passes the limit of 10 but not that of 180. The 89 added below bring the clock to
    // 100, so the second reply still comes in time.
    clock.advance(std::chrono::seconds(11));
    ASSERT_TRUE(waitUntil([&] { return status->calls == 1; }));
    EXPECT_FALSE(status->bytes);
    // The late reply must not only be ignored but also leave the stream usable, since the answer
    // to the other call follows it.
    helper.reply(helper.frames[0], "late");
    clock.advance(std::chrono::seconds(89));
    helper.reply(helper.frames[1], "in time");
    ASSERT_TRUE(waitUntil([&] { return validate->calls == 1; }));
    EXPECT_EQ(validate->bytes, QByteArray("in time"));
    // Gives a wrongly delivered late reply the chance to reach the callback before the count is
    // checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(status->calls, 1);
    EXPECT_FALSE(status->bytes);
}

TEST_F(QuorvelClientTest, aReplyForAnotherMethodOrABrokenStreamIsNoAnswer) {
    const auto call1 = call(Method::charge, "a");
    ASSERT_TRUE(waitUntil([&] { return helper.frames.size() == 1; }));
    // The reply names the right call but method 3 in place of the one that was called, so a
    // matching call id alone is not enough.
    helper.reply(helper.frames[0], "wrong", std::uint8_t(0x80 | 3));
    ASSERT_TRUE(waitUntil([&] { return call1->calls == 1; }));
    EXPECT_FALSE(call1->bytes);

    const auto call2 = call(Method::charge, "b");
    ASSERT_TRUE(waitUntil([&] { return helper.frames.size() == 2; }));
    // Goes straight to the connection and is not built as a frame. The client cannot read on from
    // there, so it ends the call and also disconnects.
    helper.frames[1].from->write(QByteArray::fromHex("00ffffff"));
    ASSERT_TRUE(waitUntil([&] { return call2->calls == 1; }));
    EXPECT_FALSE(call2->bytes);
    EXPECT_FALSE(client.isConnected());
}

TEST_F(QuorvelClientTest, theHelperGoingAwayEndsEveryCallInFlightOnce) {
    const auto a = call(Method::charge, "a");
    const auto b = call(Method::fan, "b");
    ASSERT_TRUE(waitUntil([&] { return helper.frames.size() == 2; }));
    helper.dropConnections();
    ASSERT_TRUE(waitUntil([&] { return a->calls == 1 && b->calls == 1; }));
    // Goes past both limits of 10 seconds, so a time limit left over from an ended call would show
    // as a second callback.
    clock.advance(std::chrono::seconds(20));
    QCoreApplication::processEvents();
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(b->calls, 1);
}

TEST_F(QuorvelClientTest, aHelperOfAnotherUserOrInAnOpenFolderIsNotBelieved) {
    // The helper would answer anything it received, so an outcome without bytes has to come from
    // the client's own refusal.
    helper.answer = [](const auto&) { return std::optional(QByteArray("yes")); };
    // The peer is this test's own process, so a client that expects root refuses it, and nothing is sent.
    if (::geteuid() != 0) {
        QuorvelClient rootOnly({helper.path, 0}, clock);
        auto outcome = std::make_shared<std::optional<std::optional<QByteArray>>>();
        rootOnly.call(Method::charge, "x", std::chrono::seconds(10), [outcome](auto bytes) { *outcome = bytes; });
        ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
        EXPECT_FALSE(**outcome);
        EXPECT_TRUE(helper.frames.isEmpty());
    }
    // Opening the folder around the socket to all users is enough for a refusal, although the
    // socket and its owner stay the same. With 0700 restored the same path is accepted again.
    const QString run = folder + QStringLiteral("/run");
    ::chmod(run.toLocal8Bit().constData(), 0777);
    EXPECT_TRUE(QuorvelClient::placeProblem(helper.path, ::geteuid()));
    const auto refused = call(Method::charge, "x");
    ASSERT_TRUE(waitUntil([&] { return refused->calls == 1; }));
    EXPECT_FALSE(refused->bytes);
    EXPECT_TRUE(helper.frames.isEmpty());
    ::chmod(run.toLocal8Bit().constData(), 0700);
    EXPECT_FALSE(QuorvelClient::placeProblem(helper.path, ::geteuid()));
    EXPECT_TRUE(QuorvelClient::placeProblem(folder + QStringLiteral("/run/other.sock"), ::geteuid()));
    EXPECT_TRUE(QuorvelClient::placeProblem(helper.path, ::geteuid() + 1));
}

// Another user's client may keep the helper's queue full while the helper rests between refusals. The
// call waits for a place instead of failing at once, and is answered once the queue moves.
TEST(QuorvelClientQueueTest, aFullQueueIsWaitedForInsteadOfEndingTheCall) {
    const QString folder = talvorn::testing::temporaryFolder();
    const QString path = folder + QStringLiteral("/quorvel.sock");
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const auto address = platform::LocalStream::addressOf(path);
    ASSERT_TRUE(address.has_value());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof *address), 0);
    // The short backlog lets a few connections fill the queue, well within the 64 tries below.
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> fillers;
    // A failed ASSERT returns from the test early, and the sockets are closed then too.
    const auto closeAll = qScopeGuard([&] {
        for (const int fd : fillers)
            ::close(fd);
        ::close(listener);
    });
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        fillers.push_back(fd);
        // A non-blocking connect to a full local queue fails with EAGAIN and does not wait, which
        // marks the point where the queue is full. The refused socket is already in fillers, so it
        // is closed with the others.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            break;
        }
    }
    ASSERT_FALSE(platform::LocalStream::connectTo(path)) << "the queue is full";

    platform::FakeContinuousClock clock;
    QuorvelClient client({path, ::geteuid()}, clock);
    std::optional<std::optional<QByteArray>> outcome;
    client.call(QuorvelClient::Method::charge, "status", std::chrono::seconds(10),
                [&](std::optional<QByteArray> bytes) { outcome = std::move(bytes); });
    // The fake clock stands still, so the call's 10 seconds cannot run out during this real wait.
    EXPECT_FALSE(waitUntil([&] { return outcome.has_value(); }, 300)) << "the call ended while the queue was full";

    // The queue moves: what filled it is taken and dropped, then the client's connection is served.
    // The kernel hands out the queue in order: first the fillers that got in, then the client.
    const std::size_t queued = fillers.size() - 1;
    std::size_t accepted = 0;
    int served = -1;
    QByteArray received;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (int fd; served < 0 && (fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
                // The last filler is the one that was refused. With 3 fillers queued is 2, so the
                // first two connections accepted are closed and the third is the client's.
                if (accepted++ < queued)
                    ::close(fd);
                else
                    served = fd;
            }
            if (served >= 0) {
                char bytes[256];
                // The frame may come in pieces, so received grows from one poll to the next.
                if (const ssize_t got = ::read(served, bytes, sizeof bytes); got > 0)
                    received.append(bytes, got);
            }
            return received.size() >= 9;
        },
        8000))
        << "the client's frame never came";
    const auto frames = HelperFrameReader().feed(received);
    ASSERT_TRUE(frames && frames->size() == 1);
    EXPECT_EQ(frames->first().payload, QByteArray("status"));
    // Takes the method and call id from the received frame, since the client matches a reply by
    // both.
    const auto reply = HelperFrame{std::uint8_t(HelperFrame::replyBit | frames->first().method), frames->first().callId, "answered"}.encode();
    ASSERT_EQ(::write(served, reply->constData(), size_t(reply->size())), reply->size());
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 5000));
    EXPECT_EQ(*outcome, std::optional(QByteArray("answered")));
    ::close(served);
}

TEST(ChargeReplyGateTest, reply_error_and_timeLimitTogetherResumeOnce) {
    // Atomic because the callback may run on whichever of the three threads finishes first.
    std::atomic<int> resumed = 0;
    for (int round = 0; round < 200; ++round) {
        ChargeReplyGate gate([&](std::optional<QByteArray>) { ++resumed; });
        std::thread reply([&] { gate.finish(QByteArray("r")); });
        std::thread error([&] { gate.finish(std::nullopt); });
        gate.finish(std::nullopt);
        // Both threads use the gate by reference, so they have to end before it leaves scope at
        // the end of the round.
        reply.join();
        error.join();
        EXPECT_TRUE(gate.finished());
    }
    // Three finishes in each of 200 rounds may resume 200 times in all, not 600.
    EXPECT_EQ(resumed.load(), 200);
}

} // namespace
} // namespace talvorn
