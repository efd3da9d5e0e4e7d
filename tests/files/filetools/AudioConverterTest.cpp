/*
 * Converts real sounds and checks what ends up on disk: the shape read back, the names chosen, the
 * bytes of the source and whether anything was left behind. Conversion tests write a source into a
 * temporary folder, call convert and look at the result through readShape, ffprobe or a byte
 * comparison. The fixture points TMPDIR at a second folder, which tests list afterwards to find
 * private folders that were not removed. MP3 tests pass convert the folders to search for an
 * encoder and put shell scripts there under the names lame or ffmpeg, so a test decides how the
 * encoder behaves.
 */
#include "TALVORN/files/filetools/AudioConverter.h"

#include "tests/files/filetools/SoundFixtures.h"
#include "tests/files/video/VideoFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <signal.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::contents;
using testing::entries;
using testing::writeEncoder;
using testing::writeWav;

class AudioConverterTest : public ::testing::Test {
protected:
    // The old TMPDIR is kept before it is replaced, because the variable belongs to the whole
    // process and would otherwise carry over into the tests that run later.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid() && scratch.isValid());
        m_tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(scratch.path()));
    }
    void TearDown() override {
        // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
        // both end up unset here.
        if (m_tmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmp);
    }
    QString path(const QString& name) const { return folder.filePath(name); }

    // Holds the sources, the results beside them and the encoder scripts. It is deleted with the
    // fixture, so files a test leaves here need no clean-up.
    QTemporaryDir folder;
    // Stands for the user's temporary directory, so a private folder left behind is seen.
    QTemporaryDir scratch;

private:
    QByteArray m_tmp;
};

TEST_F(AudioConverterTest, EveryWrittenFormatKeepsRateChannelsAndLengthAndLeavesOnlyTheNewFile) {
    struct Source {
        int rate, channels, frames;
    };
    // One second of stereo at 44100 Hz and about 1.36 seconds of mono at 22050 Hz, so a converter
    // that always wrote one fixed rate or channel count would fail on one of them.
    for (const Source s : {Source{44100, 2, 44100}, Source{22050, 1, 30000}}) {
        // A fresh folder for each source makes the name Talk.wav free again and lets the listing
        // at the end name exactly two files.
        QTemporaryDir here;
        const QString source = here.filePath(QStringLiteral("Talk.wav"));
        writeWav(source, s.rate, s.channels, s.frames);
        const QByteArray before = contents(source);
        for (const AudioFormat format : {AudioFormat::m4a, AudioFormat::alac, AudioFormat::flac, AudioFormat::aiff}) {
            SCOPED_TRACE(AudioConverter::title(format).toStdString() + " at " + std::to_string(s.rate));
            const auto made = AudioConverter::convert(source, format);
            ASSERT_TRUE(made) << made.error().message().toStdString();
            const auto shape = AudioConverter::readShape(*made);
            ASSERT_TRUE(shape);
            EXPECT_EQ(shape->sampleRate, s.rate);
            EXPECT_EQ(shape->channels, s.channels);
            // Length is compared within a tolerance in both directions, since a lossy codec works
            // in blocks and may give back a few frames more or fewer than it was given.
            EXPECT_GE(shape->frames, s.frames - AudioConverter::readBackTolerance);
            EXPECT_LE(shape->frames, s.frames + AudioConverter::readBackTolerance);
            // AAC and ALAC both end in .m4a. Were the first result left in place, the second would
            // be numbered, and the listing at the end would find more than the two WAV files.
            QFile::remove(*made);
        }
        // WAV to WAV is a second file beside the first, sample for sample, never the first written over.
        const auto copy = AudioConverter::convert(source, AudioFormat::wav);
        ASSERT_TRUE(copy);
        EXPECT_EQ(QFileInfo(*copy).fileName(), QStringLiteral("Talk 2.wav"));
        const auto copied = AudioConverter::readShape(*copy);
        ASSERT_TRUE(copied);
        EXPECT_EQ(copied->frames, s.frames);
        // The samples are the last frames * channels * 2 bytes, at two bytes a sample: 44100 * 2 *
        // 2 = 176400 for the first source and 30000 * 1 * 2 = 60000 for the second. Comparing from
        // the right leaves the headers out.
        EXPECT_EQ(contents(*copy).right(s.frames * s.channels * 2), before.right(s.frames * s.channels * 2));
        EXPECT_EQ(contents(source), before);
        // A space sorts before a dot, which is why the numbered copy comes first in the list.
        EXPECT_EQ(entries(here.path()), (QStringList{QStringLiteral("Talk 2.wav"), QStringLiteral("Talk.wav")}));
    }
}

