/*
 * Drives the charge-limit helper from request bytes to threshold files: the daemon takes a request
 * and has the writer change the thresholds in a temporary sysfs tree, while the store keeps a
 * journal in a state folder. The old values must be in the journal before a threshold changes,
 * because rollback, restore and recovery after a crash work from it. Confirmation waits pass when
 * a test advances the manual clock. Building a second helper over the same two folders stands for
 * a restart, since nothing but those files carries over. Threshold pairs read start, then end.
 */
#include "Quorvel/SystemChargeLimitDaemon.h"
#include "Quorvel/SystemChargeLimitPreferencesStore.h"
#include "shared/ChargeThresholdSysfs.h"
#include "shared/SystemChargeLimitReply.h"
#include "shared/SystemChargeLimitRequest.h"
#include "tests/quorvel/support/ManualClock.h"
#include "tests/quorvel/support/ThresholdFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;
using talvorn::SystemChargeLimitReply;
using talvorn::SystemChargeLimitRequest;
using Operation = SystemChargeLimitRequest::Operation;
using quorvel::testing::ThresholdFixture;

namespace {

// One helper run: the store, the writer and the daemon over the fixture, as a start of the helper builds them.
struct LimitHelper {
    // `plainFiles` writes the fixture as the helper writes any file outside sysfs, with no driver rules.
    LimitHelper(const ThresholdFixture& fixture, const QString& state, QString boot,
                std::function<void(const char*)> crash = {}, bool plainFiles = false)
        : sysfs(fixture.root)
        , store({fixture.root, StateFolder(state, ::geteuid()), [] { return true; },
                 plainFiles ? std::function<bool(const QString&, const QByteArray&)>{}
                            : [&fixture](const QString& path, const QByteArray& text) { return fixture.driverWrite(path, text); },
                 crash})
        , writer({store, [] { return true; }, [boot] { return boot; }, crash})
        , daemon({writer, [this] { return sysfs.status(); }, [this] { return competitor; }, std::nullopt, clock, crash,
                  HelperLog([this](HelperLog::Level, const QString&, const QString& line) { logged.append(line); })}) {}

    // Makes a fresh id by default because the daemon refuses an id it has already processed; a
    // test passes its own id to provoke that.
    SystemChargeLimitReply ask(Operation operation, std::optional<qint64> limit = std::nullopt, QUuid id = QUuid::createUuid()) {
        return askRaw(SystemChargeLimitRequest{1, id, operation, limit}.encode());
    }
    // Returns the reply whether it comes at once or after confirmation: up to 30 steps of 0.2 s
    // give the daemon 6 s of manual time. A missing answer fails the test, and one that can't be
    // decoded becomes a default reply.
    SystemChargeLimitReply askRaw(const QByteArray& bytes) {
        std::optional<QByteArray> answer;
        daemon.handle(bytes, [&](const QByteArray& reply) { answer = reply; });
        for (int i = 0; i < 30 && !answer; ++i)
            clock.advance(0.2);
        EXPECT_TRUE(answer.has_value());
        return SystemChargeLimitReply::decode(answer.value_or(QByteArray())).value_or(SystemChargeLimitReply{});
    }
    // Recovery at launch may also wait on the clock, so it gets up to 60 steps of 0.2 s, which is
    // 12 s. Tests of a restart call this before they look at thresholds or journal.
    void recover() {
        bool done = false;
        daemon.recoverAtLaunch([&] { done = true; });
        for (int i = 0; i < 60 && !done; ++i)
            clock.advance(0.2);
        EXPECT_TRUE(done);
    }

    // Members are built in this order, whatever order the constructor lists them in. The writer
    // takes the store, and the daemon takes the writer and the clock and reads other members
    // through this, so it has to stay last.
    quorvel::testing::ManualClock clock;
    talvorn::ChargeThresholdSysfs sysfs;
    SystemChargeLimitPreferencesStore store;
    SystemChargeLimitWriter writer;
    bool competitor = false;
    QStringList logged;
    SystemChargeLimitDaemon daemon;
};

class SystemChargeLimitTest : public ::testing::Test {
protected:
    // The store refuses a state folder that others may write to, so the mode is fixed here rather
    // than left to how the folder was made.
    void SetUp() override { ::chmod(QFile::encodeName(state).constData(), 0755); }
    bool journalFile() const { return QFile::exists(state + "/system-limit"); }

    ThresholdFixture sys;
    QString state = talvorn::testing::temporaryFolder();
};

} // namespace

