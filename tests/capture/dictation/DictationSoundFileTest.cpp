/*
 * Makes short sound and video files in temporary folders and checks what the recorder, the sound
 * reader and the file transcriber do with them. Generated tones pass through the recorder and back
 * through the reader, where length and size are compared, since compressed sound doesn't return
 * sample for sample. Failure cases use a fake recogniser that would hear words in any sound, so an
 * expected failure can't come from poor recognition. The last test uses the real recogniser and
 * expects the same sentence from a WAV file, a kept recording and a video.
 */
#include "TALVORN/capture/dictation/DictationFileTranscriber.h"
#include "TALVORN/capture/dictation/DictationRecorder.h"
#include "TALVORN/capture/dictation/DictationSoundFile.h"
#include "TALVORN/capture/motion/MotionMedia.h"
#include "platform/speech/SpeechRecognizerPocketSphinx.h"
#include "platform/testing/FakeSpeechRecognizer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace talvorn {
namespace {

const QString testData = QStringLiteral("/usr/share/pocketsphinx/test/data");
const QString modelRoot = QStringLiteral("/usr/share/pocketsphinx/model");

// Samples are interleaved, and the whole-number division turns a sample's index into its frame, so
// all channels carry the same 440 Hz wave: in stereo, samples 6 and 7 both belong to frame 3. The
// peak of 8,000 stays well inside the 16-bit range. One second at 44,100 Hz in stereo gives 88,200
// samples.
std::vector<qint16> tone(int rate, int channels, double seconds) {
    std::vector<qint16> samples(size_t(rate * seconds) * size_t(channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qint16(8000 * std::sin(double(i / size_t(channels)) * 440.0 * 2 * M_PI / rate));
    return samples;
}

// A 16-bit PCM WAV of the samples.
QString writeWav(const QString& path, const std::vector<qint16>& samples, int rate = 16000) {
    QByteArray bytes("RIFF");
    // The parameter is a copy, so it can be turned to little-endian in place before its bytes are
    // appended.
    const auto put32 = [&bytes](quint32 v) { bytes.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 4); };
    const auto put16 = [&bytes](quint16 v) { bytes.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 2); };
    const quint32 data = quint32(samples.size() * 2);
    // The size counts everything after the first 8 bytes: 4 for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header. Half a second at 16,000 Hz is 8,000 samples, so 16,000
    // bytes of data and 16,036 here.
    put32(36 + data);
    bytes.append("WAVEfmt ");
    put32(16);
    // The first 1 means plain PCM and the second one channel, so the samples passed in must be
    // mono.
    put16(1);
    put16(1);
    put32(quint32(rate));
    // Bytes per second, then bytes per frame and bits per sample; all three follow from mono
    // 16-bit sound and have to change together.
    put32(quint32(rate * 2));
    put16(2);
    put16(16);
    bytes.append("data");
    put32(data);
    bytes.append(reinterpret_cast<const char*>(samples.data()), qsizetype(data));
    QFile file(path);
    // A short write counts as a failure too, and the empty path tells the caller that there is no
    // file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Counts the samples the reader hands over, piece by piece. A failed read gives -1, which can't be
// mistaken for a file that holds no samples.
qsizetype samplesIn(const QString& path) {
    qsizetype count = 0;
    DictationSoundReadHandlers handlers;
    handlers.samples = [&count](const qint16*, qsizetype n) { count += n; };
    return readSoundFile(path, handlers) ? count : -1;
}

struct RecorderCase {
    const char* name;
    DictationSoundFormat format;
    const char* extension;
    QByteArray marker; // a box or chunk the file type has
    // GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
    // case.
    friend void PrintTo(const RecorderCase& c, std::ostream* os) { *os << c.name; }
};

class DictationRecorderTest : public ::testing::TestWithParam<RecorderCase> {};

TEST_P(DictationRecorderTest, KeepsTheSoundInTheFileTypeItsFormatAllows) {
    const RecorderCase& c = GetParam();
    // None of these nested folders exist yet, so the recorder has to create the whole path.
    const QString folder = QDir(testing::temporaryFolder()).filePath(QStringLiteral("made/on/demand"));
    auto recorder = DictationRecorder::make(folder, c.format);
    ASSERT_TRUE(recorder) << "no recorder for " << c.name;
    EXPECT_TRUE(recorder->name().endsWith(QLatin1String(c.extension))) << recorder->name().toStdString();
    // The part before the first dot must already be in upper case; digits and dashes pass
    // unchanged.
    EXPECT_EQ(recorder->name().section(QLatin1Char('.'), 0, 0), recorder->name().section(QLatin1Char('.'), 0, 0).toUpper());
    const std::vector<qint16> samples = tone(c.format.sampleRate, c.format.channels, 1.0);
    // In the pieces the engine writes.
    const qsizetype frames = qsizetype(samples.size()) / c.format.channels;
    // The position and length count frames, while the pointer moves by frames times channels. The
    // last piece is shorter: 16,000 frames make 15 pieces of 1,024 and one of 640.
    for (qsizetype at = 0; at < frames; at += 1024)
        recorder->write(samples.data() + at * c.format.channels, std::min<qsizetype>(1024, frames - at));
    recorder->close();
    EXPECT_FALSE(recorder->isOpen());
    recorder->write(samples.data(), 16); // after closing: nothing happens

    const QString path = QDir(folder).filePath(recorder->name());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(c.marker)) << c.name;
    const auto seconds = soundFileDuration(path);
    ASSERT_TRUE(seconds);
    // The margin leaves room for the padding that compressed formats add at the ends.
    EXPECT_NEAR(*seconds, 1.0, 0.1);
    // Read back at the recogniser's rate: one second is 16,000 samples (AAC's priming aside).
    EXPECT_NEAR(double(samplesIn(path)), 16000.0, 1200.0);
    if (c.format == DictationSoundFormat{44100, 2}) {
        // 64 kbit/s: one second of sound takes about 8 kB, far below the 176 kB it holds raw.
        EXPECT_LT(file.size(), 16000);
        // The lower bound catches a file that has its header but little or no sound.
        EXPECT_GT(file.size(), 4000);
    }
}

// Both sides of the choice are covered: an ordinary rate with one or two channels gives AAC in
// .m4a, while too high a rate or four channels gives .caf. Tests are named by index because the
// case names contain spaces and punctuation, which GoogleTest doesn't allow in test names.
INSTANTIATE_TEST_SUITE_P(
    Formats, DictationRecorderTest,
    ::testing::Values(RecorderCase{"the microphone's 16 kHz mono", {16000, 1}, ".m4a", "mp4a"},
                      RecorderCase{"44.1 kHz stereo", {44100, 2}, ".m4a", "mp4a"},
                      RecorderCase{"96 kHz is beyond AAC's rates here", {96000, 1}, ".caf", "caff"},
                      RecorderCase{"four channels", {48000, 4}, ".caf", "caff"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(DictationRecorder, NoRecorderWhereTheFolderCannotBeMade) {
    // A plain file stands where a folder is needed. That fails for every user, even root, which a
    // folder without write permission would not.
    const QString blocker = QDir(testing::temporaryFolder()).filePath(QStringLiteral("file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(DictationRecorder::make(QDir(blocker).filePath(QStringLiteral("below")), {16000, 1}));
    EXPECT_FALSE(DictationRecorder::make(QString(), {16000, 1}));
}

using Failure = DictationFileTranscriber::Failure;

struct FileCase {
    const char* name;
    // Builds the input inside the given folder and returns its path; an empty path means the setup
    // itself failed, which the test reports before transcribing.
    std::function<QString(const QString& folder)> make;
    Failure::Kind expected;
    friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

class DictationFileFailureTest : public ::testing::TestWithParam<FileCase> {};

// The fake recogniser hears one word per 1,600 samples: any sound it is given would be words.
TEST_P(DictationFileFailureTest, AFileWithoutUsableSoundSaysWhy) {
    const FileCase& c = GetParam();
    const QString path = c.make(testing::temporaryFolder());
    ASSERT_FALSE(path.isEmpty());
    platform::FakeSpeechRecognizer speech;
    speech.setTranscript(QStringLiteral("um"), 1600);
    const auto text = DictationFileTranscriber::transcribe(path, {}, QStringLiteral("en-US"), speech);
    // The message reads the text, which is possible only because it is evaluated when the check
    // fails, that is, when there is a text.
    ASSERT_FALSE(text) << c.name << ": " << text->toStdString();
    EXPECT_EQ(text.error().kind, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DictationFileFailureTest,
    ::testing::Values(
        FileCase{"a missing file", [](const QString& f) { return f + QStringLiteral("/gone.wav"); }, Failure::Kind::unreadable},
        FileCase{"text named like sound",
                 [](const QString& f) {
                     QFile file(f + QStringLiteral("/notes.m4a"));
                     // The name is returned as a copy, and the file is closed on leaving the
                     // lambda, so its content is on disk before it is read.
                     return file.open(QIODevice::WriteOnly) && file.write("just words, no sound\n") > 0 ? file.fileName() : QString();
                 },
                 Failure::Kind::unreadable},
        FileCase{"a FIFO, which would never end",
                 [](const QString& f) {
                     const QString path = f + QStringLiteral("/pipe.wav");
                     // Nobody opens the writing end, so an ordinary open for reading would block.
                     // The transcriber has to turn the pipe away instead of waiting on it.
                     return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
                 },
                 Failure::Kind::unreadable},
        FileCase{"a video without sound",
                 [](const QString& f) {
                     const QString path = f + QStringLiteral("/silent-film.mp4");
                     // Sound isn't asked for, so the finished file is a valid video with pictures
                     // only. That is why the expected failure is noSound and not unreadable.
                     auto encoder = MotionEncoder::create(path, {.width = 64, .height = 64});
                     if (!encoder)
                         return QString();
                     QImage picture(64, 64, QImage::Format_RGB32);
                     picture.fill(Qt::darkCyan);
                     for (int i = 0; i < 10; ++i)
                         static_cast<void>((*encoder)->writeFrame(picture, i));
                     // Errors from single frames are ignored above; the result of finishing
                     // decides whether there is a usable file.
                     return (*encoder)->finish() ? path : QString();
                 },
                 Failure::Kind::noSound},
        // "um" is a filler: what was heard finishes as nothing.
        FileCase{"speech that finishes as nothing",
                 [](const QString& f) { return writeWav(f + QStringLiteral("/um.wav"), tone(16000, 1, 0.5)); },
                 Failure::Kind::nothingHeard}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(DictationFileTranscriber, ALanguageWithoutAModelCannotBeTranscribed) {
    const QString path = writeWav(testing::temporaryFolder() + QStringLiteral("/a.wav"), tone(16000, 1, 0.2));
    platform::FakeSpeechRecognizer speech;
    // The sound is usable, so the missing language is the only reason to fail. The message names
    // the language in words, not by its code.
    speech.setLocales({QStringLiteral("en-US")});
    const auto text = DictationFileTranscriber::transcribe(path, {}, QStringLiteral("de-DE"), speech);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().description(), QStringLiteral("German (Germany) can't be transcribed on this computer right now."));
}

TEST(DictationFileTranscriber, CancellingStopsTheReadingAndGivesNoText) {
    const QString path = writeWav(testing::temporaryFolder() + QStringLiteral("/long.wav"), tone(16000, 1, 30));
    platform::FakeSpeechRecognizer speech;
    speech.setTranscript(QStringLiteral("never heard"), 1600);
    int looks = 0;
    double last = 0;
    // The cancel check says no five times and yes from the sixth look on, so reading has begun
    // before it is stopped. The whole file would be 480,000 samples, and both the samples fed and
    // the last progress value must fall short of the end.
    const auto text = DictationFileTranscriber::transcribe(
        path, {}, QStringLiteral("en-US"), speech, [&looks] { return ++looks > 5; }, [&last](double f) { last = f; });
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, Failure::Kind::cancelled);
    EXPECT_LT(speech.samplesFed(), 16000 * 30) << "the rest of the file was still read";
    EXPECT_LT(last, 1.0);
}

// The recogniser's own recording, read with its small turtle language model: once as a WAV file, and
// once kept by the dictation recorder as AAC, as a kept dictation is heard again, and as a video's sound.
TEST(DictationFileTranscriber, GoForwardReadsAsItsWordsFromAWavAKeptRecordingAndAVideo) {
    const QString raw = testData + QStringLiteral("/goforward.raw");
    if (!QFileInfo::exists(raw) || !QFileInfo::exists(modelRoot + QStringLiteral("/en-us/en-us")))
        TALVORN_SKIP_UNLESS_REQUIRED("pocketsphinx-testdata and pocketsphinx-en-us are not installed (scripts/install-deps installs them).");
    // The same recogniser serves the three transcriptions below, so each one has to leave it ready
    // for the next.
    platform::SpeechRecognizerPocketSphinx speech(
        QStringLiteral("en-US"), {modelRoot + QStringLiteral("/en-us/en-us"), testData + QStringLiteral("/turtle.lm.bin"),
                                  testData + QStringLiteral("/turtle.dic")});
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Two bytes make one sample; an odd byte at the end would be dropped by the division and not
    // copied.
    std::vector<qint16> sound(size_t(bytes.size() / 2));
    std::memcpy(sound.data(), bytes.constData(), sound.size() * 2);
    const QString folder = testing::temporaryFolder();

    const QString wav = writeWav(folder + QStringLiteral("/goforward.wav"), sound);
    std::vector<double> progress;
    const auto fromWav = DictationFileTranscriber::transcribe(wav, {}, QStringLiteral("en-US"), speech, {},
                                                              [&progress](double f) { progress.push_back(f); });
    ASSERT_TRUE(fromWav) << fromWav.error().description().toStdString();
    EXPECT_EQ(*fromWav, QStringLiteral("Go forward ten meters"));
    ASSERT_FALSE(progress.empty());
    // Progress may repeat a value but not fall back, and it has to end at exactly 1.0.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);

    auto recorder = DictationRecorder::make(folder, {16000, 1});
    ASSERT_TRUE(recorder);
    // The sound is mono, so samples and frames are the same count and the pointer needs no channel
    // factor.
    for (size_t at = 0; at < sound.size(); at += 1024)
        recorder->write(sound.data() + at, qsizetype(std::min<size_t>(1024, sound.size() - at)));
    recorder->close();
    const auto fromKept = DictationFileTranscriber::transcribe(QDir(folder).filePath(recorder->name()), {},
                                                               QStringLiteral("en-US"), speech);
    ASSERT_TRUE(fromKept) << fromKept.error().description().toStdString();
    EXPECT_EQ(*fromKept, QStringLiteral("Go forward ten meters"));

    // The same words as the sound of a video (48 kHz stereo AAC beside H.264 pictures).
    const QString movie = folder + QStringLiteral("/goforward.mp4");
    auto encoder = MotionEncoder::create(movie, {.width = 64, .height = 64, .sound = true});
    ASSERT_TRUE(encoder);
    const int block = (*encoder)->soundBlockSize();
    // Holds one channel at 48 kHz, made from 16 kHz by repeating each sample three times: entries
    // 0 to 2 come from sample 0, entry 3 from sample 1. Dividing by 32,768 brings the values into
    // the range from -1 to just under 1.
    std::vector<float> stereo(size_t(sound.size()) * 3);
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = float(sound[i / 3]) / 32768.0f;
    for (size_t at = 0; at < stereo.size(); at += size_t(block)) {
        const int n = int(std::min<size_t>(size_t(block), stereo.size() - at));
        // The same samples go to left and right, and the last argument places the block by its
        // first sample. Only the last block may be shorter than the encoder's block size.
        ASSERT_TRUE((*encoder)->writeSound(stereo.data() + at, stereo.data() + at, n, qint64(at)));
    }
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // At 30 pictures a second, each one covers 1,600 samples. Pictures are added while their start
    // lies before the end of the sound, so 48,000 samples would get frames 0 to 29 and the
    // pictures last as long as the speech.
    for (qint64 frame = 0; frame * 48000 / 30 < qint64(stereo.size()); ++frame)
        ASSERT_TRUE((*encoder)->writeFrame(picture, frame));
    ASSERT_TRUE((*encoder)->finish());
    const auto fromMovie = DictationFileTranscriber::transcribe(movie, {}, QStringLiteral("en-US"), speech);
    ASSERT_TRUE(fromMovie) << fromMovie.error().description().toStdString();
    EXPECT_EQ(*fromMovie, QStringLiteral("Go forward ten meters"));
}

} // namespace
} // namespace talvorn
