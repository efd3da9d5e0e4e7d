/*
 * Checks the process reader against a fixture folder, against small process tables written into
 * temporary folders, and against ps on the live system. The reader takes a root folder and looks
 * for "proc" beneath it, which lets a test decide what it finds. A reader carries figures over
 * from one read to the next, so the test of that reuse keeps a single reader while it rewrites the
 * files underneath. Elsewhere a fresh reader is made for each read.
 */
#include "platform/sysstats/ProcessReadsLinux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace talvorn::platform {
namespace {

QString laptop() {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/sysstats/laptop");
}

TEST(ProcessReadsLinuxTest, ReadsEveryProcessUnderItsRootFolder) {
    const auto list = ProcessReadsLinux(laptop()).read();
    ASSERT_TRUE(list);
    // This has to stop the test on a mismatch, because the records below are reached by index.
    ASSERT_EQ(list->processes.size(), 2);
    const ProcessRecord& init = list->processes[0];
    EXPECT_EQ(init.pid, 1);
    EXPECT_EQ(init.name, QStringLiteral("systemd"));
    EXPECT_EQ(init.cpuTicks, 200u);
    EXPECT_EQ(init.launch, 5u);
    // Resident less shared pages.
    const quint64 page = quint64(::sysconf(_SC_PAGESIZE));
    // The result is in bytes but the expectation counts pages, so it is scaled by this machine's
    // page size: 1024 pages of 4096 bytes are 4 MiB.
    EXPECT_EQ(init.footprint, 1024u * page);
    // Its storage accounting is closed: absent, not zero.
    EXPECT_FALSE(init.readBytes);
    const ProcessRecord& web = list->processes[1];
    // A name holding parentheses and spaces ends at the last parenthesis.
    EXPECT_EQ(web.name, QStringLiteral("Web Content (x)"));
    EXPECT_EQ(web.cpuTicks, 2000u);
    EXPECT_EQ(web.launch, 998877u);
    EXPECT_EQ(web.readBytes, 1048576u);
    EXPECT_EQ(web.writeBytes, 4096u);
    EXPECT_EQ(web.footprint, 50000u * page);
    // Listed but gone before it could be read.
    EXPECT_EQ(list->omitted, 1);
    EXPECT_FALSE(ProcessReadsLinux(QStringLiteral("/nonexistent")).read());
    // Such a line is refused whole: this one ends before the tick fields, and the next has no
    // parentheses to find the name by.
    EXPECT_FALSE(ProcessReadsLinux::stat("12 (short) S 1 2"));
    EXPECT_FALSE(ProcessReadsLinux::stat("no parentheses at all"));
    // A count that is not a number and a missing shared count both give an absent footprint, not
    // zero.
    EXPECT_FALSE(ProcessReadsLinux::footprint("12 x 3"));
    EXPECT_FALSE(ProcessReadsLinux::footprint("12"));
    // Resident is 3 and shared is 7 here. An unsigned subtraction would wrap to a huge number, so
    // the result stops at 0.
    EXPECT_EQ(ProcessReadsLinux::footprint("10 3 7 1 0 2 0"), 0u)
        << "more shared than resident is none, not a wrap";
}

TEST(ProcessReadsLinuxTest, AProcessThatRanNoTickKeepsItsFiguresUntilTheEighthRead) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("proc/300")));
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile file(root.filePath(QStringLiteral("proc/300/") + QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    // Only the user ticks and the state vary. A rise in the ticks is how the reader learns that
    // the process ran, while the start time stays 777, so it remains the same process.
    const auto stat = [](int user, char state = 'S') {
        return QByteArray("300 (idle) ") + state + " 1 300 300 0 -1 4194560 1 2 3 4 " + QByteArray::number(user) +
               " 0 0 0 20 0 1 0 777 1000 100 18446744073709551615";
    };
    const quint64 page = quint64(::sysconf(_SC_PAGESIZE));
    // The 5 shared pages are added to the resident count and the reader takes them off again, so
    // the footprint is exactly the given number of pages.
    const auto statm = [](int pages) {
        return QByteArray("900 ") + QByteArray::number(pages + 5) + " 5 1 0 80 0\n";
    };
    write("stat", stat(10));
    write("statm", statm(100));
    write("io", "read_bytes: 0\nwrite_bytes: 0\n");
    // The kept figures live in this object. A new reader for each step would have nothing to carry
    // over, and the second check would see 200 pages.
    ProcessReadsLinux reads(root.path(), 30);
    // Each call is a full read and so counts towards the refresh. Zero stands for a failed read or
    // a list that does not hold exactly one process.
    const auto footprint = [&reads] {
        const auto list = reads.read();
        return list && list->processes.size() == 1 ? list->processes[0].footprint : 0;
    };
    EXPECT_EQ(footprint(), 100u * page);
    write("statm", statm(200));
    EXPECT_EQ(footprint(), 100u * page) << "asleep since the last read: carried over";
    write("stat", stat(11));
    EXPECT_EQ(footprint(), 200u * page) << "it ran: read afresh";
    write("statm", statm(300));
    // The read just before was fresh, and the loop makes refreshReads - 1 more that repeat its
    // figure. With eight, that is seven old answers, and the check after the loop is the eighth
    // read.
    for (quint64 i = 1; i < ProcessReadsLinux::refreshReads; ++i)
        EXPECT_EQ(footprint(), 200u * page) << i;
    EXPECT_EQ(footprint(), 300u * page) << "read afresh at the eighth read whatever it did";
    // Exiting costs no tick of its own: the kept figures never stand for a process that ended.
    write("stat", stat(11, 'Z'));
    // The ticks still stand at 11, so only the state shows that the process ended. It is counted
    // as omitted instead of being listed with its kept figures.
    const auto ended = reads.read();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->processes.isEmpty());
    EXPECT_EQ(ended->omitted, 1);
}

