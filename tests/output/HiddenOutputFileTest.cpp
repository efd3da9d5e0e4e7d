// New files written under a hidden working name: published under a first free name without
// replacing anything, removed when dropped, and, when a writer is killed, cleared by the next
// start's sweep. The sound and video converters are killed mid-write in a child process.

#include "TALVORN/files/filetools/AudioConverter.h"
#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/output/HiddenOutputFile.h"
#include "TALVORN/files/video/VideoQuickConverter.h"
#include "platform/files/TrashFreedesktop.h"
#include "tests/files/filetools/SoundFixtures.h"
#include "tests/files/video/VideoFixtures.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The first try has no number: for "out" the names run out.png, out 2.png, out 3.png.
QString numbered(const QString& base, int n) {
    return n == 1 ? base + ".png" : QStringLiteral("%1 %2.png").arg(base).arg(n);
}

// Hidden and System are both needed: the first lists dot names, the second entries such as
// dangling links that a plain listing leaves out.
QStringList workingNamesIn(const QString& folder) {
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (ArchiveWorkingNames::isWorkingName(name))
            found << name;
    return found;
}

// The marker keeps a missing or unreadable file from passing as an empty one in a comparison.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(HiddenOutputFileTest, PublishTakesTheFirstFreeNameAndNeverReplacesOne) {
    const QString folder = testing::temporaryFolder();
    // A folder apart from the output's, so counting its entries counts notes and nothing else.
    const QString notesFolder = testing::temporaryFolder();
    const ArchiveWorkingNames notes(notesFolder);
    QFile taken(folder + "/out.png");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("the user's");
    taken.close();
    // A dangling link holds its name too.
    ASSERT_TRUE(QFile::link(folder + "/nowhere", folder + "/out 2.png"));

    auto made = HiddenOutputFile::create(folder, "out.png", &notes);
    ASSERT_TRUE(made) << made.error();
    EXPECT_TRUE(ArchiveWorkingNames::isWorkingName(QFileInfo(made->path()).fileName()));
    // The working name ends in the wanted one, so the extension stays the same.
    EXPECT_TRUE(made->path().endsWith("out.png"));
    EXPECT_EQ(QDir(notesFolder).entryList(QDir::Files | QDir::Hidden).size(), 1) << "noted before it is written";
    ASSERT_TRUE(made->write("new bytes"));
    const auto published = made->publish([](int n) { return numbered("out", n); }, 10);
    ASSERT_TRUE(published) << published.error();
    // Name 1 is the user's file and name 2 the dangling link, so the third of the ten allowed
    // tries is the first free one.
    EXPECT_EQ(*published, folder + "/out 3.png");
    EXPECT_EQ(contents(*published), "new bytes");
    EXPECT_EQ(contents(folder + "/out.png"), "the user's");
    EXPECT_TRUE(QFileInfo(folder + "/out 2.png").isSymLink());
    // Had the publish written through the link, its missing target would exist now.
    EXPECT_FALSE(QFileInfo::exists(folder + "/nowhere"));
    EXPECT_TRUE(workingNamesIn(folder).isEmpty());
    EXPECT_TRUE(QDir(notesFolder).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "the note outlived the publish";

    // Every name taken: nothing is replaced and the working file goes when dropped.
    {
        auto full = HiddenOutputFile::create(folder, "out.png", &notes);
        ASSERT_TRUE(full);
        ASSERT_TRUE(full->write("more"));
        // With a limit of 2 only out.png and out 2.png are tried. Both are held, so the call fails
        // with EEXIST, and the working file stays until the block ends.
        EXPECT_EQ(full->publish([](int n) { return numbered("out", n); }, 2).error(), EEXIST);
    }
    EXPECT_TRUE(workingNamesIn(folder).isEmpty());
    EXPECT_EQ(contents(folder + "/out.png"), "the user's");
    EXPECT_TRUE(QDir(notesFolder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Shows that a drop goes by the file itself and not by its path: first with a different file under
// the working name, then with the untouched one.
TEST(HiddenOutputFileTest, DroppingRemovesOnlyTheFileItMade) {
    const QString folder = testing::temporaryFolder();
    QString path;
    {
        auto made = HiddenOutputFile::create(folder, "clip.mp4");
        ASSERT_TRUE(made);
        path = made->path();
        ASSERT_TRUE(made->write("partial"));
        ASSERT_TRUE(made->finish());
        // Someone moved ours away and put another file under the working name: it is not ours to remove.
        ASSERT_TRUE(QFile::rename(path, folder + "/moved away"));
        QFile other(path);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("someone else's");
    }
    // The block has ended, so the drop has already run and left the other file alone.
    EXPECT_EQ(contents(path), "someone else's");
    ASSERT_TRUE(QFile::remove(path));
    {
        // Never written to or finished: the empty working file must go with its object all the
        // same.
        auto made = HiddenOutputFile::create(folder, "clip.mp4");
        ASSERT_TRUE(made);
        path = made->path();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// The child's half: one writer, killed while its output is still under the working name.
TEST(HiddenOutputFileCrashTest, ChildWritesUntilItIsKilled) {
    // Not set in an ordinary run, where this test skips itself. The parent test sets it to the
    // folder both processes share.
    const QString folder = qEnvironmentVariable("TALVORN_HIDDEN_CRASH_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "Runs only as the child of AKilledWriterLeavesOnlyWhatTheNextStartSweeps.";
    const ArchiveWorkingNames notes(folder + "/notes");
    const QString writer = qEnvironmentVariable("TALVORN_HIDDEN_CRASH_WRITER");
    // Asked whether to stop while the output is being written: the kill comes from inside the write.
    int polls = 0;
    // The first two polls answer false, so the writer carries on; the third kills the process.
    // SIGKILL cannot be caught, so no destructor gets to remove the working file.
    const ArchiveCancellation dieMidWrite = [&polls] {
        if (++polls == 3)
            ::raise(SIGKILL);
        return false;
    };
    if (writer == "sound") {
        (void)AudioConverter::convert(folder + "/media/Song.wav", AudioFormat::flac, dieMidWrite, {}, &notes);
    } else if (writer == "video") {
        (void)VideoQuickConverter::convertInto(folder + "/media/clip.mp4", folder + "/media", "clip (converted)",
                                               VideoQuickFormat::mp4, VideoQuickSize::original, false, 12, dieMidWrite,
                                               {}, &notes);
    } else {
        // This writer is given no cancellation to poll, so the process is killed by hand after
        // 4096 bytes, while the file is still unpublished.
        auto made = HiddenOutputFile::create(folder + "/media", "Song cut out.png", &notes);
        ASSERT_TRUE(made);
        ASSERT_TRUE(made->write(QByteArray(4096, 'p')));
        ::raise(SIGKILL);
    }
    // Reached only if the writer came back alive. The child then ends normally, which the parent's
    // CrashExit check turns into a failure.
    FAIL() << "the " << writer.toStdString() << " writer was not killed";
}

TEST(HiddenOutputFileCrashTest, AKilledWriterLeavesOnlyWhatTheNextStartSweeps) {
    for (const QString writer : {"file", "sound", "video"}) {
        const QString folder = testing::temporaryFolder();
        const QString media = folder + "/media";
        ASSERT_TRUE(QDir().mkpath(media));
        testing::writeWav(media + "/Song.wav", 44100, 2, 44100 * 4);
        testing::makeClip(media, "clip.mp4", "320x240", 2.0, 12);
        // Lists without Hidden, so a dot-named working file does not count and a later difference
        // means that a visible name came or went.
        const QStringList before = QDir(media).entryList(QDir::Files);
        QProcess child;
        // Starts from the current environment, so the child keeps the settings this run has and
        // gets just the two variables on top.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TALVORN_HIDDEN_CRASH_FOLDER", folder);
        environment.insert("TALVORN_HIDDEN_CRASH_WRITER", writer);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same test program again. The filter names the child test alone, so the child
        // cannot start children of its own.
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=HiddenOutputFileCrashTest.ChildWritesUntilItIsKilled"});
        ASSERT_TRUE(child.waitForFinished(60000)) << writer.toStdString() << ": the child did not end";
        // A skipped, failed or passed child exits normally, so only one ended by a signal gets
        // past this.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << writer.toStdString() << ": " << child.readAll().toStdString();
        // Exactly one working file shows that the kill fell after the file was created and before
        // it was published or dropped.
        ASSERT_EQ(workingNamesIn(media).size(), 1) << writer.toStdString() << ": the kill left no working file";
        EXPECT_EQ(QDir(media).entryList(QDir::Files), before) << writer.toStdString() << ": a final name was written";

        // The next start.
        platform::TrashFreedesktop trash(folder + "/data");
        // Opened anew on the folder the child kept its notes in. The process that held the note is
        // dead, so the sweep may take its file; the trash gets a data folder inside the test's own
        // temporary one.
        const QStringList moved = ArchiveWorkingNames(folder + "/notes").sweep(trash);
        EXPECT_EQ(moved.size(), 1) << writer.toStdString();
        EXPECT_TRUE(workingNamesIn(media).isEmpty()) << writer.toStdString();
        EXPECT_EQ(QDir(media).entryList(QDir::Files), before) << writer.toStdString();
        EXPECT_TRUE(QDir(folder + "/notes").entryList(QDir::Files | QDir::Hidden).isEmpty()) << writer.toStdString();
    }
}

// A note this process still holds belongs to a job that runs now: a sweep leaves it and its file.
TEST(HiddenOutputFileTest, ASweepLeavesTheWorkingFilesOfThisRun) {
    const QString folder = testing::temporaryFolder();
    const ArchiveWorkingNames notes(folder + "/notes");
    // Stays alive to the end of the test, so the sweep runs while the file still has its owner.
    auto running = HiddenOutputFile::create(folder, "busy.flac", &notes);
    ASSERT_TRUE(running);
    platform::TrashFreedesktop trash(folder + "/data");
    EXPECT_TRUE(notes.sweep(trash).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(running->path()));
}

} // namespace
} // namespace talvorn
