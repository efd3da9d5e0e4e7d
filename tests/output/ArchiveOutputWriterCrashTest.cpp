/*
 * Kills a separate writer process at chosen system calls and checks what is left on disk. A first
 * run without a kill reports how often each call is made; the tests then repeat the job once per
 * call, with the kill at call 1, 2 and so on. After a kill the destination may hold the whole
 * output under its final name, a part of it under a working name, or nothing new. Next the sweep
 * of the following start is run and must clear the working name and its notes, and in the commit
 * tests the same job is run again in that folder. The destination and the notes folder beside it
 * are the state that the processes and the sweep share.
 */
#include "TALVORN/files/archives/ZIPContents.h"
#include "TALVORN/output/ArchiveWorkingNames.h"
#include "platform/files/TrashFreedesktop.h"
#include "tests/output/CrashJob.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// What one run of the writer process left behind, apart from the files: how it ended, what it
// printed and how many calls of each kind it counted.
struct WriterRun {
    bool killed = false;
    QByteArray output;
    // Calls by name, read from the COUNT lines. A name that was not reported gives 0 through
    // value(), so a loop up to that count does not run.
    QMap<QString, int> counts;
};

WriterRun runWriter(const QString& destination, const QString& mode, const QString& kind, int n)
{
    QProcess process;
    // The last argument is the notes folder, a sibling of the destination and not inside it. It
    // therefore does not show up in tree(dest), and expectSweepClears must build the same path to
    // find the notes.
    process.start(QStringLiteral(TALVORN_OUTPUT_CRASH_WRITER),
                  {destination, mode, kind, QString::number(n), destination + QStringLiteral(".notes")});
    process.waitForFinished(30000);
    WriterRun run;
    // QProcess reports CrashExit when a signal ended the process. A writer that finishes before
    // reaching call n exits normally, and the callers treat that as a failed test.
    run.killed = process.exitStatus() == QProcess::CrashExit;
    run.output = process.readAllStandardOutput();
    for (const QByteArray& line : run.output.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        // A line such as "COUNT write 7" is stored as write = 7; status lines and the empty piece
        // after the last newline do not match and are skipped.
        if (words.size() == 3 && words[0] == "COUNT")
            run.counts.insert(QString::fromLatin1(words[1]), words[2].toInt());
    }
    return run;
}

// Every item below `root`: relative path to its bytes, folders with an empty marker, anything that
// is neither a plain file nor a folder flagged so the test fails on it.
QMap<QString, QByteArray> tree(const QString& root)
{
    QMap<QString, QByteArray> items;
    // Working names are hidden, so Hidden is needed to see them at all. System adds broken links
    // and special files, which would otherwise go unnoticed. Links to folders are not followed,
    // since that needs a flag of its own.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = QDir(root).relativeFilePath(path);
        // The link test has to come first, because isFile() and isDir() answer for the target of a
        // link.
        if (info.isSymLink() || (!info.isFile() && !info.isDir())) {
            items.insert(relative, "<not a plain item>");
        } else if (info.isDir()) {
            // The trailing slash keeps an empty folder apart from an empty file, as both have no
            // bytes.
            items.insert(relative + QLatin1Char('/'), QByteArray());
        } else {
            QFile file(path);
            items.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>");
        }
    }
    return items;
}

