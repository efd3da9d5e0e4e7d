/*
 * Cuts time ranges out of a generated six-second recording and reads single pictures from it, then
 * checks the files that result. readFile lists the container's packets without decoding them, and
 * packetsKept works out from that listing how many picture packets a cut should hold.
 * RecordingPictures decodes the copy, which shows what a player would display first. The source is
 * written into a temporary folder before anything reads it, and its digest shows whether copying
 * changed it.
 */
#include "TALVORN/capture/recording/ScreenRecordingMedia.h"
#include "tests/capture/recording/RecordingMediaFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace talvorn {
namespace {

// 6 s as the recorder writes it: key frames at 0, 2 and 4 s, 10 pictures a second.
std::expected<void, QString> writeSixSeconds(const QString& path) { return testing::writeRecorderFile(path, 6); }

// A file that can't be opened leaves these defaults, so comparing it with a real recording fails
// on the codecs.
struct Reading {
    double seconds = 0;
    QList<AVCodecID> codecs;
    int picturePackets = 0;
    // Each picture packet's time and whether it is a key frame.
    QList<std::pair<double, bool>> pictures;
};

// The packets a cut from `start` to `end` keeps: from the last key frame at or before the start.
int packetsKept(const Reading& source, double start, double end)
{
    // Later key frames overwrite earlier ones, so the last one not after the start wins. With key
    // frames at pictures 0, 20 and 40, a cut from 2.5 to 4 s begins at picture 20 and counts
    // pictures 20 to 39, which is 20 packets.
    qsizetype first = 0;
    for (qsizetype i = 0; i < source.pictures.size(); ++i)
        if (source.pictures[i].second && source.pictures[i].first <= start)
            first = i;
    int kept = 0;
    // The end is exclusive: a picture at exactly `end` isn't counted.
    for (qsizetype i = first; i < source.pictures.size(); ++i)
        kept += source.pictures[i].first < end ? 1 : 0;
    return kept;
}

Reading readFile(const QString& path)
{
    Reading reading;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return reading;
    avformat_find_stream_info(input, nullptr);
    reading.seconds = double(input->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        reading.codecs.append(input->streams[i]->codecpar->codec_id);
    AVPacket* packet = av_packet_alloc();
    // Each packet read holds a reference that must be released before the next read, or its data
    // leaks.
    while (av_read_frame(input, packet) >= 0) {
        const AVStream* stream = input->streams[packet->stream_index];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++reading.picturePackets;
            // A packet's time counts ticks of its own stream's time base, so it's scaled to
            // seconds before being compared with a cut's start and end.
            reading.pictures.append({double(packet->pts) * av_q2d(stream->time_base), (packet->flags & AV_PKT_FLAG_KEY) != 0});
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    return reading;
}

QByteArray digestOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

TEST(ScreenRecordingRangeCopyTest, APartIsCopiedAsItIsFromTheKeyFrameBeforeItsStartAndPlaysFromTheStart)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("Demo.mp4"));
    ASSERT_TRUE(writeSixSeconds(source));
    const QByteArray before = digestOf(source);
    const Reading original = readFile(source);

    // `seconds` is the length that plays and `firstIndex` the picture shown at time 0. The cut
    // from 2.5 s must show picture 25 although its packets begin at picture 20. An end of 99 s
    // stops at the recording's own end, leaving about 0.7 s from 5.3 s.
    struct Case {
        double start;
        double end;
        double seconds;
        int firstIndex;
        const char* name;
    };
    // The recorder's key frames lie at 0, a little after 2 and a little after 4 s.
    const Case cases[] = {
        {0, 6, 6, 0, "Demo whole.mp4"},
        {2.1, 4, 1.9, 21, "Demo from a key frame.mp4"},
        {2.5, 4, 1.5, 25, "Demo between key frames.mov"},
        {5.3, 99, 0.72, 53, "Demo to the end.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString copy = folder.filePath(QString::fromUtf8(c.name));
        std::vector<double> steps;
        ASSERT_TRUE(copyRecordingRange(source, c.start, c.end, copy, [&](double done) { steps.push_back(done); }));
        const Reading reading = readFile(copy);
        EXPECT_NEAR(reading.seconds, c.seconds, 0.2);
        // The same tracks with the same codecs: nothing was encoded again.
        EXPECT_EQ(reading.codecs, original.codecs);
        // Pictures in the file: from the key frame at or before the start to the end, hidden before the
        // start by the edit list.
        EXPECT_EQ(reading.picturePackets, packetsKept(original, c.start, c.end));
        // Counting packets can't show that the lead-in from the key frame is hidden; only decoding
        // the picture at time 0 does.
        auto pictures = RecordingPictures::open(copy);
        ASSERT_TRUE(pictures);
        const auto first = pictures->pictureAt(0, QSize(64, 48));
        ASSERT_TRUE(first);
        EXPECT_EQ(testing::recorderFileIndex(*first), c.firstIndex);
        ASSERT_FALSE(steps.empty());
        // Progress may repeat a value but not fall, and its last report is exactly 1.
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
        EXPECT_EQ(steps.back(), 1.0);
    }
    EXPECT_EQ(digestOf(source), before);
}

TEST(ScreenRecordingRangeCopyTest, NoFileIsEverOverwrittenAndAFailedOrCancelledCopyLeavesNothing)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("Demo.mp4"));
    ASSERT_TRUE(writeSixSeconds(source));