// Follows one limit through its whole life: set, changed, restored. The start goes 5 points below
// the limit, so 80 gives 75/80 and 60 gives 55/60, while the journal holds the 95/100 from before
// the first change until the restore removes it.
TEST_F(SystemChargeLimitTest, SettingEightyJournalsTheOldValuesAndRestorePutsThemBack) {
    LimitHelper helper(sys, state, "boot-1");
    const SystemChargeLimitReply status = helper.ask(Operation::status);
    EXPECT_TRUE(status.success);
    EXPECT_EQ(status.message, "Custom charge limits are available.");
    EXPECT_FALSE(status.owned);
    ASSERT_TRUE(status.state.has_value());
    EXPECT_FALSE(status.state->enabled);
    EXPECT_EQ(status.state->choices.size(), 81) << "any percentage from 20 to 100";

    const SystemChargeLimitReply set = helper.ask(Operation::set, 80);
    EXPECT_TRUE(set.success) << set.message.toStdString();
    EXPECT_EQ(set.message, "Charge limit saved at 80 %.");
    EXPECT_TRUE(set.owned);
    EXPECT_EQ(set.state->limit, 80);
    EXPECT_TRUE(set.state->enabled);
    EXPECT_EQ(sys.thresholds(), std::pair(75, 80)) << "the start moved below the new end first";
    // The load result nests two optionals: the outer is empty if the file is refused, the inner if
    // there is no journal. Both have to be checked before the journal is used.
    const auto journal = helper.store.load();
    ASSERT_TRUE(journal && *journal);
    EXPECT_EQ((*journal)->original.values.value("BAT0/charge_control_end_threshold"), "100");
    EXPECT_EQ((*journal)->original.values.value("BAT0/charge_control_start_threshold"), "95");
    EXPECT_FALSE((*journal)->original.values.contains("hid-mouse/charge_control_end_threshold"));
    EXPECT_EQ((*journal)->bootId, "boot-1");
    struct stat status2 {};
    ASSERT_EQ(::stat(QFile::encodeName(state + "/system-limit").constData(), &status2), 0);
    // The store turns down a journal with mode 0644, so a file saved with wider permissions would
    // lock the helper out of its own record.
    EXPECT_EQ(status2.st_mode & 0777, 0600u);

    EXPECT_TRUE(helper.ask(Operation::set, 60).success);
    EXPECT_EQ(sys.thresholds(), std::pair(55, 60));
    EXPECT_EQ((*helper.store.load())->original.values.value("BAT0/charge_control_end_threshold"), "100")
        << "the first change's values are kept through later ones";

    const SystemChargeLimitReply restored = helper.ask(Operation::restore);
    EXPECT_TRUE(restored.success);
    EXPECT_EQ(restored.message, "Previous charging settings restored.");
    EXPECT_FALSE(restored.owned);
    EXPECT_EQ(sys.thresholds(), std::pair(95, 100));
    EXPECT_FALSE(journalFile());
}

// A set fails either because the driver refuses the end threshold or because the value read back
// differs from the one requested. Both have to leave the thresholds as they were before the
// request, and no journal behind.
TEST_F(SystemChargeLimitTest, ARefusedOrAlteredWriteRollsBack) {
    struct Case {
        const char* name;
        QList<int> steps;
        bool refuseEnd;
        int limit;
    };
    // In the second case the driver knows just 80 and 100, so a written 60 ends up as 80 and the
    // read-back doesn't match. The original 100 is among the steps, which lets the rollback
    // restore it exactly.
    for (const Case& c : {Case{"refused end", {}, true, 80}, Case{"driver rounds 60 up to 80", {80, 100}, false, 60}}) {
        sys.set(95, 100);
        sys.steps = c.steps;
        sys.refuseEnd = c.refuseEnd;
        LimitHelper helper(sys, state, "boot-1");
        const SystemChargeLimitReply reply = helper.ask(Operation::set, c.limit);
        EXPECT_FALSE(reply.success) << c.name;
        EXPECT_EQ(reply.message, "The charging setting could not be saved and read back.") << c.name;
        EXPECT_FALSE(reply.owned) << c.name;
        EXPECT_EQ(sys.thresholds(), std::pair(95, 100)) << c.name;
        EXPECT_FALSE(journalFile()) << c.name;
    }
}

