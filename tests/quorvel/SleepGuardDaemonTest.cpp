/*
 * Drives SleepGuardDaemon in this process with encoded requests, a scripted sleep setting, a
 * temporary folder and an uptime the tests set by hand, so nothing waits on a real clock. A
 * request goes in through handle() as bytes and its reply comes back through a callback. The tests
 * then compare three things that must agree: the reply, the setting's own lock, and the
 * "sleep-guard" record on disk that outlives the process. A hold makes the record and takes the
 * lock; a release, the owner leaving, a lapsed lease or a restore undoes both. The last tests
 * delay the setting's answers to show how work queues.
 */
#include "Quorvel/SleepGuardDaemon.h"
#include "shared/SleepGuardReply.h"
#include "shared/SleepGuardRequest.h"
#include "tests/quorvel/support/ScriptedSleepSetting.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using talvorn::SleepGuardReply;
using talvorn::SleepGuardRequest;
using Operation = SleepGuardRequest::Operation;
using quorvel::testing::ScriptedSleepSetting;

namespace {

// The reply to one request; the scripted setting answers at once, so the guard has answered on return.
QByteArray handled(SleepGuardDaemon& guard, const QByteArray& request, const QUuid& client) {
    // The callback writes to this local, so the helper suits a setting that answers within the
    // call. Tests that set holdAnswers call handle() themselves with variables that live long
    // enough.
    std::optional<QByteArray> reply;
    guard.handle(request, client, [&reply](const QByteArray& bytes) { reply = bytes; });
    EXPECT_TRUE(reply.has_value()) << "no answer";
    return reply.value_or(QByteArray());
}

class SleepGuardDaemonTest : public ::testing::Test {
protected:
    // Gives the folder a known mode, because the guard refuses to record a change in one that
    // everybody can write to.
    void SetUp() override { ::chmod(QFile::encodeName(folder).constData(), 0755); }

    // The default id is made anew at each call, which matters because the guard refuses an id it
    // has already seen. A reply that does not decode makes value() throw and fails the test.
    SleepGuardReply send(Operation operation, const QUuid& client, QUuid id = QUuid::createUuid()) {
        return SleepGuardReply::decode(handled(daemon, SleepGuardRequest{1, id, operation}.encode(), client)).value();
    }
    bool journal() const { return QFile::exists(folder + "/sleep-guard"); }

    QString folder = talvorn::testing::temporaryFolder();
    ScriptedSleepSetting setting;
    // Read through the daemon's lambda at the time of use, so a test moves time on by assigning to
    // it.
    double uptime = 500;
    // Declared after the setting, the folder and the uptime because its initialiser uses all
    // three.
    SleepGuardDaemon daemon{{setting, StateFolder(folder, ::geteuid()), [this] { return uptime; }}};
    QUuid first = QUuid::createUuid();
    QUuid second = QUuid::createUuid();
};

} // namespace

TEST_F(SleepGuardDaemonTest, AHoldRecordsTheChangeFirstAndAReleaseGivesItBack) {
    const SleepGuardReply held = send(Operation::hold, first);
    EXPECT_TRUE(held.success);
    EXPECT_EQ(held.message, "Your computer stays awake with its lid closed.");
    EXPECT_TRUE(held.held);
    EXPECT_TRUE(held.sleepDisabled);
    EXPECT_FALSE(held.setByOthers);
    EXPECT_TRUE(setting.ours);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(folder + "/sleep-guard").constData(), &status), 0);
    // The record is readable and writable by its owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_FALSE(daemon.isIdle());

    // The held field speaks for the client that asks, not for the guard as a whole: the second
    // client gets false while the first one's hold is in force.
    const SleepGuardReply status2 = send(Operation::status, second);
    EXPECT_TRUE(status2.success);
    EXPECT_TRUE(status2.message.isEmpty());
    EXPECT_FALSE(status2.held) << "the guard is held for the other client";

    const SleepGuardReply released = send(Operation::release, first);
    EXPECT_TRUE(released.success);
    EXPECT_EQ(released.message, "Your computer sleeps with its lid closed again.");
    EXPECT_FALSE(released.held);
    EXPECT_FALSE(released.sleepDisabled);
    EXPECT_FALSE(setting.ours);
    EXPECT_FALSE(journal());
    // The daemon is idle again once there is neither an owner nor a record left to act on.
    EXPECT_TRUE(daemon.isIdle());
}