// Side by side with ps: every process that lived through both of its listings is ours with its name.
TEST(ProcessReadsLinuxTest, PidsAndNamesAgreeWithPs) {
    const auto listing = [] {
        QProcess ps;
        ps.start(QStringLiteral("ps"),
                 {QStringLiteral("-e"), QStringLiteral("-o"), QStringLiteral("pid=,ppid=,stat=,comm=")});
        // An empty table stands for a ps that is missing, failing or too slow, and the test then
        // skips.
        if (!ps.waitForFinished(10000) || ps.exitCode() != 0)
            return QHash<qint32, QString>();
        QHash<qint32, QString> names;
        for (const QByteArray& line : ps.readAllStandardOutput().split('\n')) {
            QByteArray rest = line.trimmed();
            QList<QByteArray> fields;
            // Three columns are cut off from the left and whatever remains is the name, which may
            // itself hold spaces. Trimming after each cut absorbs the padding between columns.
            for (int i = 0; i < 3; ++i) {
                const qsizetype space = rest.indexOf(' ');
                // A line that runs out of columns leaves early and is dropped below, as is the
                // blank piece after the last newline.
                if (space <= 0)
                    break;
                fields.append(rest.left(space));
                rest = rest.mid(space + 1).trimmed();
            }
            if (fields.size() < 3)
                continue;
            const qint32 pid = fields[0].toInt();
            // Kernel threads (kthreadd and its children) are not listed, nor exited processes not yet
            // reaped.
            if (pid == 2 || fields[1].toInt() == 2 || fields[2].startsWith('Z') || fields[2].startsWith('X'))
                continue;
            names.insert(pid, QString::fromUtf8(rest));
        }
        return names;
    };
    const QHash<qint32, QString> before = listing();
    if (before.isEmpty())
        GTEST_SKIP() << "ps is not available here.";
    // This read has to stay between the two listings: a process that has the same pid and name in
    // both can then be expected in ours as well.
    const auto ours = ProcessReadsLinux().read();
    const QHash<qint32, QString> after = listing();
    ASSERT_TRUE(ours);
    QHash<qint32, QString> read;
    for (const ProcessRecord& record : ours->processes)
        read.insert(record.pid, record.name);
    int compared = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // Gone or reused between the listings: not a fair comparison. A kernel worker's name is the work
        // queue it serves at that moment, so it can change and change back between two listings.
        if (after.value(it.key()) != it.value() || it.key() == qint32(::getpid()) ||
            it.value().startsWith(QLatin1String("kworker/")))
            continue;
        ASSERT_TRUE(read.contains(it.key())) << it.key();
        EXPECT_EQ(read.value(it.key()), it.value()) << it.key();
        ++compared;
    }
    // Without this, a run in which every entry was filtered out would pass having checked nothing.
    EXPECT_GT(compared, 0);
}

} // namespace
} // namespace talvorn::platform

