/*
 * Checks how log files become batches of signals and how the folder watcher reports a log that
 * grew. The reader is given the time following began: a log older than that is not replayed, a
 * newer one is read from its start. Between calls it remembers for each path how far it has read
 * and whose session it is, so the order of writes and reads is what the tests are about. The
 * watcher test runs in real time and collects the paths it is called with under a lock.
 */
#include "TALVORN/automation/agents/AgentLogReader.h"
#include "TALVORN/automation/agents/AgentLogWatcher.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <gtest/gtest.h>
#include <unistd.h>

namespace talvorn {
namespace {

using Kind = AgentSignal::Kind;
using Batch = AgentLogReader::Batch;

// A full user line that opens a turn and names the session and its folder. It ends in a line feed,
// since a line counts once it is finished.
const QByteArray prompt = R"({"parentUuid":null,"isSidechain":false,"userType":"external","cwd":"/home/ada/talvorn","sessionId":"5f3a","type":"user","message":{"role":"user","content":"Fix the build"},"timestamp":"2025-03-10T11:30:00.000Z"})"
                          "\n";
// The stop reason "end_turn" is what makes this assistant line the end of a turn.
const QByteArray done = R"({"isSidechain":false,"cwd":"/home/ada/talvorn","sessionId":"5f3a","type":"assistant","message":{"role":"assistant","stop_reason":"end_turn"}})"
                        "\n";

// Truncating or appending keeps the same file at the path; tests that need a different file there
// write another one and rename it. The file is closed on return, so a read straight afterwards
// sees all the bytes.
void write(const QString& path, const QByteArray& bytes, bool append = false) {
    QFile file(path);
    ASSERT_TRUE(file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

Batch claudeBatch(QList<AgentSignal> signalList, const QString& id = QStringLiteral("5f3a"),
                  const std::optional<QString>& folder = QStringLiteral("talvorn")) {
    return {AgentSource::claudeCode, id, folder, false, std::move(signalList)};
}

TEST(AgentLogReaderTest, ALogOlderThanFollowingIsNamedFromItsHeadAndNotReplayed) {
    const QString folder = talvorn::testing::temporaryFolder();
    const QString log = folder + QStringLiteral("/5f3a.jsonl");
    write(log, prompt + done);
    // Following is set to begin 60 seconds from now, which makes the log just written older than
    // it.
    AgentLogReader reader(QDateTime::currentDateTimeUtc().addSecs(60));
    const QList<std::pair<QString, AgentSource>> paths{{log, AgentSource::claudeCode}};
    EXPECT_TRUE(reader.read(paths).isEmpty());
    // This line carries neither session id nor folder, so both must come from the head of the
    // file, which the first read skipped as history. The empty line after it gives no signal.
    write(log, QByteArray(R"({"type":"user","message":{"content":"And the tests"}})") + "\n\n", true);
    EXPECT_EQ(reader.read(paths), QList{claudeBatch({AgentSignal::of(Kind::turnStarted)})}) << "named from the head";
}

TEST(AgentLogReaderTest, AnOldLogWhoseFirstChangeWakesItIsReadFromItsSizeWhenFollowingBegan) {
    const QString folder = talvorn::testing::temporaryFolder();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/-home-ada-talvorn")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/.hidden")));
    const QString log = folder + QStringLiteral("/-home-ada-talvorn/5f3a.jsonl");
    const QString hidden = folder + QStringLiteral("/.hidden/5f3a.jsonl");
    write(log, prompt + done);
    write(hidden, prompt + done);
    AgentLogReader reader(QDateTime::currentDateTimeUtc().addSecs(60));
    // Has to run before the appends below: the sizes taken here are where reading begins at a
    // log's first change.
    reader.rememberSizes({folder});
    // A resumed session: its first change is the prompt that woke it.
    write(log, prompt, true);
    write(hidden, prompt, true);
    EXPECT_EQ(reader.read({{log, AgentSource::claudeCode}}), QList{claudeBatch({AgentSignal::of(Kind::turnStarted)})});
    // Without a remembered size the log is taken up at its end, past the prompt just added.
    EXPECT_TRUE(reader.read({{hidden, AgentSource::claudeCode}}).isEmpty()) << "a hidden folder is not remembered";

    // A log replaced by a shorter one since is followed from its end, as one never remembered.
    const QString replaced = folder + QStringLiteral("/-home-ada-talvorn/7b1c.jsonl");
    // Three lines now and one after the rename, so the remembered size lies beyond the end of the
    // new file.
    write(replaced, prompt + done + done);
    AgentLogReader later(QDateTime::currentDateTimeUtc().addSecs(60));
    later.rememberSizes({folder});
    const QString other = replaced + QStringLiteral(".tmp");
    write(other, prompt);
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(replaced).constData()), 0);
    EXPECT_TRUE(later.read({{replaced, AgentSource::claudeCode}}).isEmpty());
}