    const QString taken = folder.filePath(QStringLiteral("Demo (trimmed).mp4"));
    {
        // The inner scope closes the file, so its bytes are on disk before the copy meets the
        // name.
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("someone else's");
    }
    const auto refused = copyRecordingRange(source, 1, 3, taken);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), QStringLiteral("A file named “Demo (trimmed).mp4” is already there."));
    QFile kept(taken);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("someone else's"));

    const QString copy = folder.filePath(QStringLiteral("copy.mp4"));
    const auto gone = copyRecordingRange(folder.filePath(QStringLiteral("deleted.mp4")), 1, 3, copy);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), QStringLiteral("The recording can't be read."));
    EXPECT_FALSE(QFile::exists(copy));

    // A range whose start equals its end holds nothing and is refused before a file appears under
    // the copy's name.
    const auto empty = copyRecordingRange(source, 4, 4, copy);
    ASSERT_FALSE(empty);
    EXPECT_FALSE(QFile::exists(copy));

    // The first ten questions are answered no and the eleventh yes, so the copy is under way when
    // it's cancelled.
    int asked = 0;
    const auto cancelled = copyRecordingRange(source, 0, 6, copy, {}, [&] { return ++asked > 10; });
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error(), QStringLiteral("The copy was cancelled."));
    EXPECT_FALSE(QFile::exists(copy));
    // The two files are the source and the one that was already there.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

TEST(ScreenRecordingRangeCopyTest, APreviewShowsThePictureOfEachMomentGoingForwardBackAndFar)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("Demo.mp4"));
    ASSERT_TRUE(writeSixSeconds(source));
    auto pictures = RecordingPictures::open(source);
    ASSERT_TRUE(pictures);
    EXPECT_NEAR(pictures->duration(), 6, 0.05);
    EXPECT_EQ(pictures->size(), QSize(96, 64));
    EXPECT_NEAR(pictures->framesPerSecond(), 10, 0.5);
    // Forward a little, forward far, back, to the very end, and the same moment twice.
    const std::pair<double, int> moments[] = {{0, 0}, {0.3, 3}, {1.1, 11}, {4.6, 46}, {0.8, 8}, {6, 59}, {6, 59}, {2.0, 20}};
    // One reader answers all the moments in turn, so a picture must not depend on the previous
    // request: after picture 46 it has to go back to 8. At 6 s, the very end, it gives the last of
    // the 60 pictures, 59.
    for (const auto& [seconds, index] : moments) {
        SCOPED_TRACE(seconds);
        const auto picture = pictures->pictureAt(seconds, QSize(48, 48));
        ASSERT_TRUE(picture);
        // 96 by 64 fitted into 48 by 48 is halved by its width, which gives 48 by 32.
        EXPECT_EQ(picture->size(), QSize(48, 32)); // fitted, its sides kept in proportion
        EXPECT_EQ(testing::recorderFileIndex(*picture), index);
    }
    EXPECT_FALSE(RecordingPictures::open(folder.filePath(QStringLiteral("missing.mp4"))));
    QFile junk(folder.filePath(QStringLiteral("junk.mp4")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    // Closing writes out the buffered bytes before the reader opens the file.
    junk.close();
    EXPECT_FALSE(RecordingPictures::open(junk.fileName()));
}

} // namespace
} // namespace talvorn