// The files take the change but the system's own report does not follow, so the daemon has to
// poll, give up and roll back. A second daemon shares the helper's writer and clock and differs in
// its status source.
TEST_F(SystemChargeLimitTest, ALimitTheSystemDoesNotConfirmIsRolledBackAfterTwelveReads) {
    LimitHelper helper(sys, state, "boot-1");
    int reads = 0;
    // Reports 85 whatever is written, so 80 can't be confirmed, and counts how often it is asked.
    SystemChargeLimitDaemon stubborn({helper.writer, [&]() -> std::optional<talvorn::NativeChargeLimitState> {
                                          ++reads;
                                          return talvorn::NativeChargeLimitState{true, true, 85, {80, 85, 100}};
                                      },
                                      [] { return false; }, std::nullopt, helper.clock});
    std::optional<QByteArray> answer;
    stubborn.handle(SystemChargeLimitRequest{1, QUuid::createUuid(), Operation::set, 80}.encode(),
                    [&](const QByteArray& bytes) { answer = bytes; });
    // The set is written but not confirmed, so its answer is still open, and another request, even
    // a status, is turned away until the polling ends.
    EXPECT_TRUE(stubborn.busy());
    const auto second = SystemChargeLimitRequest{1, QUuid::createUuid(), Operation::status, std::nullopt};
    stubborn.handle(second.encode(), [&](const QByteArray& bytes) {
        EXPECT_EQ(SystemChargeLimitReply::decode(bytes)->message, "A charging change is still being confirmed. Try again.");
    });
    for (int i = 0; i < 30 && !answer; ++i)
        helper.clock.advance(0.2);
    ASSERT_TRUE(answer.has_value());
    const auto reply = SystemChargeLimitReply::decode(*answer);
    EXPECT_EQ(reply->message, "The system didn't take the change: the system did not confirm the requested percentage");
    // The state recorded before the change said 85, so the restore is confirmed by the first read.
    EXPECT_EQ(reads, 1 + 12 + 1 + 1);
    EXPECT_FALSE(stubborn.busy());
    EXPECT_EQ(sys.thresholds(), std::pair(95, 100));
    EXPECT_FALSE(journalFile());
}

// Recovery compares the boot id and the thresholds with the journal. Original values under a new
// boot id mean a reset, so the limit is written again; values that match the limit need no write;
// values that match neither, such as 50/70, make the helper give the thresholds up.
TEST_F(SystemChargeLimitTest, ARebootThatResetTheThresholdsBringsTheLimitBack) {
    {
        LimitHelper before(sys, state, "boot-1");
        ASSERT_TRUE(before.ask(Operation::set, 80).success);
    }
    sys.set(95, 100); // the firmware's values after the reboot
    LimitHelper after(sys, state, "boot-2");
    after.recover();
    EXPECT_EQ(sys.thresholds(), std::pair(75, 80));
    EXPECT_EQ((*after.store.load())->bootId, "boot-2");
    EXPECT_TRUE(after.ask(Operation::status).owned);

    // A driver that keeps its values across the reboot: nothing is written, the boot is noted.
    LimitHelper kept(sys, state, "boot-3");
    kept.recover();
    EXPECT_EQ(sys.thresholds(), std::pair(75, 80));
    EXPECT_EQ((*kept.store.load())->bootId, "boot-3");

    // Values somebody else set are theirs: the helper lets go of its journal and leaves them.
    sys.set(50, 70);
    LimitHelper foreign(sys, state, "boot-4");
    foreign.recover();
    EXPECT_EQ(sys.thresholds(), std::pair(50, 70));
    EXPECT_FALSE(journalFile());
}

// For each named point a forked child runs the helper and kills itself there, then the parent
// starts a new helper over the files left behind. Either outcome is accepted: a journal whose
// applied values are in force, or no journal and the original 95/100.
TEST_F(SystemChargeLimitTest, AKillAtEveryCrashPointLeavesThresholdsAndJournalThatAgreeAfterRestart) {
    // What the killed helper was doing: setting 60, restoring an earlier 80, or putting 80 back after a
    // charge to 100 %.
    enum class Step { set, restore, writeBack };
    struct Case {
        const char* point;
        Step step;
    };
    talvorn::BatterySnapshot full;
    full.percentage = 100;
    full.isExternalPower = true;
    for (const Case& c : {Case{"journal-saved", Step::set}, Case{"between-thresholds", Step::set},
                          Case{"preferences-written", Step::set}, Case{"restoring-marked", Step::restore},
                          Case{"between-thresholds", Step::restore}, Case{"original-written", Step::restore},
                          Case{"written-back", Step::writeBack}}) {
        sys.set(95, 100);
        QFile::remove(state + "/system-limit");
        if (c.step != Step::set) {
            LimitHelper earlier(sys, state, "boot-1");
            ASSERT_TRUE(earlier.ask(Operation::set, 80).success);
            if (c.step == Step::writeBack) {
                ASSERT_TRUE(earlier.ask(Operation::topUp).success);
            }
        }
        // The child's memory is a copy, but the threshold and journal files are shared, so the
        // parent sees exactly what the child had written when it died.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The callback goes to the store, the writer and the daemon, so the child stops
            // whichever of them passes the point. SIGKILL can't be caught and runs no destructors,
            // so nothing is tidied up on the way out.
            LimitHelper doomed(sys, state, "boot-1", [&](const char* point) {
                if (qstrcmp(point, c.point) == 0)
                    ::raise(SIGKILL);
            });
            if (c.step == Step::writeBack)
                doomed.daemon.tick([&] { return full; });
            else
                doomed.ask(c.step == Step::restore ? Operation::restore : Operation::set,
                           c.step == Step::restore ? std::nullopt : std::optional<qint64>(60));
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child ends with _exit(0) if the point isn't reached, which skips the test program's
        // exit handlers. Asking for death by SIGKILL therefore catches a point that was renamed or
        // is no longer passed.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.point << " was never reached";

        // Uses the same boot id, so recovery has to handle an interrupted change, not a reboot.
        LimitHelper restarted(sys, state, "boot-1");
        restarted.recover();
        const auto journal = restarted.store.load();
        ASSERT_TRUE(journal.has_value()) << c.point;
        const auto now = restarted.store.readPreferences();
        if (*journal) {
            EXPECT_FALSE((*journal)->restoring) << c.point;
            EXPECT_EQ(*now, (*journal)->applied) << c.point << ": the journal names what is in force";
        } else {
            EXPECT_EQ(sys.thresholds(), std::pair(95, 100)) << c.point << ": without a journal the values are the user's";
        }
    }
}