// A 24-bit source stays 24 bits deep in every format that holds it, and its low bits survive a WAV
// copy; AAC takes what it takes, and a 16-bit source stays 16.
TEST_F(AudioConverterTest, ADeepSourceKeepsItsDepthWhereTheFormatHoldsIt) {
    QTemporaryDir here;
    const QString deep = here.filePath(QStringLiteral("Deep.wav"));
    // A quiet tone: its samples are below what 16 bits can tell apart from silence in part.
    ASSERT_TRUE(QProcess::execute(QStringLiteral("ffmpeg"),
                                  {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1,volume=-80dB"),
                                   QStringLiteral("-c:a"), QStringLiteral("pcm_s24le"), deep}) == 0)
        << "ffmpeg makes the 24-bit source";
    const QString shallow = here.filePath(QStringLiteral("Shallow.wav"));
    writeWav(shallow, 44100, 2, 44100);
    // Gives the first sound stream's values as bare text joined by bars. ffprobe prints fields in
    // its own order, not the order asked for, so the text reads codec, bits_per_sample,
    // bits_per_raw_sample. If ffprobe can't start the text is empty and matches no expected value.
    const auto depth = [](const QString& path) {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                                QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                                                QStringLiteral("stream=codec_name,bits_per_raw_sample,bits_per_sample"),
                                                QStringLiteral("-of"), QStringLiteral("compact=p=0:nk=1"), path});
        probe.waitForFinished(30000);
        return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    };
    struct Case {
        QString source;
        AudioFormat format;
        QString expected;
    };
    // FLAC and ALAC report 0 bits per sample because a compressed sample has no fixed size, so
    // their depth shows in the last field. PCM gives it in the middle one. AIFF stores big-endian
    // samples, hence pcm_s24be where WAV has pcm_s24le.
    const QList<Case> cases{
        {deep, AudioFormat::flac, QStringLiteral("flac|0|24")},
        {deep, AudioFormat::wav, QStringLiteral("pcm_s24le|24|24")},
        {deep, AudioFormat::aiff, QStringLiteral("pcm_s24be|24|24")},
        {deep, AudioFormat::alac, QStringLiteral("alac|0|24")},
        {shallow, AudioFormat::flac, QStringLiteral("flac|0|16")},
        {shallow, AudioFormat::wav, QStringLiteral("pcm_s16le|16|N/A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QFileInfo(c.source).fileName().toStdString() + " as " + AudioConverter::title(c.format).toStdString());
        const auto made = AudioConverter::convert(c.source, c.format);
        ASSERT_TRUE(made) << made.error().message().toStdString();
        EXPECT_EQ(depth(*made), c.expected);
        if (c.source == deep && c.format == AudioFormat::wav) {
            // One second of mono at 48000 Hz with three bytes a sample is 144000 bytes. A detour
            // through 16 bits would lose the lowest byte of each sample and show here.
            EXPECT_EQ(contents(*made).right(48000 * 3), contents(deep).right(48000 * 3)) << "every bit of the samples kept";
        }
        QFile::remove(*made);
    }
    // Only success is asked of AAC, as there is no depth to hold it to.
    const auto aac = AudioConverter::convert(deep, AudioFormat::m4a);
    ASSERT_TRUE(aac) << aac.error().message().toStdString();
}

TEST_F(AudioConverterTest, ANameTakenIsNumberedAndTheSourceIsUntouched) {
    writeWav(path(QStringLiteral("Voice.wav")), 48000, 1, 24000);
    const auto m4a = AudioConverter::convert(path(QStringLiteral("Voice.wav")), AudioFormat::m4a);
    ASSERT_TRUE(m4a);
    EXPECT_EQ(QFileInfo(*m4a).fileName(), QStringLiteral("Voice.m4a"));
    const QByteArray before = contents(*m4a);
    // Both formats use .m4a, so the wanted name is that of the source itself. Voice.m4a counts as
    // taken and the result becomes Voice 2.m4a, which keeps the source from being written over
    // while it is read.
    const auto alac = AudioConverter::convert(*m4a, AudioFormat::alac);
    ASSERT_TRUE(alac) << alac.error().message().toStdString();
    EXPECT_EQ(QFileInfo(*alac).fileName(), QStringLiteral("Voice 2.m4a"));
    EXPECT_EQ(contents(*m4a), before);
}

TEST_F(AudioConverterTest, AnUnreadableSourceWritesNothing) {
    QFile noise(path(QStringLiteral("Noise.wav")));
    ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
    noise.write(QByteArray(4000, 'x'));
    noise.close();
    // MP3 is tried as well as FLAC because it goes through an outside encoder. The script exists
    // and would exit 0, so the failure can't be put down to an absent encoder. The section call
    // drops the last part of the script's path, turning bin/lame into bin, the folder to search.
    for (const AudioFormat format : {AudioFormat::flac, AudioFormat::mp3}) {
        const auto made = AudioConverter::convert(noise.fileName(), format, {}, {writeEncoder(path("bin"), "lame", "exit 0")
                                                                                         .section('/', 0, -2)});
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().error, AudioConvertError::unreadable);
    }
    // The bin folder is the test's own, made for the script. Anything further would be output
    // written before the source proved unreadable.
    EXPECT_EQ(entries(folder.path()), (QStringList{QStringLiteral("Noise.wav"), QStringLiteral("bin")}));
    EXPECT_TRUE(entries(scratch.path()).isEmpty());

    // A video without a sound track is read, and said to have no sound rather than to be unreadable.
    const QString silent = talvorn::testing::makeClip(folder.path(), QStringLiteral("Silent.mp4"), QStringLiteral("160x120"),
                                                      0.5, 12, {}, false);
    ASSERT_FALSE(silent.isEmpty());
    for (const AudioFormat format : {AudioFormat::flac, AudioFormat::mp3}) {
        // The lame script from the loop above is still in bin, so for MP3 too the answer has to
        // come from the source and not from the search for an encoder.
        const auto made = AudioConverter::convert(silent, format, {}, {path("bin")});
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().error, AudioConvertError::noSound);
        EXPECT_EQ(made.error().message(), QStringLiteral("This file has no sound to convert."));
    }
    EXPECT_EQ(entries(folder.path()),
              (QStringList{QStringLiteral("Noise.wav"), QStringLiteral("Silent.mp4"), QStringLiteral("bin")}));
}

