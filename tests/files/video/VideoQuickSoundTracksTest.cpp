// Real short files in the containers and sound codecs people have (browser and screen recordings are
// VP9 or H.264 with Opus), converted to MP4 and to sound only, then read back with ffprobe: every
// picture kept, the length kept, the sound track a player would start with, and the tracks left out
// named before the conversion.
#include "TALVORN/files/video/VideoQuickConverter.h"

#include "platform/testing/FakeDefaults.h"
#include "tests/files/video/VideoFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::countFrames;
using testing::probe;
using testing::runFFmpeg;

QString value(const QStringList& lines, const QString& key)
{
    for (const QString& line : lines)
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    return {};
}

double seconds(const QString& path)
{
    // Asks for the container's duration rather than a stream's, so source and result are measured
    // alike whatever their formats.
    return value(probe(path, QStringLiteral("v"), QStringLiteral("format=duration")), QStringLiteral("duration")).toDouble();
}

TEST(VideoQuickSoundTracksTest, EveryContainerAndSoundCodecConvertsWithItsDefaultTrackAndEveryFrame)
{
    struct Case {
        const char* name;
        // How ffmpeg makes it from a 10-frame-a-second test picture (input 0) and two tones: 440 Hz at
        // 48 kHz (input 1) and 660 Hz at 44.1 kHz (input 2).
        QStringList making;
        // The sample rate of the sound that must come out: which track was chosen.
        int rate;
        // The expected note without its "file name: " prefix, which is added at the comparison.
        // Empty means the conversion must give no notes.
        QString leftOut;
    };
    const QStringList h264{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                           QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    const QStringList vp9{QStringLiteral("-c:v"), QStringLiteral("libvpx-vp9"), QStringLiteral("-deadline"), QStringLiteral("realtime"),
                          QStringLiteral("-cpu-used"), QStringLiteral("8")};
    // Explicit maps turn off ffmpeg's own stream choice. Without them the subtitle input, which is
    // opened for every case, could end up in the MKV files.
    const auto first = [](const QStringList& codec) {
        return QStringList{QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a")} + codec;
    };
    const QList<Case> cases{
        {"h264-aac.mp4", first(h264 + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")}), 48000, {}},
        {"h264-opus.mkv", first(h264 + QStringList{QStringLiteral("-c:a"), QStringLiteral("libopus")}), 48000, {}},
        {"vp9-opus.webm", first(vp9 + QStringList{QStringLiteral("-c:a"), QStringLiteral("libopus")}), 48000, {}},
        {"vp9-vorbis.webm", first(vp9 + QStringList{QStringLiteral("-c:a"), QStringLiteral("libvorbis")}), 48000, {}},
        // The second track is the default: the one a player starts with, not the first.
        {"two-tracks.mkv",
         QStringList{QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-map"),
                     QStringLiteral("2:a")} +
             h264 +
             QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-disposition:a:0"), QStringLiteral("0"),
                         QStringLiteral("-disposition:a:1"), QStringLiteral("default")},
         44100, QStringLiteral("The default sound track is kept; 1 more sound track is left out.")},
        {"subtitled.mkv",
         QStringList{QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-map"),
                     QStringLiteral("3:s")} +
             h264 + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-c:s"), QStringLiteral("srt")},
         48000, QStringLiteral("1 subtitle track is left out.")},
    };
    const QString folder = testing::temporaryFolder();
    const QString subtitles = QDir(folder).filePath(QStringLiteral("words.srt"));
    {
        // The inner block destroys the QFile, which flushes and closes it, before ffmpeg reads the
        // subtitles.
        QFile file(subtitles);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:00,000 --> 00:00:01,500\nHello\n");
    }
    platform::FakeDefaults defaults;
    VideoQuickConverter converter(defaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = QDir(folder).filePath(QString::fromLatin1(c.name));
        // The order of the inputs is fixed by the maps in the cases: 0 is the picture, 1 and 2 the
        // tones, 3 the subtitles. The case's options must follow the last input, or ffmpeg would
        // apply them to an input instead of the output. The container follows from the extension
        // of the source name.
        ASSERT_TRUE(runFFmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                          QStringLiteral("testsrc2=size=160x120:rate=10:duration=3"), QStringLiteral("-f"),
                                          QStringLiteral("lavfi"), QStringLiteral("-i"),
                                          QStringLiteral("sine=frequency=440:sample_rate=48000:duration=3"), QStringLiteral("-f"),
                                          QStringLiteral("lavfi"), QStringLiteral("-i"),
                                          QStringLiteral("sine=frequency=660:sample_rate=44100:duration=3"), QStringLiteral("-i"),
                                          subtitles} +
                              c.making + QStringList{QStringLiteral("-t"), QStringLiteral("3"), source}));
        const int frames = countFrames(source);
        // 3 seconds at 10 frames a second is about 30 frames. The lower limit keeps the later
        // equality from passing on two nearly empty files.
        ASSERT_GT(frames, 25);

        for (const auto& [format, extension] : {std::pair{VideoQuickFormat::mp4, QStringLiteral("mp4")},
                                                std::pair{VideoQuickFormat::audio, QStringLiteral("m4a")}}) {
            SCOPED_TRACE(extension.toStdString());
            QFuture<VideoQuickDirectResult> run = converter.convertFiles({source}, format, VideoQuickSize::original);
            // Stops the test on a timeout, because result() on an unfinished future would block.
            ASSERT_TRUE(testing::waitUntil([&] { return run.isFinished(); }, 60000));
            const VideoQuickDirectResult result = run.result();
            // Must be an ASSERT: first() below needs a non-empty list.
            ASSERT_EQ(result.saved.size(), 1) << result.message.value_or(QString()).toStdString();
            const QString made = result.saved.first();
            EXPECT_EQ(QFileInfo(made).suffix(), extension);
            // The message is dereferenced only when the check fails, which is when it holds a
            // value.
            EXPECT_FALSE(result.message) << result.message->toStdString();
            // Compares the whole list, so an extra note fails too. The same notes are expected for
            // both formats: "subtitled.mkv: 1 subtitle track is left out." also comes with the
            // sound-only file.
            EXPECT_EQ(result.notes, c.leftOut.isEmpty() ? QStringList()
                                                        : QStringList{QString::fromLatin1(c.name) + QStringLiteral(": ") + c.leftOut});
            const QStringList sound = probe(made, QStringLiteral("a"), QStringLiteral("stream=codec_name,sample_rate"));
            EXPECT_EQ(value(sound, QStringLiteral("codec_name")), QStringLiteral("aac"));
            // For two-tracks.mkv, 44100 shows that the 660 Hz default track was taken; 48000 would
            // mean the first one.
            EXPECT_EQ(value(sound, QStringLiteral("sample_rate")).toInt(), c.rate);
            // The sound-only result has no pictures to count.
            if (format == VideoQuickFormat::mp4) {
                EXPECT_EQ(countFrames(made), frames);
                // 0.15 seconds is one and a half frames at this rate, which leaves room for sound
                // that ends slightly off the last picture.
                EXPECT_NEAR(seconds(made), seconds(source), 0.15);
            }
            QFile::remove(made);
        }
    }
}

} // namespace
} // namespace talvorn