namespace talvorn::platform {
namespace {

// A /proc of `count` sleeping processes, one zombie and one kernel thread.
void writeTable(const QString& root, int count) {
    // Each arg call fills the lowest-numbered marker still left, so the calls must keep the order
    // of the markers. The first one sets the pid in three places.
    const auto stat = [](int pid, const char* name, char state, quint64 flags) {
        return QStringLiteral("%1 (%2) %3 1 %1 %1 0 -1 %4 0 0 0 0 7 3 0 0 20 0 1 0 %5 1000 10 0 0 0\n")
            .arg(pid)
            .arg(QString::fromLatin1(name))
            .arg(QLatin1Char(state))
            .arg(flags)
            .arg(1000 + pid)
            .toUtf8();
    };
    const auto write = [&root](int pid, const QByteArray& statLine) {
        const QString folder = root + QStringLiteral("/proc/%1").arg(pid);
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/stat"));
        if (file.open(QIODevice::WriteOnly))
            file.write(statLine);
        QFile statm(folder + QStringLiteral("/statm"));
        if (statm.open(QIODevice::WriteOnly))
            statm.write("100 8 2 1 0 6 0\n");
    };
    // Its parent is written as 1, like the others', so the reader cannot recognise this kernel
    // thread by its parent.
    write(2, stat(2, "kthreadd", 'S', 0x00208040));
    // Cut at the first closing parenthesis, this line would give "b" as the state. The Z is found
    // only after the last one.
    write(3, stat(3, "a) b (c", 'Z', 0));
    for (int i = 0; i < count; ++i)
        write(100 + i, stat(100 + i, i == 0 ? "name with ) and spaces" : "sleeper", 'S', 0x00400000));
}

TEST(ProcessReadsLinuxTest, LeavesOutKernelThreadsAndZombiesAndHoldsAtMostTheListsSize) {
    QTemporaryDir root;
    writeTable(root.path(), 3);
    // Of the five folders three are listed. The zombie counts as omitted, but the kernel thread
    // appears in neither figure.
    const auto small = ProcessReadsLinux(root.path(), 0).read();
    ASSERT_TRUE(small);
    ASSERT_EQ(small->processes.size(), 3);
    EXPECT_EQ(small->processes[0].pid, 100);
    EXPECT_EQ(small->processes[0].name, QStringLiteral("name with ) and spaces"));
    EXPECT_EQ(small->omitted, 1) << "the zombie";
    EXPECT_FALSE(small->isTruncated);

    QTemporaryDir full;
    // With one sleeping process more than the list holds, the list is cut at its limit and marked,
    // not refused.
    writeTable(full.path(), int(ProcessList::mostProcesses) + 1);
    const auto many = ProcessReadsLinux(full.path(), 0).read();
    ASSERT_TRUE(many);
    EXPECT_EQ(many->processes.size(), ProcessList::mostProcesses);
    EXPECT_TRUE(many->isTruncated);
}

} // namespace
} // namespace talvorn::platform