// Gives each test a temporary folder with a sentinel beside the destinations, and holds the checks
// that the tests share. The order within a round is fixed: freshDestination, a killed run,
// expectLeftoverOfTheJob, then expectSweepClears with the working name that the former returned.
class ArchiveOutputWriterCrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/outside")));
        QFile sentinel(base + QStringLiteral("/outside/sentinel.txt"));
        ASSERT_TRUE(sentinel.open(QIODevice::WriteOnly));
        sentinel.write("sentinel");
    }

    // Every label must be new within a test, because a folder that was used before would bring its
    // leftovers into the next round. The checks are EXPECT and not ASSERT since ASSERT cannot be
    // used in a function that returns a value.
    QString freshDestination(const QString& label)
    {
        const QString dest = base + QStringLiteral("/") + label;
        EXPECT_TRUE(QDir().mkpath(dest));
        QFile victim(dest + QStringLiteral("/victim.txt"));
        EXPECT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write("victim");
        return dest;
    }

    // Keys are paths with the name of the output cut off, so one map serves for both the working
    // and the final name. A file output has the single key "". In a folder output, a job file
    // "a/b.txt" gives "/a/b.txt" and "/a/", next to "/" for the output folder. Any mode other than
    // "file" is treated as a folder.
    QMap<QString, QByteArray> expectedOutput(const QString& mode) const
    {
        QMap<QString, QByteArray> expected;
        if (mode == QLatin1String("file")) {
            expected.insert(QString(), talvorn::testing::crashJobFile());
            return expected;
        }
        expected.insert(QStringLiteral("/"), {});
        for (const auto& [path, bytes] : talvorn::testing::crashJobTree()) {
            expected.insert(QLatin1Char('/') + path, bytes);
            QString folder = QFileInfo(path).path();
            // Walks up to the top of the job: "a/b/c.txt" gives "a/b", then "a", then ".", which
            // is what QFileInfo::path() answers for a bare name. Parents shared by several files
            // are inserted again without effect.
            while (folder != QLatin1String(".")) {
                expected.insert(QLatin1Char('/') + folder + QLatin1Char('/'), {});
                folder = QFileInfo(folder).path();
            }
        }
        return expected;
    }

    // What a killed job may leave: the victim and the outside untouched, and either nothing, or the
    // whole output under its final name, or a part of it under one hidden working name. Answers that
    // working name, if any.
    QString expectLeftoverOfTheJob(const QString& dest, const QString& mode, const QString& label)
    {
        const std::string where = label.toStdString();
        EXPECT_EQ(tree(base + QStringLiteral("/outside")),
                  (QMap<QString, QByteArray>{{QStringLiteral("sentinel.txt"), "sentinel"}}))
            << where;
        const auto items = tree(dest);
        EXPECT_EQ(items.value(QStringLiteral("victim.txt")), "victim") << where;
        const QString finalName = mode == QLatin1String("file") ? talvorn::testing::crashJobFileName
                                                                : talvorn::testing::crashJobFolderName;
        const QMap<QString, QByteArray> expected = expectedOutput(mode);
        QString working;
        QMap<QString, QByteArray> under;
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            if (it.key() == QLatin1String("victim.txt"))
                continue;
            // The first component is the name directly inside the destination, and it decides
            // whether an item belongs to the working or to the final output.
            const QString top = it.key().section(QLatin1Char('/'), 0, 0);
            EXPECT_TRUE(top == finalName || ArchiveWorkingNames::isWorkingName(top)) << where << ": " << it.key().toStdString();
            EXPECT_TRUE(working.isEmpty() || top == working || top == finalName) << where << ": two working names";
            if (ArchiveWorkingNames::isWorkingName(top)) {
                working = top;
                // "name/a/b.txt" becomes "/a/b.txt", the folder "name/" becomes "/", and a plain
                // file "name" becomes "", which are the keys expectedOutput uses.
                const QString inside = it.key().mid(top.size());
                // Needed beside the next check: value() gives empty bytes for an unknown key, and
                // an unexpected folder or empty file would pass as a prefix of that.
                EXPECT_TRUE(expected.contains(inside)) << where << ": " << it.key().toStdString();
                // A kill between two writes leaves a file that is cut short, so its bytes need
                // only be the beginning of the expected ones. Folders compare as empty against
                // empty.
                EXPECT_TRUE(expected.value(inside).startsWith(it.value())) << where << ": " << it.key().toStdString();
            } else {
                under.insert(it.key().mid(top.size()), it.value());
            }
        }
        // Stricter than for the working name: once anything is under the final name, every file
        // and folder must be there with its full bytes.
        if (!under.isEmpty()) {
            EXPECT_EQ(under, expected) << where << ": something under the final name is not the whole output";
        }
        // Publishing is a rename, so the output is under one name or the other and not under both.
        EXPECT_TRUE(under.isEmpty() || working.isEmpty()) << where;
        return working;
    }

    // The next start: what the killed job left under its working name goes to the Trash, and the
    // destination is left as the user had it (plus a whole output, if the kill came after it).
    void expectSweepClears(const QString& dest, const QString& working, const QString& label)
    {
        // The Trash is placed inside the test's own folder, so the sweep does not reach the Trash
        // of the user who runs the tests.
        platform::TrashFreedesktop trash(base + QStringLiteral("/data"));
        // A new object that knows just the notes folder stands for the next start. What it moves
        // must come from the notes that the killed process wrote, as nothing is handed over in
        // memory.
        const QStringList moved = ArchiveWorkingNames(dest + QStringLiteral(".notes")).sweep(trash);
        // Exactly the one leftover may be moved, or nothing if the kill came before the working
        // item was made or after it was renamed.
        EXPECT_EQ(moved, working.isEmpty() ? QStringList() : QStringList{dest + QLatin1Char('/') + working}) << label.toStdString();
        for (const QString& key : tree(dest).keys())
            EXPECT_FALSE(ArchiveWorkingNames::isWorkingName(key.section(QLatin1Char('/'), 0, 0))) << label.toStdString();
        EXPECT_TRUE(QDir(dest + QStringLiteral(".notes")).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << label.toStdString() << ": notes are left";
    }

    QString base;
};

