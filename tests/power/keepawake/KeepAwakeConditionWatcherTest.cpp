/*
 * Runs the condition watcher on fake processes, exit notices and a hand-moved clock, but on real
 * files in temporary folders; the file probe and the process reader are also tested alone. A watch
 * has two steps: start answers whether the target can be followed, then waitForEnd answers with
 * the closing text or a failure. Answers come through the event loop, so the tests pump or wait
 * before they look. For files, time passes only when a test advances the clock, one two-second
 * tick after another.
 */
#include "TALVORN/power/keepawake/KeepAwakeConditionWatcher.h"

#include "TALVORN/power/keepawake/AwakeFileProbe.h"
#include "TALVORN/power/keepawake/AwakeProcessReader.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Started = std::optional<std::expected<void, KeepAwakeWatchFailure>>;
using Ended = std::optional<std::expected<std::optional<QString>, KeepAwakeWatchFailure>>;

class KeepAwakeConditionWatcherTest : public ::testing::Test {
protected:
    testing::PowerFakes fakes;

    // Registers the process in both fakes: the table holds the identity that start compares, and
    // the exit source later reports that the process has gone.
    void addProcess(qint64 pid, quint64 ticks, quint32 uid, QString name) {
        fakes.processes->set({pid, ticks, uid, std::move(name), false});
        fakes.processExits->addProcess(pid);
    }

    Started start(KeepAwakeConditionWatcher& watcher, const KeepAwakeCondition& condition) {
        // Shared with the answer, which may come after this wait gave up, in a later wait of the same
        // test: it must not write into a frame that has gone.
        auto started = std::make_shared<Started>();
        watcher.start(condition, [started](std::expected<void, KeepAwakeWatchFailure> result) { *started = result; });
        EXPECT_FALSE(started->has_value()) << "answers never come from within the call";
        EXPECT_TRUE(testing::waitUntil([started] { return started->has_value(); }));
        // Empty if the wait gave up, which is why callers test the outer optional before they look
        // at the result inside it.
        return *started;
    }
};

TEST_F(KeepAwakeConditionWatcherTest, aProcessSessionEndsWhenThatProcessExits) {
    addProcess(77, 500, 1000, QStringLiteral("make"));
    KeepAwakeConditionWatcher watcher(fakes.power, nullptr);
    // Pid, ticks and user must all equal the entry added above, or the start is refused, as the
    // next test shows.
    const auto started = start(watcher, KeepAwakeCondition::process({{77, 500, 1000}, QStringLiteral("make")}));
    ASSERT_TRUE(started && *started);
    Ended ended;
    watcher.waitForEnd([&](auto result) { ended = result; });
    // Gives a premature end the chance to arrive; while the process runs there must be no answer.
    testing::pumpEvents();
    EXPECT_FALSE(ended.has_value());
    fakes.processExits->exit(77);
    ASSERT_TRUE(testing::waitUntil([&] { return ended.has_value(); }));
    // The answer has three layers: whether it came, whether it is a success, and the optional
    // text. The double dereference below reaches that optional text.
    ASSERT_TRUE(ended->has_value());
    EXPECT_EQ(**ended, QStringLiteral("The session ended because make exited. This does not confirm that its work "
                                      "succeeded."));
}

TEST_F(KeepAwakeConditionWatcherTest, anotherInstanceUserOrOwnProcessIsRefused) {
    addProcess(77, 999, 1000, QStringLiteral("make"));
    addProcess(78, 500, 0, QStringLiteral("daemon"));
    KeepAwakeConditionWatcher watcher(fakes.power, nullptr);
    // The four refusals in turn: pid 77 now has ticks 999 instead of 500, pid 78 belongs to user
    // 0, pid 4242 is the application itself, and pid 79 was never added. One watcher serves all
    // four, so a refused start must leave it usable for the next.
    for (const AwakeProcess& process : {AwakeProcess{{77, 500, 1000}, "make"}, AwakeProcess{{78, 500, 0}, "daemon"},
                                        AwakeProcess{{4242, 5, 1000}, "TALVORN"}, AwakeProcess{{79, 5, 1000}, "gone"}}) {
        const auto started = start(watcher, KeepAwakeCondition::process(process));
        ASSERT_TRUE(started && !*started) << process.name.toStdString();
        EXPECT_EQ(started->error().error, KeepAwakeTrackingError::processUnavailable);
    }
}