TEST_F(AudioConverterTest, TheEncoderIsLameBeforeFFmpegAndItsAbsenceIsSaidFirst) {
    const QString first = path(QStringLiteral("first")), second = path(QStringLiteral("second"));
    writeEncoder(first, QStringLiteral("ffmpeg"), "exit 0");
    writeEncoder(second, QStringLiteral("lame"), "exit 0");
    QDir().mkpath(path(QStringLiteral("third")));
    QFile plain(path(QStringLiteral("third/lame")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly)); // not executable: passed over
    plain.close();
    // The search prefers lame across all the folders before it settles for ffmpeg. Here third/lame
    // is skipped for lack of the execute bit, first/ffmpeg is passed over although its folder
    // comes earlier, and second/lame is chosen.
    const auto encoder = AudioConverter::mp3Encoder({path(QStringLiteral("third")), first, second});
    ASSERT_TRUE(encoder);
    EXPECT_TRUE(encoder->isLame);
    EXPECT_EQ(encoder->path, QDir(second).filePath(QStringLiteral("lame")));
    // The sound comes on the encoder's standard input, so the arguments say its rate and channels.
    EXPECT_EQ(AudioConverter::mp3Arguments(44100, 2, "b.mp3", true).join(' '),
              QStringLiteral("--quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m j -V 2 - b.mp3"));
    // A rate that needs three decimals must not be rounded: 11025 Hz is 11.025. One channel also
    // changes the mode from j to m.
    EXPECT_EQ(AudioConverter::mp3Arguments(11025, 1, "b.mp3", true).join(' '),
              QStringLiteral("--quiet -r -s 11.025 --bitwidth 16 --signed --little-endian -m m -V 2 - b.mp3"));
    // FFmpeg gets the rate in Hz, and s16le says what LAME's bit width, sign and byte order flags
    // say. With -nostdin it does not take the sound on its input for keyboard commands, and -n
    // keeps it from writing over a file.
    EXPECT_EQ(AudioConverter::mp3Arguments(22050, 1, "b.mp3", false).join(' '),
              QStringLiteral("-nostdin -loglevel error -n -f s16le -ar 22050 -ac 1 -i pipe:0 -vn -codec:a libmp3lame -q:a 2 b.mp3"));

    writeWav(path(QStringLiteral("Voice.wav")), 8000, 1, 8000);
    // The source is sound and third holds only the lame that can't be run, so the encoder is the
    // one thing lacking. The folders passed in replace any search of the machine, or an installed
    // lame would change the outcome.
    const auto made = AudioConverter::convert(path(QStringLiteral("Voice.wav")), AudioFormat::mp3, {}, {path("third")});
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().error, AudioConvertError::noMP3Encoder);
    EXPECT_TRUE(made.error().message().contains(QStringLiteral("sudo apt install lame")));
    EXPECT_TRUE(entries(scratch.path()).isEmpty());
}