TEST(AgentLogReaderTest, ANewLogIsReadFromItsStartAndHalfLinesWaitForTheirEnd) {
    const QString folder = talvorn::testing::temporaryFolder();
    AgentLogReader reader(QDateTime::currentDateTimeUtc());
    const QString log = folder + QStringLiteral("/5f3a.jsonl");
    // One finished line and the first 30 bytes of the next. The reader has to keep those bytes
    // until the rest is appended.
    write(log, prompt + done.left(30));
    const QList<std::pair<QString, AgentSource>> paths{{log, AgentSource::claudeCode}, {log, AgentSource::claudeCode}};
    EXPECT_EQ(reader.read(paths), QList{claudeBatch({AgentSignal::of(Kind::turnStarted)})}) << "the second read of a path finds nothing";
    write(log, done.mid(30), true);
    EXPECT_EQ(reader.read(paths), QList{claudeBatch({AgentSignal::of(Kind::turnCompleted)})});

    // Another file at the same path starts over: its old session is forgotten.
    const QString other = folder + QStringLiteral("/other.tmp");
    write(other, QByteArray(R"({"type":"assistant","message":{"stop_reason":"end_turn"}})") + "\n");
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(log).constData()), 0);
    // The new file names no session or folder. The id comes from the file name and the folder is
    // empty, which shows that nothing was carried over from the earlier file.
    EXPECT_EQ(reader.read(paths), QList{claudeBatch({AgentSignal::of(Kind::turnCompleted)}, QStringLiteral("5f3a"), std::nullopt)})
        << "no session line: the file's name";
}

TEST(AgentLogReaderTest, AnOverlongLineIsDroppedAndCountsAsOneActivity) {
    const QString folder = talvorn::testing::temporaryFolder();
    AgentLogReader reader(QDateTime::currentDateTimeUtc());
    const QString log = folder + QStringLiteral("/s.jsonl");
    // The finished prompt is still reported, although the 5 MiB after it have no line feed and are
    // too long to keep.
    write(log, prompt + QByteArray(5 * 1024 * 1024, 'x'));
    const QList<std::pair<QString, AgentSource>> paths{{log, AgentSource::claudeCode}};
    EXPECT_EQ(reader.read(paths), QList{claudeBatch({AgentSignal::of(Kind::turnStarted)})});
    write(log, QByteArray(5 * 1024 * 1024, 'y'), true);
    EXPECT_TRUE(reader.read(paths).isEmpty()) << "still no line feed";
    // The first line feed ends the overlong line, by now 10 MiB and two bytes, and it counts as
    // one activity. The empty line gives nothing, and the next line is read as usual.
    write(log, "zz\n\n" + done, true);
    EXPECT_EQ(reader.read(paths), QList{claudeBatch({AgentSignal::of(Kind::activity), AgentSignal::of(Kind::turnCompleted)})});
}