TEST_F(KeepAwakeConditionWatcherTest, cancellingStopsEveryAnswer) {
    addProcess(77, 500, 1000, QStringLiteral("make"));
    KeepAwakeConditionWatcher watcher(fakes.power, nullptr);
    ASSERT_TRUE(*start(watcher, KeepAwakeCondition::process({{77, 500, 1000}, QStringLiteral("make")})));
    bool answered = false;
    watcher.waitForEnd([&](auto) { answered = true; });
    watcher.cancel();
    // A second cancel must do no harm.
    watcher.cancel();
    fakes.processExits->exit(77);
    testing::pumpEvents();
    EXPECT_FALSE(answered);
    // The silence alone could come from a dropped callback; the count shows that the watch on the
    // process was released too.
    EXPECT_EQ(fakes.processExits->watchCount(), 0);
}

TEST_F(KeepAwakeConditionWatcherTest, aFileLeftUnchangedEndsAfterItsInactivity) {
    const QString path = testing::temporaryFolder() + QStringLiteral("/download.part");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a");
    // QFile buffers writes, so without the flush the byte might reach the file only later and
    // count as a change during the watch.
    file.flush();
    KeepAwakeConditionWatcher watcher(fakes.power, nullptr);
    ASSERT_TRUE(*start(watcher, KeepAwakeCondition::file(QUrl::fromLocalFile(path), 30)));
    Ended ended;
    watcher.waitForEnd([&](auto result) { ended = result; });
    // Fourteen ticks of 2 seconds make 28, just short of the 30 that would end the session.
    for (int tick = 0; tick < 14; ++tick) {
        fakes.clock->advance(2s);
        testing::pumpEvents();
        // One pending wakeup means the watcher has finished its check and sleeps again. Advancing
        // the clock before that could leave a tick unseen and upset the count.
        ASSERT_TRUE(testing::waitUntil([&] { return fakes.clock->pendingWakeups() == 1; }));
    }
    // Writing at the 28th second is activity: the 30 seconds count again from the tick that saw it.
    file.write("b");
    file.flush();
    // The first tick here is at second 30 and sees the write. Fifteen ticks lead to second 58,
    // which is 28 seconds without a change; the single tick after the loop makes it 30.
    for (int tick = 0; tick < 15 && !ended; ++tick) {
        fakes.clock->advance(2s);
        testing::waitUntil([&] { return ended.has_value() || fakes.clock->pendingWakeups() == 1; });
    }
    EXPECT_FALSE(ended.has_value()) << "no end before 30 seconds without a change";
    fakes.clock->advance(2s);
    ASSERT_TRUE(testing::waitUntil([&] { return ended.has_value(); }));
    ASSERT_TRUE(ended->has_value());
    EXPECT_EQ(**ended, QStringLiteral("The session ended after the selected period without file changes. This does "
                                      "not confirm download completion."));
}

TEST_F(KeepAwakeConditionWatcherTest, aReplacedFileEndsTheWatchAsUnavailable) {
    const QString folder = testing::temporaryFolder();
    const QString path = folder + QStringLiteral("/report.pdf");
    QFile(path).open(QIODevice::WriteOnly);
    KeepAwakeConditionWatcher watcher(fakes.power, nullptr);
    ASSERT_TRUE(*start(watcher, KeepAwakeCondition::file(QUrl::fromLocalFile(path), 60)));
    Ended ended;
    watcher.waitForEnd([&](auto result) { ended = result; });
    // The path exists again before the next tick looks, but it names a different file. With 60
    // seconds of inactivity chosen, the one tick of 2 seconds cannot end the watch for lack of
    // changes, so the failure comes from the replacement.
    QFile::remove(path);
    QFile(path).open(QIODevice::WriteOnly);
    fakes.clock->advance(2s);
    ASSERT_TRUE(testing::waitUntil([&] { return ended.has_value(); }));
    ASSERT_FALSE(ended->has_value());
    EXPECT_EQ(ended->error().error, KeepAwakeTrackingError::fileUnavailable);
}