TEST_F(SleepGuardDaemonTest, SleepAlreadyOffByOthersIsHeldWithoutAChangeAndLeftAlone) {
    // Somebody else has already turned sleep off. The client still becomes the holder, but nothing
    // is written or recorded, so its release has nothing to undo and sleep stays disabled.
    setting.others = true;
    const SleepGuardReply held = send(Operation::hold, first);
    EXPECT_TRUE(held.success);
    EXPECT_EQ(held.message, "Sleep is already off on this computer.");
    EXPECT_TRUE(held.held);
    EXPECT_TRUE(held.setByOthers);
    EXPECT_EQ(setting.writes, 0);
    EXPECT_FALSE(journal());
    const SleepGuardReply released = send(Operation::release, first);
    EXPECT_TRUE(released.sleepDisabled);
    EXPECT_TRUE(setting.others);
    EXPECT_EQ(setting.writes, 0);
}

TEST_F(SleepGuardDaemonTest, AFailedHoldKeepsItsRecordOnlyWhenTheChangeMayBeInForce) {
    // For readsBeforeFailure, 0 makes the first read fail, 1 lets the first read through and fails
    // the one after the write, and -1 leaves reading intact.
    struct Case {
        const char* name;
        bool acceptWrites;
        bool noEffect;
        int readsBeforeFailure;
        bool recordKept;
        QString message;
    };
    const std::vector<Case> cases{
        {"unreadable setting", true, false, 0, false, "The sleep setting couldn't be read."},
        {"write refused", false, false, -1, false, "The system didn't accept turning sleep off."},
        {"write without effect", true, true, -1, false, "The system didn't accept turning sleep off."},
        // The change went through but cannot be confirmed: its record must stay for the restore.
        {"re-read failed", true, false, 1, true, "The system didn't accept turning sleep off."},
    };
    for (const Case& c : cases) {
        // Each case has a fresh guard but shares the folder, so a case must leave no record behind
        // for the next one.
        SleepGuardDaemon guard{{setting, StateFolder(folder, ::geteuid()), [this] { return uptime; }}};
        // Assigning resets the same object that the guard already refers to, so this has an effect
        // although the guard was built first.
        setting = ScriptedSleepSetting{};
        setting.acceptWrites = c.acceptWrites;
        setting.writeTakesNoEffect = c.noEffect;
        setting.failReadsAfter = c.readsBeforeFailure;
        const auto reply = SleepGuardReply::decode(
            handled(guard, SleepGuardRequest{1, QUuid::createUuid(), Operation::hold}.encode(), first));
        ASSERT_TRUE(reply.has_value()) << c.name;
        EXPECT_FALSE(reply->success) << c.name;
        EXPECT_EQ(reply->message, c.message) << c.name;
        EXPECT_FALSE(reply->held) << c.name;
        EXPECT_EQ(journal(), c.recordKept) << c.name;
        EXPECT_FALSE(guard.owner().has_value()) << c.name;
        // No client owns the guard here and the uptime has not moved, yet the tick still restores:
        // a leftover record is reason enough. Reads are allowed again first, so that the outcome
        // can be confirmed.
        if (c.recordKept) {
            setting.failReadsAfter = -1;
            guard.expireLease();
            EXPECT_FALSE(setting.ours) << "the next tick gives the unconfirmed change back";
            EXPECT_FALSE(journal());
        }
    }
}