TEST(AgentLogReaderTest, ASubagentStaysOneAndOnlyRegularLogsAreFollowed) {
    const QString folder = talvorn::testing::temporaryFolder();
    AgentLogReader reader(QDateTime::currentDateTimeUtc());
    const QString log = folder + QStringLiteral("/rollout.jsonl");
    // The parent thread id is what marks this session as a sub-agent.
    write(log, QByteArray(R"({"timestamp":"2025-03-10T11:30:00Z","type":"session_meta","payload":{"id":"0199","cwd":"/home/ada/quorvel","parent_thread_id":"0198"}})") + "\n");
    const QList<std::pair<QString, AgentSource>> paths{{log, AgentSource::codex}};
    EXPECT_TRUE(reader.read(paths).isEmpty()) << "only who it is";
    // The second session line has neither parent nor folder. The batch must still say sub-agent
    // and "quorvel", so a later line does not wipe what an earlier one told.
    write(log, QByteArray(R"({"type":"session_meta","payload":{"id":"0199"}})") + "\n" + R"({"type":"event_msg","payload":{"type":"exec_approval_request"}})" + "\n", true);
    EXPECT_EQ(reader.read(paths), (QList<Batch>{{AgentSource::codex, QStringLiteral("0199"), QStringLiteral("quorvel"), true,
                                                 {AgentSignal::of(Kind::needsInput)}}}));

    // A link, a folder with a log's name and a file with another ending: none is taken up, so the
    // count below stays at the one real log.
    ASSERT_TRUE(QFile::link(log, folder + QStringLiteral("/link.jsonl")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/dir.jsonl")));
    write(folder + QStringLiteral("/signal.json"), prompt);
    EXPECT_TRUE(reader.read({{folder + QStringLiteral("/link.jsonl"), AgentSource::codex},
                             {folder + QStringLiteral("/dir.jsonl"), AgentSource::codex},
                             {folder + QStringLiteral("/signal.json"), AgentSource::codex}})
                    .isEmpty());
    EXPECT_EQ(reader.followedFiles(), 1);
    ASSERT_TRUE(QFile::remove(log));
    EXPECT_TRUE(reader.read(paths).isEmpty());
    EXPECT_EQ(reader.followedFiles(), 0) << "a deleted log leaves the table";
}

TEST(AgentLogReaderTest, AFullTableMakesRoomByDroppingTheStalestLog) {
    const QString folder = talvorn::testing::temporaryFolder();
    AgentLogReader reader(QDateTime::currentDateTimeUtc());
    // Each log is read in a call of its own, so their order is fixed and number 0 is the one left
    // alone longest.
    for (int n = 0; n < AgentLogReader::mostFiles; ++n) {
        const QString log = folder + QStringLiteral("/%1.jsonl").arg(n);
        write(log, {});
        reader.read({{log, AgentSource::claudeCode}});
    }
    EXPECT_EQ(reader.followedFiles(), AgentLogReader::mostFiles);
    const QString fresh = folder + QStringLiteral("/new.jsonl");
    write(fresh, prompt);
    EXPECT_EQ(reader.read({{fresh, AgentSource::claudeCode}}), QList{claudeBatch({AgentSignal::of(Kind::turnStarted)})})
        << "the 513th log is read";
    EXPECT_EQ(reader.followedFiles(), AgentLogReader::mostFiles);
    // The first log was the stalest: it starts over, from its start since it is new.
    write(folder + QStringLiteral("/0.jsonl"), done, true);
    // The id is 5f3a because the line names it; the file's name would have given 0.
    EXPECT_EQ(reader.read({{folder + QStringLiteral("/0.jsonl"), AgentSource::claudeCode}}),
              QList{claudeBatch({AgentSignal::of(Kind::turnCompleted)})});
}

TEST(AgentLogReaderTest, TheWatcherReportsAnAppendedLineAboutASecondLater) {
    const QString folder = talvorn::testing::temporaryFolder();
    const QString day = folder + QStringLiteral("/2025/03/10");
    ASSERT_TRUE(QDir().mkpath(day));
    write(day + QStringLiteral("/rollout.jsonl"), {});
    AgentLogWatcher watcher;
    // With no folders there is nothing to watch, and the start is refused.
    EXPECT_FALSE(watcher.start({}, {}));
    std::mutex lock;
    QList<QStringList> calls;
    ASSERT_TRUE(watcher.start({folder}, [&](const QStringList& paths) {
        std::lock_guard guard(lock);
        calls.append(paths);
    }));
    ASSERT_TRUE(watcher.start({folder}, [&](const QStringList& paths) {
        std::lock_guard guard(lock);
        calls.append(paths);
    })) << "a second start replaces the first";
    // Started before the write, so the time measured is never shorter than the real delay.
    QElapsedTimer clock;
    clock.start();
    write(day + QStringLiteral("/rollout.jsonl"), "{}\n", true);
    // Takes the lock itself, so it must not be called while the test already holds it; the mutex
    // is not recursive.
    auto seen = [&] {
        std::lock_guard guard(lock);
        return !calls.isEmpty();
    };
    while (!seen() && clock.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_TRUE(seen());
    EXPECT_GE(clock.elapsed(), 900) << "gathered for about a second";
    {
        std::lock_guard guard(lock);
        EXPECT_TRUE(calls.first().contains(day + QStringLiteral("/rollout.jsonl")));
        // Emptied so that the next call seen comes after the removal.
        calls.clear();
    }
    ASSERT_TRUE(QDir(folder + QStringLiteral("/2025")).removeRecursively());
    // The clock was not restarted, so 20 seconds from the beginning leave about ten for this step.
    while (!seen() && clock.elapsed() < 20000)
        QThread::msleep(20);
    {
        std::lock_guard guard(lock);
        ASSERT_FALSE(calls.isEmpty());
        EXPECT_TRUE(calls.first().contains(folder + QStringLiteral("/2025"))) << "a removed folder is reported";
    }
    // The callback refers to the lock and the list, which are destroyed before the watcher because
    // they were declared after it, so it has to be stopped here. The second stop checks that
    // stopping twice does no harm.
    watcher.stop();
    watcher.stop();
}

} // namespace
} // namespace talvorn