TEST(AwakeFileProbeTest, onlyRegularLocalFilesOpen) {
    const QString folder = testing::temporaryFolder();
    const QString file = folder + QStringLiteral("/a.txt");
    QFile(file).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(file, folder + QStringLiteral("/link")));
    // A folder, a link and a remote address are the wrong kind of target and give invalidFile,
    // even though the link leads to a regular file. A path with nothing behind it gives
    // fileUnavailable instead.
    EXPECT_EQ(AwakeFileProbe(QUrl::fromLocalFile(folder)).open().error(), KeepAwakeTrackingError::invalidFile);
    EXPECT_EQ(AwakeFileProbe(QUrl::fromLocalFile(folder + "/link")).open().error(), KeepAwakeTrackingError::invalidFile);
    EXPECT_EQ(AwakeFileProbe(QUrl("https://example.org/a")).open().error(), KeepAwakeTrackingError::invalidFile);
    EXPECT_EQ(AwakeFileProbe(QUrl::fromLocalFile(folder + "/missing")).open().error(), KeepAwakeTrackingError::fileUnavailable);
    EXPECT_TRUE(AwakeFileProbe::isNetworkFileSystem(0x6969));

    AwakeFileProbe probe(QUrl::fromLocalFile(file));
    const auto first = probe.open();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(probe.open(), first) << "an open probe is not opened twice";
    // Only the permissions change here, not the content, and the signature must still differ.
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    EXPECT_NE(probe.currentSignature(), first) << "a change of permissions counts as activity";
    // The file itself lives on under its new name, but the path the probe was given no longer
    // leads to it.
    QFile::rename(file, folder + QStringLiteral("/moved.txt"));
    EXPECT_EQ(probe.currentSignature().error(), KeepAwakeTrackingError::fileUnavailable);
}

TEST(AwakeProcessReaderTest, listsTheUsersLiveProcessesInNameOrder) {
    auto processes = std::make_shared<platform::FakeUserProcesses>();
    processes->set({10, 5, 1000, QStringLiteral("Editor 10"), false});
    processes->set({11, 5, 1000, QStringLiteral("Editor 9"), false});
    processes->set({12, 5, 1000, QStringLiteral("bash"), false});
    processes->set({13, 5, 1000, QStringLiteral("bash"), false});
    // From here on no entry may be listed: another user's process, a dead one, one without a name
    // and the application itself.
    processes->set({14, 5, 0, QStringLiteral("root"), false});
    processes->set({15, 5, 1000, QStringLiteral("zombie"), true});
    processes->set({16, 5, 1000, QString(), false});
    processes->set({4242, 5, 1000, QStringLiteral("TALVORN"), false});
    const AwakeProcessReader reader(processes);
    const auto listed = reader.runningProcesses();
    ASSERT_TRUE(listed.has_value());
    QStringList names;
    QList<qint32> pids;
    for (const AwakeProcess& process : *listed) {
        names.append(process.name);
        pids.append(process.id.pid);
    }
    // Case is ignored, so bash comes before the capital E, and 9 sorts before 10 as a number. The
    // two equal names are ordered by pid, 12 before 13.
    EXPECT_EQ(names, (QStringList{"bash", "bash", "Editor 9", "Editor 10"}));
    EXPECT_EQ(pids, (QList<qint32>{12, 13, 11, 10}));
    // A callback that answers true makes the whole call fail; the caller gets no partial list that
    // could pass for a complete one.
    EXPECT_FALSE(reader.runningProcesses([] { return true; }).has_value());
}

} // namespace
} // namespace talvorn