// A charge to full raises the end threshold to 100 and leaves the start alone. The tick ends it
// when the battery is nearly full or external power goes: 90 % while plugged in carries on, 99 %
// puts 75/80 back, and 70 % unplugged puts 55/60 back.
TEST_F(SystemChargeLimitTest, TopUpLiftsTheLimitOnceAndTheTickPutsItBack) {
    LimitHelper helper(sys, state, "boot-1");
    ASSERT_TRUE(helper.ask(Operation::set, 80).success);
    const SystemChargeLimitReply topUp = helper.ask(Operation::topUp);
    EXPECT_TRUE(topUp.success);
    EXPECT_EQ(topUp.message, "Charging to 100 % this once. Your saved limit returns afterwards.");
    EXPECT_TRUE(topUp.toppingUp);
    EXPECT_EQ(sys.thresholds(), std::pair(75, 100));

    talvorn::BatterySnapshot charging;
    charging.percentage = 90;
    charging.isExternalPower = true;
    helper.daemon.tick([&] { return charging; });
    EXPECT_EQ(sys.thresholds(), std::pair(75, 100));
    EXPECT_TRUE(helper.ask(Operation::status).toppingUp);
    charging.percentage = 99;
    helper.daemon.tick([&] { return charging; });
    EXPECT_EQ(sys.thresholds(), std::pair(75, 80));
    const SystemChargeLimitReply status = helper.ask(Operation::status);
    EXPECT_FALSE(status.toppingUp);
    EXPECT_TRUE(status.owned);

    // On thresholds the helper never changed, the charge to full leaves no journal once it is over.
    ASSERT_TRUE(helper.ask(Operation::restore).success);
    // Values set from outside after a restore, when no journal exists. The charge to full has to
    // record 55/60 itself; once they are back, nothing of the helper's is in force and the journal
    // goes.
    sys.set(55, 60);
    ASSERT_TRUE(helper.ask(Operation::topUp).success);
    EXPECT_EQ(sys.thresholds(), std::pair(55, 100));
    talvorn::BatterySnapshot unplugged;
    unplugged.percentage = 70;
    unplugged.isExternalPower = false;
    helper.daemon.tick([&] { return unplugged; });
    EXPECT_EQ(sys.thresholds(), std::pair(55, 60));
    EXPECT_FALSE(journalFile());
}

