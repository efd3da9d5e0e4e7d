/*
 * Feeds fake power assertions to SleepBlockerReader and checks the filtering, order, ids, fallback
 * texts and limits of the resulting list, and the errors a read can end with. Most checks call the
 * synchronous snapshot with a cancel check that stays false. The last test also runs the
 * asynchronous read, using two semaphores to hold it inside the listing while the shared flag is
 * set.
 */
#include "TALVORN/power/sleep/SleepBlockerReader.h"

#include "platform/testing/FakePowerAssertions.h"

#include <QSemaphore>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Holder = platform::PowerAssertions::Holder;
using Assertion = platform::PowerAssertions::Assertion;

Assertion held(const QString& type, std::optional<QString> name = QStringLiteral("Working"),
               std::optional<qint64> level = 255) {
    return {level, type, std::move(name)};
}

SleepBlockerResult read(const platform::FakePowerAssertions& assertions) {
    return SleepBlockerReader::snapshot(assertions, [] { return false; });
}

TEST(SleepBlockerReaderTest, locksAreListedByPidAndPositionWithoutReleasedOrUntypedOnes) {
    platform::FakePowerAssertions assertions;
    EXPECT_EQ(read(assertions).value(), QList<SleepBlocker>{}) << "no lock is an empty list, not a failure";

    // Pid 900 comes first so that the expected order proves sorting by pid. The level 0 entry is
    // dropped but still uses up position 0, so the ids of pid 312 start at 312-1.
    assertions.setHolders({
        {900, {held(QStringLiteral("idle"), std::nullopt)}},
        {312,
         {held(QStringLiteral("sleep"), QStringLiteral("old"), 0), held(QStringLiteral("sleep")),
          held(QStringLiteral("sleep:idle (delay)"), QStringLiteral("Backup"), std::nullopt),
          Assertion{255, std::nullopt, QStringLiteral("no type")}, Assertion{}}},
    });
    // The explicit length of 12 keeps the bytes after the NUL in the array; the expected name
    // stops at that NUL.
    assertions.setName(312, QByteArray("backupd\0junk", 12));
    const auto blockers = read(assertions);
    ASSERT_TRUE(blockers.has_value());
    ASSERT_EQ(blockers->size(), 3);
    EXPECT_EQ((*blockers)[0], (SleepBlocker{"312-1", 312, "backupd", "sleep", "Working"}));
    EXPECT_EQ((*blockers)[1], (SleepBlocker{"312-2", 312, "backupd", "sleep:idle (delay)", "Backup"}))
        << "a missing level does not skip";
    EXPECT_EQ((*blockers)[2], (SleepBlocker{"900-0", 900, "Process", "idle", "Unnamed activity"}))
        << "a process that ended is named Process";
}

TEST(SleepBlockerReaderTest, textsAreCutAndAtMost256LocksOfTheLowestPidsAreReturned) {
    platform::FakePowerAssertions assertions;
    assertions.setHolders({{7, {held(QString(150, 'T'), QString(300, 'R'))}}});
    assertions.setName(7, QByteArray("caf\xC3\xA9\xFF", 6));
    const auto cut = read(assertions).value();
    EXPECT_EQ(cut[0].type.size(), 120);
    EXPECT_EQ(cut[0].reason.size(), 240);
    EXPECT_EQ(cut[0].processName, QStringLiteral("caf\u00E9\uFFFD")) << "invalid bytes become U+FFFD";

    QList<Holder> many;
    // Pids run downwards, so the cap must apply after sorting. With three locks each, pids 1 to 85
    // fill 255 places and the 256th is the first lock of pid 86.
    for (qint32 pid = 100; pid > 0; --pid)
        many.append(
            {pid,
             {held(QStringLiteral("sleep")), held(QStringLiteral("idle")), held(QStringLiteral("lid"))}});
    assertions.setHolders(many);
    const auto capped = read(assertions).value();
    ASSERT_EQ(capped.size(), 256);
    EXPECT_EQ(capped.first().id, "1-0");
    EXPECT_EQ(capped.last().id, "86-0");

    assertions.setFailure({QStringLiteral("logind is gone")});
    const auto failed = read(assertions);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind, SleepBlockerReadError::Kind::unavailable);
}

TEST(SleepBlockerReaderTest, aCancelledReadEndsBeforeTheNextProcess) {
    auto assertions = std::make_shared<platform::FakePowerAssertions>();
    assertions->setHolders({{1, {held(QStringLiteral("sleep"))}}, {2, {held(QStringLiteral("sleep"))}}});
    int asked = 0;
    // The check turns true on its third call, so the read must keep asking after it has started.
    const auto result = SleepBlockerReader::snapshot(*assertions, [&] { return ++asked > 2; });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, SleepBlockerReadError::Kind::cancelled);

    QSemaphore entered, release;
    // Set only after the synchronous read above, which would otherwise block this thread on
    // release.
    assertions->onList = [&] {
        entered.release();
        release.acquire();
    };
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    QFuture<SleepBlockerResult> running = SleepBlockerReader(assertions).read(cancelled);
    ASSERT_TRUE(entered.tryAcquire(1, 5000));
    // The flag must be set before release lets the listing return, or the read could finish with a
    // value.
    cancelled->store(true);
    release.release();
    running.waitForFinished();
    ASSERT_FALSE(running.result().has_value());
    EXPECT_EQ(running.result().error().kind, SleepBlockerReadError::Kind::cancelled);
}

} // namespace
} // namespace talvorn