// The encoder writes in the private folder; a file that appears meanwhile at the chosen name is not ours.
TEST_F(AudioConverterTest, AFileMadeAtTheChosenNameMeanwhileStaysByteIdentical) {
    // The script below hands over to the command at exactly this path.
    if (!QFileInfo(QStringLiteral("/usr/bin/ffmpeg")).isExecutable())
        GTEST_SKIP() << "FFmpeg's command is not installed here";
    writeWav(path(QStringLiteral("Voice.wav")), 44100, 2, 44100);
    const QString theirs = path(QStringLiteral("Voice.mp3"));
    const QString bin = path(QStringLiteral("bin"));
    // The script takes the name Voice.mp3 once the conversion is already under way, then becomes
    // the real FFmpeg through exec, which keeps the same standard input and exit status. The
    // quoted "$@" passes each argument on whole, even with spaces in it.
    writeEncoder(bin, QStringLiteral("ffmpeg"),
                 "printf theirs > '" + QFile::encodeName(theirs) + "'\nexec /usr/bin/ffmpeg \"$@\"");
    const auto made = AudioConverter::convert(path(QStringLiteral("Voice.wav")), AudioFormat::mp3, {}, {bin});
    ASSERT_TRUE(made) << made.error().message().toStdString();
    // Voice.mp3 was free when the conversion began and taken when the encoder finished. The name
    // therefore has to be settled when the finished file is put in place, and the next free one is
    // Voice 2.mp3.
    EXPECT_EQ(QFileInfo(*made).fileName(), QStringLiteral("Voice 2.mp3"));
    EXPECT_EQ(contents(theirs), QByteArray("theirs"));
    const auto shape = AudioConverter::readShape(*made);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->channels, 2);
    // Only the lower end is checked, since an MP3 is made of whole blocks with padding and may
    // come out longer than its source.
    EXPECT_GE(shape->frames, 44100 - AudioConverter::mp3ReadBackTolerance);
    EXPECT_TRUE(entries(scratch.path()).isEmpty());
}