// Runs a set, a charge to full with its write-back (unless the set was refused), a second set and
// a restore. Whatever failed before, the later set of 70 must give 65/70 and the restore 95/100.
TEST_F(SystemChargeLimitTest, NoShortenedRefusedOrFailedWriteLeavesTheLimitStuck) {
    enum class Refused { nothing, set, writeBack };
    struct Case {
        const char* name;
        bool plainFiles;
        Refused refused;
    };
    talvorn::BatterySnapshot nearlyFull;
    nearlyFull.percentage = 99;
    nearlyFull.isExternalPower = true;
    // Shorter values are a case of their own because 80 written over 100 without cutting the file
    // could read as 800.
    for (const Case& c : {Case{"longer values replaced by shorter ones", true, Refused::nothing},
                          Case{"a refused set", false, Refused::set},
                          Case{"a failed write-back after charging to full", false, Refused::writeBack}}) {
        sys.set(95, 100);
        sys.refuseEnd = false;
        // The passes share one state folder, so a journal left by the last one would pass for this
        // one's record of the original values.
        QFile::remove(state + "/system-limit");
        // The mode is fixed at 0644 before the helper starts, because a plain-file write may
        // replace the file and the last check wants the replacement to keep that mode.
        const QByteArray endFile = QFile::encodeName(sys.root + "/sys/class/power_supply/BAT0/charge_control_end_threshold");
        ::chmod(endFile.constData(), 0644);
        LimitHelper helper(sys, state, "boot-1", {}, c.plainFiles);
        const auto journalMatchesFiles = [&] {
            const auto journal = helper.store.load();
            ASSERT_TRUE(journal && *journal) << c.name;
            EXPECT_TRUE((*journal)->isInForce(*helper.store.readPreferences())) << c.name;
        };

        sys.refuseEnd = c.refused == Refused::set;
        const SystemChargeLimitReply set = helper.ask(Operation::set, 80);
        EXPECT_EQ(set.success, c.refused != Refused::set) << c.name << ": " << set.message.toStdString();
        if (c.refused == Refused::set) {
            EXPECT_EQ(sys.thresholds(), std::pair(95, 100)) << c.name;
            EXPECT_FALSE(journalFile()) << c.name;
            sys.refuseEnd = false;
        } else {
            EXPECT_EQ(sys.thresholds(), std::pair(75, 80)) << c.name;
            ASSERT_TRUE(helper.ask(Operation::topUp).success) << c.name;
            EXPECT_EQ(sys.thresholds(), std::pair(75, 100)) << c.name;
            sys.refuseEnd = c.refused == Refused::writeBack;
            // The first tick does the write-back or fails at it. The second finds nothing left to
            // do, or fails again, which must not add a second log line.
            helper.daemon.tick([&] { return nearlyFull; });
            helper.daemon.tick([&] { return nearlyFull; });
            if (c.refused == Refused::writeBack) {
                EXPECT_EQ(sys.thresholds(), std::pair(75, 100)) << c.name;
                EXPECT_TRUE(helper.ask(Operation::status).toppingUp) << c.name << ": the mark stays with the raised values";
                journalMatchesFiles();
                ASSERT_EQ(helper.logged.size(), 1) << c.name << ": one line for a failure that repeats";
                EXPECT_TRUE(helper.logged[0].startsWith("The charge limit could not be put back after charging to 100 %"))
                    << helper.logged[0].toStdString();
                sys.refuseEnd = false;
                helper.daemon.tick([&] { return nearlyFull; });
                EXPECT_EQ(helper.logged.value(1), "The charge limit was put back after charging to 100 %.") << c.name;
            }
            EXPECT_EQ(sys.thresholds(), std::pair(75, 80)) << c.name << ": the limit is back once the write takes";
            EXPECT_FALSE(helper.ask(Operation::status).toppingUp) << c.name;
            journalMatchesFiles();
        }

        const SystemChargeLimitReply later = helper.ask(Operation::set, 70);
        EXPECT_TRUE(later.success) << c.name << ": " << later.message.toStdString();
        EXPECT_EQ(sys.thresholds(), std::pair(65, 70)) << c.name;
        journalMatchesFiles();
        const SystemChargeLimitReply restored = helper.ask(Operation::restore);
        EXPECT_TRUE(restored.success) << c.name << ": " << restored.message.toStdString();
        EXPECT_EQ(sys.thresholds(), std::pair(95, 100)) << c.name;
        EXPECT_FALSE(journalFile()) << c.name;
        if (c.plainFiles) {
            struct stat status {};
            ASSERT_EQ(::stat(endFile.constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0644u) << "a replaced threshold stays readable to everyone";
        }
    }
}

// While the battery's thresholds can't be written after a charge to full, what the user does next is
// kept and said: a new limit waits for the write instead of being rolled back, also over a restart of
// the helper, and every reply says the limit is not back yet.
TEST_F(SystemChargeLimitTest, WhatTheUserDoesWhileTheWriteBackFailsIsKeptAndSaid) {
    enum class Then { setAgain, setThenRestartHelper, restore };
    talvorn::BatterySnapshot nearlyFull;
    nearlyFull.percentage = 99;
    nearlyFull.isExternalPower = true;
    for (const Then then : {Then::setAgain, Then::setThenRestartHelper, Then::restore}) {
        SCOPED_TRACE(int(then));
        sys.set(95, 100);
        sys.refuseEnd = false;
        QFile::remove(state + "/system-limit");
        // Held by pointer so the helper can be replaced halfway through the pass, which loses its
        // memory and keeps its files.
        auto helper = std::make_unique<LimitHelper>(sys, state, "boot-1");
        ASSERT_TRUE(helper->ask(Operation::set, 80).success);
        ASSERT_TRUE(helper->ask(Operation::topUp).success);
        sys.refuseEnd = true;
        helper->daemon.tick([&] { return nearlyFull; });
        const SystemChargeLimitReply failing = helper->ask(Operation::status);
        EXPECT_TRUE(failing.writeBackPending) << "the card must learn the limit is not back";
        EXPECT_EQ(sys.thresholds(), std::pair(75, 100));

        if (then == Then::restore) {
            // The original end threshold is the raised one: nothing that fails needs writing.
            const SystemChargeLimitReply restored = helper->ask(Operation::restore);
            EXPECT_TRUE(restored.success) << restored.message.toStdString();
            EXPECT_FALSE(restored.writeBackPending);
            EXPECT_EQ(sys.thresholds(), std::pair(95, 100));
            EXPECT_FALSE(journalFile());
            helper->daemon.tick([&] { return nearlyFull; });
            EXPECT_EQ(sys.thresholds(), std::pair(95, 100)) << "no write-back after the restore";
            continue;
        }

        // The reply reports failure because 65/70 isn't in the files, yet the limit is kept in the
        // journal as due work. It takes the place of the charge to full, so toppingUp is false.
        const SystemChargeLimitReply set = helper->ask(Operation::set, 70);
        EXPECT_FALSE(set.success);
        EXPECT_EQ(set.message, "Your new limit of 70 % is kept, but the battery's thresholds could not be written "
                               "yet. TALVORN's helper tries again every 2 seconds.");
        EXPECT_TRUE(set.writeBackPending);
        EXPECT_FALSE(set.toppingUp);
        EXPECT_EQ(sys.thresholds(), std::pair(75, 100)) << "nothing was rolled back";
        if (then == Then::setAgain) {
            // The newest limit replaces the one still waiting, so 60 and not 70 is written later.
            const SystemChargeLimitReply second = helper->ask(Operation::set, 60);
            EXPECT_FALSE(second.success) << "still failing, never refused for a restore: " << second.message.toStdString();
            EXPECT_TRUE(second.message.startsWith("Your new limit of 60 %")) << second.message.toStdString();
        }
        helper->daemon.tick([&] { return nearlyFull; });
        EXPECT_EQ(sys.thresholds(), std::pair(75, 100));
        if (then == Then::setThenRestartHelper) {
            // With the same boot id this is a plain restart. The files hold 75/100, which matches
            // neither the waiting 65/70 nor the original 95/100, and recovery must not take that
            // for somebody else's values and drop the journal.
            helper = std::make_unique<LimitHelper>(sys, state, "boot-1");
            helper->recover();
            EXPECT_TRUE(helper->ask(Operation::status).writeBackPending) << "the due limit outlives the helper";
        }
        sys.refuseEnd = false;
        helper->daemon.tick([&] { return nearlyFull; });
        const int wanted = then == Then::setAgain ? 60 : 70;
        EXPECT_EQ(sys.thresholds(), std::pair(wanted - 5, wanted)) << "the user's limit, not the original one";
        const SystemChargeLimitReply status = helper->ask(Operation::status);
        EXPECT_FALSE(status.writeBackPending);
        EXPECT_FALSE(status.toppingUp);
        const auto journal = helper->store.load();
        ASSERT_TRUE(journal && *journal);
        EXPECT_TRUE((*journal)->isInForce(*helper->store.readPreferences()));
        EXPECT_FALSE((*journal)->writeBackDue);
        const SystemChargeLimitReply restored = helper->ask(Operation::restore);
        EXPECT_TRUE(restored.success) << restored.message.toStdString();
        EXPECT_EQ(sys.thresholds(), std::pair(95, 100)) << "restore still gives the original thresholds back";
    }
}

// What a reply says of the work still due is what the tick will do: a write-back is told as pending and
// taken by the next tick once the thresholds can be written; a rollback that could not put the previous
// settings back is told as a restore pending and waits for the user's restore, which the tick never starts.
TEST_F(SystemChargeLimitTest, EachJournalStateIsToldAsTheWorkTheHelperWillDo) {
    // The two marks a journal can carry, alone and together. Restoring outranks a due write-back,
    // so with both the reply tells of the restore and the tick leaves the thresholds alone.
    enum class Journal { none, writeBackDue, restoring, both };
    struct Case {
        Journal journal;
        bool writeBackPending;
        bool restorePending;
        std::pair<int, int> afterTick;
    };
    // After the tick, 65/70 has two different sources: for writeBackDue the tick has just written
    // it, while in the restoring cases it is left over from the first set.
    const Case cases[] = {
        {Journal::none, false, false, {95, 100}},
        {Journal::writeBackDue, true, false, {65, 70}},
        {Journal::restoring, false, true, {65, 70}},
        {Journal::both, false, true, {65, 70}},
    };
    talvorn::BatterySnapshot nearlyFull;
    nearlyFull.percentage = 99;
    nearlyFull.isExternalPower = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.journal));
        sys.set(95, 100);
        sys.refuseEnd = false;
        QFile::remove(state + "/system-limit");
        LimitHelper helper(sys, state, "boot-1");
        if (c.journal == Journal::writeBackDue) {
            // A limit set while the end of a charge to full could not be written.
            ASSERT_TRUE(helper.ask(Operation::set, 80).success);
            ASSERT_TRUE(helper.ask(Operation::topUp).success);
            sys.refuseEnd = true;
            helper.daemon.tick([&] { return nearlyFull; });
            ASSERT_FALSE(helper.ask(Operation::set, 70).success);
            ASSERT_TRUE((*helper.store.load())->writeBackDue);
        } else if (c.journal != Journal::none) {
            // A refused set whose rollback to the settings before the first limit fails too.
            ASSERT_TRUE(helper.ask(Operation::set, 70).success);
            // With the end refused, neither 65 nor the original 100 can be written, so the set and
            // its rollback both fail and the journal stays marked as restoring.
            sys.refuseEnd = true;
            const SystemChargeLimitReply refused = helper.ask(Operation::set, 65);
            EXPECT_FALSE(refused.success);
            EXPECT_TRUE(refused.restorePending) << "the set's own reply tells it";
            EXPECT_FALSE(refused.writeBackPending) << "nothing will retry it by itself";
            auto journal = **helper.store.load();
            ASSERT_TRUE(journal.restoring);
            journal.writeBackDue = c.journal == Journal::both;
            ASSERT_TRUE(helper.store.save(journal));
        }
        sys.refuseEnd = false; // the thresholds can be written again
        // A status request reports the due work without doing it, so the write-back is still
        // pending here although it could now succeed.
        const SystemChargeLimitReply status = helper.ask(Operation::status);
        EXPECT_EQ(status.writeBackPending, c.writeBackPending);
        EXPECT_EQ(status.restorePending, c.restorePending);
        EXPECT_EQ(SystemChargeLimitReply::decode(status.encode())->restorePending, c.restorePending) << "travels";
        helper.daemon.tick([&] { return nearlyFull; });
        EXPECT_EQ(sys.thresholds(), c.afterTick);
        EXPECT_FALSE(helper.ask(Operation::status).writeBackPending) << "nothing pending is left to the tick";
        if (c.restorePending) {
            const SystemChargeLimitReply restored = helper.ask(Operation::restore);
            EXPECT_TRUE(restored.success) << restored.message.toStdString();
            EXPECT_FALSE(restored.restorePending);
            EXPECT_EQ(sys.thresholds(), std::pair(95, 100));
        }
    }
}