TEST_F(ArchiveOutputWriterCrashTest, AKillAtAnyCallLeavesNothingUnderTheFinalNameButAWholeOutputAndTheNextStartClearsIt)
{
    const QStringList kinds{QStringLiteral("write"), QStringLiteral("fsync"), QStringLiteral("syncfs"), QStringLiteral("mkdirat"),
                            QStringLiteral("openat"), QStringLiteral("renameat2")};
    int kills = 0;
    for (const QString& mode : {QStringLiteral("folder"), QStringLiteral("file")}) {
        // The kind "none" with 0 lets the job run to its end, and its counts set the upper bounds
        // for the kills below.
        const WriterRun counting = runWriter(freshDestination(QStringLiteral("count-") + mode), mode,
                                       QStringLiteral("none"), 0);
        ASSERT_TRUE(counting.output.startsWith("COMMITTED")) << counting.output.toStdString();
        EXPECT_EQ(counting.counts.value(QStringLiteral("renameat2")), 1) << "published by one rename";
        // The two calls are added up, so the check holds whether the job's own data is flushed
        // through syncfs or through fsync.
        EXPECT_EQ(counting.counts.value(QStringLiteral("syncfs")) + counting.counts.value(QStringLiteral("fsync")), 2)
            << "one flush of the job, one of the new name";
        for (const QString& kind : kinds) {
            // Calls are numbered from 1, so a count of 3 gives kills at calls 1, 2 and 3.
            for (int n = 1; n <= counting.counts.value(kind); ++n) {
                const QString label = QStringLiteral("%1-%2-%3").arg(mode, kind).arg(n);
                const QString dest = freshDestination(label);
                const WriterRun killed = runWriter(dest, mode, kind, n);
                ASSERT_TRUE(killed.killed) << label.toStdString() << killed.output.toStdString();
                ++kills;
                const QString working = expectLeftoverOfTheJob(dest, mode, label);
                // The victim is one item by itself. More than one item without a working name
                // means that the kill came after the rename, and the repeated run must then find
                // the name taken.
                const bool whole = tree(dest).size() > 1 && working.isEmpty();
                expectSweepClears(dest, working, label);
                // Repeats the job in the same folder, which shows that a leftover does not block
                // the name once it has been swept.
                const WriterRun again = runWriter(dest, mode, QStringLiteral("none"), 0);
                if (whole) {
                    EXPECT_TRUE(again.output.startsWith("An item already uses this output name."))
                        << label.toStdString() << again.output.toStdString();
                } else {
                    EXPECT_TRUE(again.output.startsWith("COMMITTED")) << label.toStdString() << again.output.toStdString();
                }
            }
        }
    }
    // Without this the test would pass with no kill at all if the writer stopped reporting its
    // counts.
    EXPECT_GT(kills, 20);
    RecordProperty("kills", kills);
}

TEST_F(ArchiveOutputWriterCrashTest, AKillDuringCleanUpRemovesNothingThatWasThereBefore)
{
    // In this mode the job fails and removes its own output, so the calls of interest are the
    // removals.
    const WriterRun counting = runWriter(freshDestination(QStringLiteral("count-fail")), QStringLiteral("fail"),
                                   QStringLiteral("none"), 0);
    ASSERT_TRUE(counting.output.startsWith("DISCARDED true")) << counting.output.toStdString();
    const int removals = counting.counts.value(QStringLiteral("unlinkat"));
    ASSERT_GE(removals, 9); // four files, five folders, the output folder
    for (int n = 1; n <= removals; ++n) {
        const QString label = QStringLiteral("fail-unlinkat-%1").arg(n);
        const QString dest = freshDestination(label);
        const WriterRun killed = runWriter(dest, QStringLiteral("fail"), QStringLiteral("unlinkat"), n);
        ASSERT_TRUE(killed.killed) << label.toStdString();
        // The leftover is examined first, as the argument of the sweep check, while the
        // half-removed output is still in place. The mode is not "file", so the folder layout is
        // expected.
        expectSweepClears(dest, expectLeftoverOfTheJob(dest, QStringLiteral("fail"), label), label);
    }
}