// The encoder is handed the source's samples unchanged on its standard input, with no sound file
// written on the way. MP3 has no 96 kHz and no surround: a 96 kHz sound comes back resampled and is
// judged by its length; a 5.1 sound is refused with the reason before the encoder runs.
TEST_F(AudioConverterTest, Mp3TakesTheSamplesOnItsInputResamplesA96kHzSoundAndRefusesSurround) {
    const QString bin = path(QStringLiteral("bin"));
    // Touched when the script starts, then overwritten with a listing of the folder it was told to
    // write in. Its presence shows that the encoder ran, and its text shows what lay in that
    // folder.
    const QString ran = path(QStringLiteral("encoder.ran"));
    // Receives all of the script's standard input. The loop over the arguments that follows does
    // nothing but leave the last one in the variable out, which is the path to write.
    const QString taken = path(QStringLiteral("taken.raw"));
    const QString resampled = path(QStringLiteral("resampled.wav"));
    writeWav(resampled, 48000, 2, 48000);
    // Stands in for the encoder's own resampling: the same second at 48 kHz. What the private
    // folder holds while it runs is listed beside what it was given.
    writeEncoder(bin, QStringLiteral("lame"),
                 "touch '" + QFile::encodeName(ran) + "'\ncat > '" + QFile::encodeName(taken) + "'\nfor out; do :; done\n" +
                     "ls -A \"$(dirname \"$out\")\" > '" + QFile::encodeName(ran) + "'\ncat '" +
                     QFile::encodeName(resampled) + "' > \"$out\"");
    // One second again: 96000 frames at 96000 Hz against 48000 frames at 48000 Hz in the file the
    // script gives back. Comparing frame counts would reject this result, while comparing lengths
    // accepts it.
    writeWav(path(QStringLiteral("Studio.wav")), 96000, 2, 96000);
    const auto made = AudioConverter::convert(path(QStringLiteral("Studio.wav")), AudioFormat::mp3, {}, {bin});
    ASSERT_TRUE(made) << made.error().message().toStdString();
    EXPECT_EQ(QFileInfo(*made).fileName(), QStringLiteral("Studio.mp3"));
    const QByteArray source = contents(path(QStringLiteral("Studio.wav")));
    // A plain PCM WAV header takes 44 bytes, so what follows it is the samples alone, 96000 * 2 *
    // 2 = 384000 bytes.
    EXPECT_EQ(contents(taken), source.mid(44)) << "the encoder was not given the sound's own samples";
    // The listing is made before the script writes its output, and ls -A prints nothing for an
    // empty folder.
    EXPECT_EQ(contents(ran), QByteArray()) << "a file was written for the encoder to read";

    // Removed so that finding it again can only mean the encoder was started for the surround
    // sound.
    QFile::remove(ran);
    writeWav(path(QStringLiteral("Film.wav")), 48000, 6, 4800);
    const auto surround = AudioConverter::convert(path(QStringLiteral("Film.wav")), AudioFormat::mp3, {}, {bin});
    ASSERT_FALSE(surround);
    EXPECT_EQ(surround.error().error, AudioConvertError::tooManyChannels);
    EXPECT_TRUE(surround.error().message().contains(QStringLiteral("at most two channels")));
    EXPECT_FALSE(QFileInfo::exists(ran)) << "the encoder ran for a sound it cannot hold";
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Film.mp3"))));
}