TEST_F(SleepGuardDaemonTest, AnUnsafeFolderFailsTheHoldBeforeAnythingChanges) {
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    // The record is made before the setting is touched, so a folder that is refused costs the hold
    // but leaves the setting with no writes.
    const SleepGuardReply reply = send(Operation::hold, first);
    EXPECT_FALSE(reply.success);
    EXPECT_EQ(reply.message, "The helper couldn't record the change.");
    EXPECT_EQ(setting.writes, 0);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

TEST_F(SleepGuardDaemonTest, TheLeaseMovesWithEachHoldAndLapsesOnTheTick) {
    send(Operation::hold, first);
    // The lease lasts 90 seconds from the hold: 500 + 90 = 590.
    EXPECT_EQ(daemon.expires(), 590);
    // Still inside the first lease. The second hold counts from now and not from the old end,
    // which gives 560 + 90 = 650.
    uptime = 560;
    send(Operation::hold, first);
    EXPECT_EQ(daemon.expires(), 650);
    send(Operation::status, first);
    EXPECT_EQ(daemon.expires(), 650) << "a status does not renew";
    // The boundary belongs to the lapse: at 649.9 the tick keeps the lock, at exactly 650 it gives
    // it back.
    uptime = 649.9;
    daemon.expireLease();
    EXPECT_TRUE(setting.ours);
    uptime = 650;
    daemon.expireLease();
    EXPECT_FALSE(daemon.owner().has_value());
    EXPECT_FALSE(setting.ours);
    EXPECT_TRUE(daemon.isIdle());
}

TEST_F(SleepGuardDaemonTest, AnotherClientTakesOverAndOnlyTheOwnerLeavingGivesItBack) {
    send(Operation::hold, first);
    // A second client needs no release from the first; its hold simply replaces the owner while
    // the lock stays in place.
    EXPECT_TRUE(send(Operation::hold, second).held);
    EXPECT_FALSE(send(Operation::status, first).held);
    // The first client is no longer the owner, so its leaving must not take the lock from the
    // second.
    daemon.clientLeft(first);
    EXPECT_TRUE(setting.ours);
    EXPECT_FALSE(send(Operation::release, first).held);
    EXPECT_TRUE(setting.ours) << "a release by a client that holds nothing changes nothing";
    daemon.clientLeft(second);
    EXPECT_FALSE(setting.ours);
    EXPECT_FALSE(journal());
}

TEST_F(SleepGuardDaemonTest, AFailedRestoreStaysPendingAndIsRetriedByEveryTick) {
    send(Operation::hold, first);
    // With writes refused the release cannot undo the change. The record stays as the note that
    // something is still owed, and it keeps the daemon from being idle.
    setting.acceptWrites = false;
    send(Operation::release, first);
    EXPECT_TRUE(journal());
    EXPECT_FALSE(daemon.isIdle());
    // This tick tries and fails again without dropping the record; the next one, with writes
    // accepted, clears it.
    daemon.expireLease();
    EXPECT_TRUE(journal());
    setting.acceptWrites = true;
    daemon.expireLease();
    EXPECT_FALSE(journal());
    EXPECT_TRUE(daemon.isIdle());
}

TEST_F(SleepGuardDaemonTest, AJournalLeftByAnEarlierRunIsGivenBackAtStart) {
    // Written past the daemon, which already exists by now. That isIdle() turns false shows it
    // looks at the folder when asked.
    ASSERT_TRUE(StateFolder(folder, ::geteuid()).create("sleep-guard", "held\n"));
    EXPECT_FALSE(daemon.isIdle());
    std::optional<bool> restored;
    daemon.restore([&restored](bool done) { restored = done; });
    // Comparing the optional with true also fails when the callback was never called.
    EXPECT_EQ(restored, true);
    EXPECT_FALSE(journal());
    EXPECT_EQ(setting.writes, 1);
}

TEST_F(SleepGuardDaemonTest, OversizedForeignAndRepeatedRequestsAreRefused) {
    const QUuid id = QUuid::createUuid();
    QByteArray exact = SleepGuardRequest{1, id, Operation::status}.encode();
    // The padding goes in before the closing brace, so the JSON stays valid. The field's fixed
    // characters are 8 before the x's and 1 after, hence the 9: size + 9 + (4096 - size - 9) =
    // 4096, the largest request accepted.
    exact.insert(exact.size() - 1, ",\"pad\":\"" + QByteArray(4096 - exact.size() - 9, 'x') + "\"");
    ASSERT_EQ(exact.size(), 4096);
    EXPECT_TRUE(SleepGuardReply::decode(handled(daemon, exact, first))->success);
    QByteArray over = SleepGuardRequest{1, QUuid::createUuid(), Operation::status}.encode();
    over.insert(over.size() - 1, ",\"pad\":\"" + QByteArray(4097 - over.size() - 9, 'x') + "\"");
    ASSERT_EQ(over.size(), 4097);
    // One byte too many, a first field of 2 in place of 1, and an object with no fields get the
    // same answer, and it does not carry the request's id.
    for (const QByteArray& refused : {over, SleepGuardRequest{2, id, Operation::hold}.encode(), QByteArray("{}")}) {
        const auto reply = SleepGuardReply::decode(handled(daemon, refused, first));
        EXPECT_FALSE(reply->success);
        EXPECT_EQ(reply->message, "Unsupported request.");
        EXPECT_NE(reply->id, id);
    }
    // These bytes were accepted before, so the id is what gets them refused. Unlike the refusals
    // above, this reply does carry it.
    const auto again = SleepGuardReply::decode(handled(daemon, exact, first));
    EXPECT_EQ(again->id, id);
    EXPECT_EQ(again->message, "This request was already processed.");
    EXPECT_EQ(setting.writes, 0);
    // The guard does not remember ids for ever: after 128 requests with fresh ids the same bytes
    // are accepted as new.
    for (int i = 0; i < 128; ++i)
        send(Operation::status, first);
    EXPECT_TRUE(SleepGuardReply::decode(handled(daemon, exact, first))->success) << "128 later requests push it out";
}

TEST_F(SleepGuardDaemonTest, WorkWaitsItsTurnWhileTheSettingIsSlow) {
    // From here the setting keeps its answers until answerAll().
    setting.holdAnswers = true;
    std::optional<QByteArray> held;
    daemon.handle(SleepGuardRequest{1, QUuid::createUuid(), Operation::hold}.encode(), first,
                  [&held](const QByteArray& bytes) { held = bytes; });
    std::optional<QByteArray> status;
    daemon.handle(SleepGuardRequest{1, QUuid::createUuid(), Operation::status}.encode(), second,
                  [&status](const QByteArray& bytes) { status = bytes; });
    daemon.expireLease();
    daemon.clientLeft(first);
    // Four jobs were handed over: the hold, the status, the tick and the client's departure. They
    // run one at a time in that order, so just the hold has reached the setting.
    EXPECT_EQ(setting.waiting(), 1u) << "only the hold's first read is out; the rest waits its turn";
    EXPECT_FALSE(held.has_value());
    EXPECT_TRUE(daemon.working());
    EXPECT_FALSE(daemon.isIdle());

    // This one call sees the whole queue through, including the reads and writes that the later
    // jobs start as their turn comes.
    setting.answerAll();
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(SleepGuardReply::decode(*held)->held);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(SleepGuardReply::decode(*status)->sleepDisabled) << "answered after the hold, with its lock in force";
    EXPECT_FALSE(setting.ours) << "the connection's end, queued behind its hold, gave the lock back";
    EXPECT_FALSE(journal());
    EXPECT_TRUE(daemon.isIdle());
}

TEST_F(SleepGuardDaemonTest, TicksDoNotPileUpBehindASlowRestore) {
    send(Operation::hold, first);
    setting.acceptWrites = false;
    send(Operation::release, first);
    ASSERT_TRUE(journal()) << "a refused restore stays pending";
    setting.holdAnswers = true;
    // The refused attempts so far are counted already, so the check below takes the difference.
    const int writes = setting.writes;
    // Each tick would retry the restore, but a tick that finds another one waiting adds nothing.
    // Twenty ticks therefore cost two writes instead of twenty.
    for (int i = 0; i < 20; ++i)
        daemon.expireLease();
    setting.answerAll();
    EXPECT_EQ(setting.writes - writes, 2) << "the tick that was out and one waiting behind it";
    setting.acceptWrites = true;
    // Answers are still being held back, so the successful retry also needs answerAll() before its
    // result can be seen.
    daemon.expireLease();
    setting.answerAll();
    EXPECT_FALSE(journal());
    EXPECT_TRUE(daemon.isIdle());
}

TEST_F(SleepGuardDaemonTest, TheRemovalHandBackWaitsForTheHoldBeforeIt) {
    setting.holdAnswers = true;
    daemon.handle(SleepGuardRequest{1, QUuid::createUuid(), Operation::hold}.encode(), first, [](const QByteArray&) {});
    std::optional<bool> restored;
    // The removal queues behind the unfinished hold. Had it run at once, it would have found
    // nothing to restore and the hold would have taken the lock afterwards.
    daemon.prepareForRemoval([&restored](bool done) { restored = done; });
    EXPECT_FALSE(restored.has_value());
    setting.answerAll();
    EXPECT_EQ(restored, true);
    EXPECT_FALSE(setting.ours);
    EXPECT_FALSE(daemon.owner().has_value());
    EXPECT_FALSE(journal());
}
