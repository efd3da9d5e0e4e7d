/*
 * Runs real conversion jobs on WAV files in temporary folders and checks what the controller
 * reports and leaves behind. convert() only starts a job, so each test waits for isBusy() to turn
 * false before reading status() or converted(). The list given to the constructor decides which
 * MP3 encoder is found: an empty one finds none, while a folder holding a fake "lame" script gives
 * a child process whose end can be observed.
 */
#include "TALVORN/files/filetools/SoundConverterController.h"

#include "tests/files/filetools/SoundFixtures.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <signal.h>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::entries;
using testing::writeEncoder;
using testing::writeWav;

TEST(SoundConverterControllerTest, FilesAreConvertedOneAfterAnotherAndAFailureIsNamedWithItsFile) {
    QTemporaryDir folder;
    writeWav(folder.filePath(QStringLiteral("One.wav")), 8000, 1, 8000);
    writeWav(folder.filePath(QStringLiteral("Two.wav")), 8000, 2, 4000);
    SoundConverterController sounds{QStringList{}};
    EXPECT_EQ(sounds.mp3Subtitle(), QStringLiteral("Needs LAME or FFmpeg (sudo apt install lame)"));
    ASSERT_TRUE(sounds.convert({folder.filePath(QStringLiteral("One.wav")), folder.filePath(QStringLiteral("Two.wav"))},
                               AudioFormat::flac));
    EXPECT_TRUE(sounds.isBusy());
    EXPECT_FALSE(sounds.convert({folder.filePath(QStringLiteral("One.wav"))}, AudioFormat::wav)) << "one job at a time";
    ASSERT_TRUE(testing::waitUntil([&] { return !sounds.isBusy(); }, 10000)) << "waited for the two conversions";
    EXPECT_EQ(sounds.status(), QStringLiteral("Converted 2 files"));
    EXPECT_EQ(sounds.converted(), (QStringList{folder.filePath(QStringLiteral("One.flac")), folder.filePath(QStringLiteral("Two.flac"))}));

    // The job is accepted even though no encoder exists; the refusal arrives later through
    // status(), prefixed with the file's name.
    ASSERT_TRUE(sounds.convert({folder.filePath(QStringLiteral("One.wav"))}, AudioFormat::mp3));
    ASSERT_TRUE(testing::waitUntil([&] { return !sounds.isBusy(); }, 10000)) << "waited for the refused MP3";
    EXPECT_TRUE(sounds.status().startsWith(QStringLiteral("One.wav: MP3 needs LAME or FFmpeg")));
}

// Quitting, and the controller's end, stop the encoder: no child outlives the program.
TEST(SoundConverterControllerTest, QuittingAndTheControllersEndEndTheEncoder) {
    QTemporaryDir folder, scratch;
    const QByteArray tmp = qgetenv("TMPDIR");
    // Temporary files of the job now land in scratch, so anything left over shows up in the check
    // at the end of each round.
    qputenv("TMPDIR", QFile::encodeName(scratch.path()));
    writeWav(folder.filePath(QStringLiteral("Voice.wav")), 8000, 1, 8000);
    const QString bin = folder.filePath(QStringLiteral("bin"));
    for (const bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "controller ended");
        const QString pidFile = folder.filePath(QStringLiteral("encoder.pid"));
        // Without this, the second round could read the first round's pid and probe a process that
        // is already gone.
        QFile::remove(pidFile);
        // exec keeps the shell's pid, so the number written by $$ is that of the sleep itself. Its
        // 30 seconds outlast the waits below, so it cannot pass by ending on its own.
        writeEncoder(bin, QStringLiteral("lame"), "echo $$ > '" + QFile::encodeName(pidFile) + "'\nexec sleep 30");
        auto sounds = std::make_unique<SoundConverterController>(QStringList{bin});
        ASSERT_TRUE(sounds->convert({folder.filePath(QStringLiteral("Voice.wav"))}, AudioFormat::mp3));
        ASSERT_TRUE(testing::waitUntil([&] { return testing::contents(pidFile).trimmed().toInt() > 0; }, 5000))
            << "waited for the encoder to start";
        const pid_t pid = testing::contents(pidFile).trimmed().toInt();
        if (quit) {
            sounds->terminate();
            EXPECT_FALSE(sounds->convert({folder.filePath(QStringLiteral("Voice.wav"))}, AudioFormat::wav));
            ASSERT_TRUE(sounds->task());
            ASSERT_TRUE(testing::waitUntil([&] { return !sounds->isBusy(); }, 5000)) << "waited for the cancelled job";
            EXPECT_EQ(sounds->status(), QStringLiteral("Cancelled."));
        } else {
            sounds.reset();
        }
        // Signal 0 delivers nothing and only probes the pid. ESRCH also requires the child to have
        // been reaped, since a zombie still counts as existing.
        EXPECT_TRUE(testing::waitUntil([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; }, 3000)) << "the encoder outlived us";
        EXPECT_TRUE(entries(scratch.path()).isEmpty());
        // Hidden files are listed too, so a partial output under a dot name would also be counted.
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.mp3")}, QDir::Files | QDir::Hidden).size(), 0);
    }
    if (tmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
}

} // namespace
} // namespace talvorn