// A sound longer than what is kept ahead of the encoder is still being fed when the encoder quits
// unread or the user cancels: neither may hold the conversion up or take TALVORN down.
TEST_F(AudioConverterTest, AFailingOrCancelledEncoderLeavesNoMp3AndNoFolder) {
    writeWav(path(QStringLiteral("Voice.wav")), 16000, 1, 16000);
    writeWav(path(QStringLiteral("Talk.wav")), 16000, 1, 90 * 16000);
    // Ninety seconds at 16000 Hz and two bytes a sample are 2880000 bytes. Should encoderFeedAhead
    // grow past half of that, this stops the test before the two Talk.wav cases quietly lose their
    // meaning.
    ASSERT_GT(QFileInfo(path(QStringLiteral("Talk.wav"))).size(), 2 * AudioConverter::encoderFeedAhead);
    const QString bin = path(QStringLiteral("bin"));
    // Put in place whole, so the cancel it sets off never finds it empty.
    const QString pidFile = path(QStringLiteral("encoder.pid"));
    struct Case {
        const char* what;
        const char* source;
        QByteArray body;
        bool cancel;
        AudioConvertError error;
    };
    // Leaves half a file before it fails, so there is something for the conversion to clean away.
    const QByteArray quits = "for out; do :; done\nprintf half > \"$out\"\nexit 1";
    // The shell writes its own process number, and exec keeps that number for sleep, so the file
    // names the process that has to be gone in the end. The script never reads its input, so a
    // long sound fills the pipe and stays half fed.
    const QByteArray hangs =
        "echo $$ > '" + QFile::encodeName(pidFile) + ".new'\nmv '" + QFile::encodeName(pidFile) + ".new' '" +
        QFile::encodeName(pidFile) + "'\nfor out; do :; done\nprintf half > \"$out\"\nexec sleep 30";
    const Case cases[] = {
        {"exit 1 once fed", "Voice.wav", "cat > /dev/null\n" + quits, false, AudioConvertError::unwritable},
        {"exit 1 unread", "Talk.wav", quits, false, AudioConvertError::unwritable},
        {"cancel once fed", "Voice.wav", hangs, true, AudioConvertError::cancelled},
        {"cancel while feeding", "Talk.wav", hangs, true, AudioConvertError::cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file left by the case before would cancel this conversion before its encoder started,
        // and would name a process that is already gone.
        QFile::remove(pidFile);
        writeEncoder(bin, QStringLiteral("lame"), c.body);
        const ArchiveCancellation cancellation = [&] { return c.cancel && QFileInfo::exists(pidFile); };
        const auto made = AudioConverter::convert(path(QString::fromLatin1(c.source)), AudioFormat::mp3, cancellation, {bin});
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().error, c.error);
        EXPECT_TRUE(entries(scratch.path()).isEmpty());
        // Hidden files are listed too, so a half-written file under a dotted name would be
        // noticed.
        EXPECT_FALSE(QDir(folder.path()).entryList({QStringLiteral("*.mp3")}, QDir::Files | QDir::Hidden).size());
        if (c.cancel) {
            const pid_t pid = contents(pidFile).trimmed().toInt();
            // Text that is no number becomes 0, and kill takes 0 or a negative number for a group
            // of processes instead of one.
            ASSERT_GT(pid, 0);
            // Signal 0 is not delivered; it only asks whether the process exists, and ESRCH says
            // it does not. A process that has ended but was not yet waited for still exists, so
            // this also shows that the encoder was collected.
            EXPECT_TRUE(testing::waitUntil([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; }, 3000))
                << "the encoder outlived the cancel";
        }
    }
}

TEST_F(AudioConverterTest, TheSweepRemovesOnlyThePrivateFoldersAKilledConversionLeft) {
    const QDir temporary(scratch.path());
    // The inner folder with a file in it shows that removal goes all the way down, since a plain
    // rmdir fails on a folder that is not empty.
    ASSERT_TRUE(temporary.mkpath(QStringLiteral("TALVORN-mp3-left/inner")));
    writeWav(temporary.filePath(QStringLiteral("TALVORN-mp3-left/inner/sound.wav")), 8000, 1, 800);
    ASSERT_TRUE(temporary.mkpath(QStringLiteral("TALVORN-other")));
    // A file of the prefix's name and a link to another folder are no folders of a conversion.
    QFile plain(temporary.filePath(QStringLiteral("TALVORN-mp3-file")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("kept")));
    // Were the link followed, the sweep would delete a folder outside the temporary one. Both the
    // link and the folder it points to are checked afterwards.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("kept")), temporary.filePath(QStringLiteral("TALVORN-mp3-link"))));

    // Another running TALVORN's conversion holds its folder locked: it is not a left one.
    ASSERT_TRUE(temporary.mkpath(QStringLiteral("TALVORN-mp3-busy")));
    // A flock belongs to the open file, not to the process, so the sweep's own open of this folder
    // meets the lock although the test runs in the same process. Closing this descriptor, the only
    // one, lets the lock go.
    const int busy = ::open(QFile::encodeName(temporary.filePath(QStringLiteral("TALVORN-mp3-busy"))).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    AudioConverter::sweepScratchFolders(scratch.path());

    EXPECT_EQ(temporary.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({QStringLiteral("TALVORN-mp3-busy"), QStringLiteral("TALVORN-mp3-file"),
                           QStringLiteral("TALVORN-mp3-link"), QStringLiteral("TALVORN-other")}));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("kept"))).isDir());
    // Once its conversion has let go, it is swept.
    ::close(busy);
    AudioConverter::sweepScratchFolders(scratch.path());
    EXPECT_FALSE(QFileInfo::exists(temporary.filePath(QStringLiteral("TALVORN-mp3-busy"))));
}

} // namespace
} // namespace talvorn