TEST_F(ArchiveOutputWriterCrashTest, ACommittedOutputHoldsExactlyTheJob)
{
    const QString dest = freshDestination(QStringLiteral("whole"));
    ASSERT_TRUE(runWriter(dest, QStringLiteral("folder"), QStringLiteral("none"), 0).output.startsWith("COMMITTED"));
    // Rooted at the output folder, so the keys are the same relative paths that the job lists.
    const auto items = tree(dest + QLatin1Char('/') + talvorn::testing::crashJobFolderName);
    for (const auto& [path, bytes] : talvorn::testing::crashJobTree())
        EXPECT_EQ(items.value(path), bytes) << path.toStdString();
}

// A ZIP killed at any call is either nothing, an archive our reader refuses, or the whole archive; a
// committed one extracts with bsdtar to exactly the job's bytes.
TEST_F(ArchiveOutputWriterCrashTest, AKilledZipIsRefusedOrWholeAndACommittedOneExtractsWithBsdtar)
{
    if (QStandardPaths::findExecutable(QStringLiteral("bsdtar")).isEmpty())
        GTEST_SKIP() << "bsdtar (libarchive-tools) is not installed.";
    const QString zipName = talvorn::testing::crashJobZipName;
    const QString whole = freshDestination(QStringLiteral("zip-whole"));
    const WriterRun counting = runWriter(whole, QStringLiteral("zip"), QStringLiteral("none"), 0);
    ASSERT_TRUE(counting.output.startsWith("COMMITTED")) << counting.output.toStdString();
    const QString out = base + QStringLiteral("/zip-bsdtar");
    ASSERT_TRUE(QDir().mkpath(out));
    QProcess bsdtar;
    // An independent reader checks the archive here; the project's own ZIP reader is used for the
    // killed runs below.
    bsdtar.start(QStringLiteral("bsdtar"), {QStringLiteral("-xf"), whole + QLatin1Char('/') + zipName,
                                            QStringLiteral("-C"), out});
    ASSERT_TRUE(bsdtar.waitForFinished(30000));
    ASSERT_EQ(bsdtar.exitCode(), 0);
    const auto extracted = tree(out);
    for (const auto& [path, bytes] : talvorn::testing::crashJobTree())
        EXPECT_EQ(extracted.value(path), bytes) << path.toStdString();

    for (const QString& kind : {QStringLiteral("write"), QStringLiteral("fsync"), QStringLiteral("openat"), QStringLiteral("renameat2")}) {
        for (int n = 1; n <= counting.counts.value(kind); ++n) {
            const QString label = QStringLiteral("zip-%1-%2").arg(kind).arg(n);
            const QString dest = freshDestination(label);
            ASSERT_TRUE(runWriter(dest, QStringLiteral("zip"), kind, n).killed) << label.toStdString();
            // Taken before the sweep and the repeated run. It is used again at the end to tell
            // which answer the repeated run must give.
            const auto items = tree(dest);
            EXPECT_EQ(items.value(QStringLiteral("victim.txt")), "victim") << label.toStdString();
            QString working;
            for (const QString& key : items.keys()) {
                EXPECT_TRUE(key == QLatin1String("victim.txt") || key == zipName || ArchiveWorkingNames::isWorkingName(key))
                    << label.toStdString() << ": " << key.toStdString();
                if (ArchiveWorkingNames::isWorkingName(key))
                    working = key;
            }
            if (items.contains(zipName)) {
                // Under its final name only the whole archive, every entry as the job wrote it.
                const auto parsed = ZIPContents::parse(items.value(zipName), zipName, std::nullopt);
                // Stops the test here, as the lines below read from the parsed archive.
                ASSERT_TRUE(parsed.has_value()) << label.toStdString() << ": a broken ZIP under the final name";
                const auto job = talvorn::testing::crashJobTree();
                // The sizes must agree before the loop uses one index for both lists. Entries are
                // compared by position, so the archive must also keep the job's order.
                ASSERT_EQ(parsed->entries.size(), job.size()) << label.toStdString();
                for (qsizetype i = 0; i < job.size(); ++i)
                    EXPECT_EQ(parsed->extractEntry(parsed->entries.at(i)).value(), job.at(i).second);
            }
            expectSweepClears(dest, working, label);
            const WriterRun again = runWriter(dest, QStringLiteral("zip"), QStringLiteral("none"), 0);
            EXPECT_TRUE(again.output.startsWith(items.contains(zipName) ? "An item already uses this output name." : "COMMITTED"))
                << label.toStdString() << again.output.toStdString();
        }
    }
}

} // namespace
} // namespace talvorn