// Goes through what the daemon turns down, on one helper whose state carries on from step to step:
// limits out of range, another request version, a repeated id, an oversized request, a competing
// utility and a change after removal.
TEST_F(SystemChargeLimitTest, TheDaemonsRefusals) {
    LimitHelper helper(sys, state, "boot-1");
    struct Case {
        const char* name;
        std::optional<qint64> limit;
        bool success;
        QString message;
    };
    const QString invalid = "Choose a charge limit from 20 to 100 percent.";
    for (const Case& c : {Case{"absent", std::nullopt, false, invalid}, Case{"19", 19, false, invalid},
                          Case{"101", 101, false, invalid}, Case{"20", 20, true, "Charge limit saved at 20 %."},
                          Case{"100", 100, true, "No limit \u2014 your computer can charge to 100 %."}}) {
        const SystemChargeLimitReply reply = helper.ask(Operation::set, c.limit);
        EXPECT_EQ(reply.success, c.success) << c.name;
        EXPECT_EQ(reply.message, c.message) << c.name;
    }

    const QUuid id = QUuid::createUuid();
    const auto early = helper.askRaw(SystemChargeLimitRequest{2, id, Operation::status, std::nullopt}.encode());
    EXPECT_EQ(early.message, "Unsupported charge-limit request.");
    // The reply to an unsupported version doesn't carry the request's id, and that id stays free
    // for a supported request.
    EXPECT_NE(early.id, id);
    EXPECT_TRUE(helper.ask(Operation::status, std::nullopt, id).success) << "a refused version is not remembered";
    EXPECT_EQ(helper.ask(Operation::status, std::nullopt, id).message, "This charge-limit request was already processed.");
    QByteArray over = SystemChargeLimitRequest{1, QUuid::createUuid(), Operation::status, std::nullopt}.encode();
    // Inserted before the closing brace, which keeps the JSON well formed. The text around the
    // padding takes 9 bytes, 8 before it and the closing quote after it, so the request comes to
    // exactly 4097 bytes.
    over.insert(over.size() - 1, ",\"pad\":\"" + QByteArray(4097 - over.size() - 9, 'x') + "\"");
    EXPECT_EQ(helper.askRaw(over).message, "Unsupported charge-limit request.");

    helper.competitor = true;
    EXPECT_EQ(helper.ask(Operation::set, 80).message,
              "The system didn't take the change: quit other charging utilities first");
    helper.competitor = false;

    bool removed = false;
    // The clock is not advanced here, so the callback has to run before the call returns. From
    // then on the daemon turns down changes, because a new limit would outlive the service that
    // can undo it.
    helper.daemon.prepareForRemoval([&](bool back) { removed = back; });
    EXPECT_TRUE(removed);
    EXPECT_EQ(sys.thresholds(), std::pair(95, 100));
    EXPECT_EQ(helper.ask(Operation::topUp).message, "The system didn't take the change: the service is being removed");
    EXPECT_TRUE(helper.ask(Operation::status).success) << "status and restore still work";

    ThresholdFixture none;
    QDir(none.root + "/sys/class/power_supply/BAT0").removeRecursively();
    LimitHelper bare(none, state, "boot-1");
    const SystemChargeLimitReply unavailable = bare.ask(Operation::status);
    EXPECT_EQ(unavailable.message, "This computer doesn't offer a battery charge limit.");
    EXPECT_FALSE(unavailable.state->supported);
}

// A removal that can't restore the thresholds must report failure and lift its own block on
// changes; otherwise the helper would run on and refuse them.
TEST_F(SystemChargeLimitTest, AFailedRemovalLetsNewLimitsInAgain) {
    LimitHelper helper(sys, state, "boot-1");
    ASSERT_TRUE(helper.ask(Operation::set, 80).success);
    ::chmod(QFile::encodeName(state + "/system-limit").constData(), 0644); // a journal the store no longer trusts
    // Starts as true so that a callback that isn't called fails the test as well.
    bool removed = true;
    helper.daemon.prepareForRemoval([&](bool back) { removed = back; });
    EXPECT_FALSE(removed);
    EXPECT_FALSE(helper.daemon.removing());
    ::chmod(QFile::encodeName(state + "/system-limit").constData(), 0600);
    EXPECT_TRUE(helper.ask(Operation::set, 70).success) << "the helper is not left refusing every limit";
}

// The journal decides what a restore writes, so the file has to pass checks on its mode, size,
// links, folder and contents. A file refused for its mode, size or contents also blocks a save,
// which keeps it as it was.
TEST_F(SystemChargeLimitTest, TheStoreTrustsOnlyItsOwnJournalFile) {
    LimitHelper helper(sys, state, "boot-1");
    ASSERT_TRUE(helper.ask(Operation::set, 80).success);
    const QString file = state + "/system-limit";
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray good = in.readAll();
    in.close();
    const auto write = [&](const QByteArray& bytes, mode_t mode) {
        QFile::remove(file);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        ::chmod(QFile::encodeName(file).constData(), mode);
    };
    QByteArray exact = good;
    // The framing again takes 9 bytes, so good.size() + 9 + the padding comes to 16384, the
    // largest size accepted. One space more makes 16385, which is refused although trailing space
    // is legal JSON.
    exact.insert(exact.size() - 1, ",\"pad\":\"" + QByteArray(16384 - good.size() - 9, ' ') + "\"");
    QByteArray unmanaged = good;
    // Keys in original name the files a restore writes, and ../x/ would lead out of the power
    // supply folder. The replacement matches the exact encoded text, so it has to follow a change
    // in key order or spacing.
    unmanaged.replace("\"original\":{\"values\":{", "\"original\":{\"values\":{\"../x/charge_control_end_threshold\":\"MTAw\",");
    QByteArray previousOdd = good;
    previousOdd.replace("\"previousApplied\":{\"values\":{", "\"previousApplied\":{\"values\":{\"odd key\":\"MTAw\",");
    struct Case {
        const char* name;
        QByteArray bytes;
        mode_t mode;
        bool accepted;
    };
    for (const Case& c : {Case{"0600", good, 0600, true}, Case{"0644", good, 0644, false}, Case{"empty", {}, 0600, false},
                          Case{"16384 bytes", exact, 0600, true}, Case{"16385 bytes", exact + " ", 0600, false},
                          Case{"version 2", QByteArray(good).replace("\"version\":1", "\"version\":2"), 0600, false},
                          Case{"unmanaged key in original", unmanaged, 0600, false},
                          Case{"odd key in previousApplied", previousOdd, 0600, true},
                          Case{"malformed", "{\"version\":1", 0600, false}}) {
        write(c.bytes, c.mode);
        EXPECT_EQ(helper.store.load().has_value(), c.accepted) << c.name;
        if (!c.accepted) {
            // The journal passed in is a good one, so a refusal here comes from the file already
            // on disk.
            EXPECT_FALSE(helper.store.save(*SystemChargeLimitJournal::decode(good)).has_value()) << c.name;
            QFile after(file);
            ASSERT_TRUE(after.open(QIODevice::ReadOnly));
            EXPECT_EQ(after.readAll(), c.bytes) << c.name << ": never overwritten";
        }
    }
    write(good, 0600);
    const QString linked = state + "/other";
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(linked).constData()), 0);
    EXPECT_FALSE(helper.store.load().has_value()) << "a second hard link";
    QFile::remove(file);
    // The target is relative and leads to the file named other, which still holds the good bytes
    // with mode 0600, so it is the link itself that gets refused.
    ASSERT_EQ(::symlink("other", QFile::encodeName(file).constData()), 0);
    EXPECT_FALSE(helper.store.load().has_value()) << "a symbolic link";
    QFile::remove(file);
    QFile::remove(linked);
    write(good, 0600);
    ::chmod(QFile::encodeName(state).constData(), 0775);
    EXPECT_FALSE(helper.store.load().has_value()) << "a folder others may write to";
    EXPECT_FALSE(helper.store.remove().has_value());
    ::chmod(QFile::encodeName(state).constData(), 0755);
    EXPECT_TRUE(helper.store.remove().has_value());
    EXPECT_FALSE(journalFile());
    EXPECT_TRUE(helper.store.remove().has_value()) << "no journal: nothing to do";
}
