/*
 * Checks reading, converting and size estimates on real files, along with the walk through a
 * movie's boxes and the sentences shown for errors. Most tests make a clip with ffmpeg in a
 * temporary folder, convert it and read the result back with the converter's own reader, with
 * ffprobe or byte by byte. Conversions run at two levels: convertInto picks a free name in a
 * folder, while convert writes to a descriptor that the test opens and closes itself. Tests of
 * failures list the folder before and after, since a failed job must leave no file. Box tests
 * build their bytes by hand, to reach sizes and counts that no encoder would write.
 */
#include "TALVORN/files/video/VideoBoxReader.h"
#include "TALVORN/files/video/VideoQuickConverter.h"
#include "TALVORN/files/video/VideoQuickMedia.h"
#include "TALVORN/output/VideoToolError.h"
#include "tests/files/video/VideoFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

#include "TALVORN/output/FileJobCause.h"
#include "TALVORN/output/ArchiveError.h"
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::makeClip;
using testing::namesIn;
using testing::probe;

TEST(VideoQuickMediaTest, ReadsAVideoASoundFileAndATurnedVideo)
{
    const QString folder = testing::temporaryFolder();
    const QString clip = makeClip(folder, QStringLiteral("clip.mp4"), QStringLiteral("320x240"), 1.0, 12);
    // The copy has the same stored pictures and only a mark to turn them, so any difference in the
    // facts comes from the mark.
    const QString turned = testing::turnedCopy(clip, QStringLiteral("turned.mp4"));
    ASSERT_TRUE(testing::runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("sine=duration=1"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                    QDir(folder).filePath(QStringLiteral("Voice.m4a"))}));

    const std::optional<VideoQuickFacts> video = VideoQuickMedia::readFacts(clip);
    ASSERT_TRUE(video);
    // Sound is coded in whole frames and can run slightly past the picture, so the length is
    // compared with a margin.
    EXPECT_NEAR(video->duration, 1.0, 0.1);
    EXPECT_EQ(video->size, QSizeF(320, 240));
    EXPECT_TRUE(video->hasAudio);
    EXPECT_TRUE(video->hasVideo);
    EXPECT_NEAR(video->frameRate, 12, 0.01);
    EXPECT_EQ(video->bytes, QFileInfo(clip).size());
    ASSERT_FALSE(video->thumbnail.isNull());
    // The small picture has the clip's own 320 by 240.
    EXPECT_EQ(video->thumbnail.size(), QSize(320, 240));

    const std::optional<VideoQuickFacts> upright = VideoQuickMedia::readFacts(turned);
    ASSERT_TRUE(upright);
    // Facts give the size as shown: 320 by 240 stored with a quarter turn reads as 240 by 320, and
    // the thumbnail below is turned to match.
    EXPECT_EQ(upright->size, QSizeF(240, 320));
    EXPECT_EQ(upright->thumbnail.size(), QSize(240, 320));

    const std::optional<VideoQuickFacts> sound = VideoQuickMedia::readFacts(QDir(folder).filePath(QStringLiteral("Voice.m4a")));
    ASSERT_TRUE(sound);
    EXPECT_FALSE(sound->hasVideo);
    EXPECT_TRUE(sound->hasAudio);
    // Without a picture the size is zero and the thumbnail null, while the file itself still
    // counts as readable.
    EXPECT_EQ(sound->size, QSizeF(0, 0));
    EXPECT_TRUE(sound->thumbnail.isNull());
}

// A playlist, a concat list or a picture would make the libraries read other files (or addresses);
// a movie whose track lives in another file is not self-contained. None of them is read.
TEST(VideoQuickMediaTest, RefusesFilesThatWouldReadOtherFiles)
{
    const QString folder = testing::temporaryFolder();
    // The files named by the two lists really exist and are valid clips. If the lists were
    // followed they would work, so a refusal can't come from a missing part.
    ASSERT_FALSE(makeClip(folder, QStringLiteral("part.ts"), QStringLiteral("160x120"), 1.0, 12).isEmpty());
    ASSERT_FALSE(makeClip(folder, QStringLiteral("part.mp4"), QStringLiteral("160x120"), 1.0, 12).isEmpty());
    // Made silent so that the movie has a single track and with it a single data reference to
    // change.
    const QString movie = makeClip(folder, QStringLiteral("outside.mov"), QStringLiteral("160x120"), 1.0, 12, {}, false);
    ASSERT_FALSE(movie.isEmpty());
    // Opening for writing empties an existing file, which lets the changed movie be written over
    // the first one below. EXPECT is used because ASSERT can't leave a lambda that returns a
    // value.
    const auto write = [&](const QString& name, const QByteArray& body) {
        QFile file(QDir(folder).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        return file.fileName();
    };
    const QString playlist =
        write(QStringLiteral("list.m3u8"), "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\npart.ts\n#EXT-X-ENDLIST\n");
    const QString concat = write(QStringLiteral("list.ffconcat"), "ffconcat version 1.0\nfile 'part.mp4'\n");
    const QString text = write(QStringLiteral("notes.txt"), "Not a video at all.\n");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = QDir(folder).filePath(QStringLiteral("frame-001.png"));
    ASSERT_TRUE(picture.save(png));

    // The movie's one data reference says "the data is in another file".
    QByteArray bytes = testing::readAll(movie);
    // Finds the box by its type text, which comes four bytes after the start of the box.
    const qsizetype dref = bytes.indexOf("dref");
    ASSERT_GT(dref, 0);
    // Finds the lowest flag byte of the first reference. The box starts 4 bytes before its type;
    // 16 bytes hold its size, type, version with flags, and entry count; 8 more hold the entry's
    // own size and type; 3 skip its version and two higher flag bytes. With "dref" at 100 the box
    // starts at 96, the entry at 112, and the byte is at 123.
    const qsizetype entryFlags = dref - 4 + 16 + 8 + 3;
    // The flag value 1 means that the data is in this same file. Checking it first shows that the
    // offset is right before the byte is overwritten.
    ASSERT_EQ(bytes.at(entryFlags), '\x01');
    bytes[entryFlags] = '\x00';
    write(QStringLiteral("outside.mov"), bytes);
    const std::optional<VideoBoxFacts> boxes = VideoBoxReader::readFile(movie);
    // The changed movie still parses as boxes, so the reader reports the outside reference itself
    // and not a damaged file.
    ASSERT_TRUE(boxes);
    EXPECT_TRUE(boxes->outsideReference);

    for (const QString& path : {playlist, concat, text, png, movie}) {
        SCOPED_TRACE(path.toStdString());
        // Both ways in are tried for each file: reading its facts here, and converting it without
        // reading the facts first below.
        EXPECT_FALSE(VideoQuickMedia::readFacts(path));
        // Opened anew with O_TRUNC on every pass, so each conversion starts on an empty output.
        const int fd = ::open(QFile::encodeName(QDir(folder).filePath(QStringLiteral("out.mp4"))).constData(),
                              O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // The descriptor stays the test's own: convert writes to it, and the test closes it
        // whether the conversion worked or not.
        const auto converted =
            VideoQuickMedia::convert(path, fd, VideoQuickFormat::mp4, VideoQuickSize::original, false, 12, {});
        ::close(fd);
        EXPECT_FALSE(converted);
    }
    // The untouched movie still reads: the refusal is the reference's.
    EXPECT_TRUE(VideoQuickMedia::readFacts(QDir(folder).filePath(QStringLiteral("part.mp4"))));
}

// One row of the table: a choice of format and size, and the picture size it must give.
struct Expected {
    VideoQuickFormat format;
    VideoQuickSize size;
    // In pixels; the rows for sound hold an invalid size, which is never compared.
    QSize picture;
};

// The table is a static inside a function, so it is built on first use. The test suite is set up
// during static initialization, where a table at file level in another source could still be
// unbuilt.
const QList<Expected>& everyFormatAtEverySize() {
    static const QSize none;
    // The clip is 1280 by 720, so larger boxes leave it alone and only the small one shrinks it,
    // to 960 by 540. GIFs have smaller widths of their own: 960 for original and uhd, then 800,
    // 640 and 480. Heights follow the 16:9 shape, as in 800 * 720 / 1280 = 450.
    static const QList<Expected> table{
        {VideoQuickFormat::mp4, VideoQuickSize::original, {1280, 720}},
        {VideoQuickFormat::mp4, VideoQuickSize::uhd, {1280, 720}},
        {VideoQuickFormat::mp4, VideoQuickSize::fullHD, {1280, 720}},
        {VideoQuickFormat::mp4, VideoQuickSize::hd, {1280, 720}},
        {VideoQuickFormat::mp4, VideoQuickSize::small, {960, 540}},
        {VideoQuickFormat::hevc, VideoQuickSize::original, {1280, 720}},
        {VideoQuickFormat::hevc, VideoQuickSize::uhd, {1280, 720}},
        {VideoQuickFormat::hevc, VideoQuickSize::fullHD, {1280, 720}},
        {VideoQuickFormat::hevc, VideoQuickSize::hd, {1280, 720}},
        {VideoQuickFormat::hevc, VideoQuickSize::small, {960, 540}},
        {VideoQuickFormat::mov, VideoQuickSize::original, {1280, 720}},
        {VideoQuickFormat::mov, VideoQuickSize::uhd, {1280, 720}},
        {VideoQuickFormat::mov, VideoQuickSize::fullHD, {1280, 720}},
        {VideoQuickFormat::mov, VideoQuickSize::hd, {1280, 720}},
        {VideoQuickFormat::mov, VideoQuickSize::small, {960, 540}},
        {VideoQuickFormat::audio, VideoQuickSize::original, none},
        {VideoQuickFormat::audio, VideoQuickSize::small, none},
        {VideoQuickFormat::gif, VideoQuickSize::original, {960, 540}},
        {VideoQuickFormat::gif, VideoQuickSize::uhd, {960, 540}},
        {VideoQuickFormat::gif, VideoQuickSize::fullHD, {800, 450}},
        {VideoQuickFormat::gif, VideoQuickSize::hd, {640, 360}},
        {VideoQuickFormat::gif, VideoQuickSize::small, {480, 270}},
    };
    return table;
}

// Every format at every size from a 1280 × 720 clip: never enlarged, turned boxes for portrait, even
// sizes, HEVC tagged hvc1, MP4 fast-start, no metadata carried over, sound kept but in GIFs. One
// conversion per case, so each is a test of its own: all of them in one took minutes on a busy machine.
class VideoQuickMediaFormats : public ::testing::TestWithParam<Expected> {};

// Makes its own clip in its own folder, so cases don't depend on each other and can run alone or
// in any order.
TEST_P(VideoQuickMediaFormats, EveryFormatAtEverySize) {
    const Expected& row = GetParam();
    const QString folder = testing::temporaryFolder();
    // Three frames are enough to check sizes and codecs. The title is planted so that the output
    // can be searched for it.
    const QString source = makeClip(folder, QStringLiteral("Holiday.mov"), QStringLiteral("1280x720"), 0.3,
                                    10, {QStringLiteral("-metadata"), QStringLiteral("title=Secret Place")});
    ASSERT_FALSE(source.isEmpty());
    // Uses the real naming rule, so a MOV made from Holiday.mov gets a name of its own and does
    // not meet its source.
    const QString base = VideoQuickConverter::outputBaseName(source, row.format, row.size);
    // The last values are: sound not muted, 12 frames a second for GIFs, and an empty stop check,
    // so nothing ends the job early.
    const auto made =
        VideoQuickConverter::convertInto(source, folder, base, row.format, row.size, false, 12, {});
    ASSERT_TRUE(made) << made.error().message().toStdString();
    EXPECT_EQ(QFileInfo(*made).suffix(), VideoQuickMedia::extension(row.format));
    const QByteArray bytes = testing::readAll(*made);
    // Searches the raw bytes, which finds the title wherever the container might have put it.
    EXPECT_FALSE(bytes.contains("Secret Place"));
    // Nothing hidden is left behind.
    for (const QString& name : namesIn(folder)) {
        // A dot at the start marks a hidden name, and namesIn lists those too.
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
    }
    if (row.format == VideoQuickFormat::gif) {
        // A GIF is not among the containers the converter itself reads.
        EXPECT_EQ(probe(*made, QStringLiteral("v"), QStringLiteral("stream=width,height")),
                  (QStringList{QStringLiteral("width=%1").arg(row.picture.width()),
                               QStringLiteral("height=%1").arg(row.picture.height())}));
        // An empty list is also what probe gives when the tool fails, but in that case the tool's
        // failure has already failed the test.
        EXPECT_TRUE(probe(*made, QStringLiteral("a"), QStringLiteral("stream=codec_name")).isEmpty());
        // Leaves before the checks that read the result with the converter's own reader.
        return;
    }
    const std::optional<VideoQuickFacts> facts = VideoQuickMedia::readFacts(*made);
    ASSERT_TRUE(facts);
    // Only the sound format drops the picture; the check on the next line holds for every format
    // that gets here.
    EXPECT_EQ(facts->hasVideo, row.format != VideoQuickFormat::audio);
    EXPECT_TRUE(facts->hasAudio);
    if (row.format != VideoQuickFormat::audio) {
        EXPECT_EQ(facts->size.toSize(), row.picture);
    }
    if (row.format == VideoQuickFormat::hevc || row.format == VideoQuickFormat::mov) {
        // The lists are compared in order, and ffprobe prints fields in its own order whatever
        // order they were asked in.
        EXPECT_EQ(probe(*made, QStringLiteral("v"), QStringLiteral("stream=codec_name,codec_tag_string")),
                  (QStringList{QStringLiteral("codec_name=hevc"), QStringLiteral("codec_tag_string=hvc1")}));
    }
    if (row.format == VideoQuickFormat::mp4) {
        EXPECT_EQ(probe(*made, QStringLiteral("v"), QStringLiteral("stream=codec_name,pix_fmt")),
                  (QStringList{QStringLiteral("codec_name=h264"), QStringLiteral("pix_fmt=yuv420p")}));
        // With the index in front of the media data, a player can start before the whole file has
        // arrived.
        EXPECT_LT(bytes.indexOf("moov"), bytes.indexOf("mdat"));
    }
    if (row.format == VideoQuickFormat::audio) {
        // The tone made by ffmpeg's sine source has one channel, and the conversion must not turn
        // it into two.
        EXPECT_EQ(probe(*made, QStringLiteral("a"), QStringLiteral("stream=codec_name,channels")),
                  (QStringList{QStringLiteral("codec_name=aac"), QStringLiteral("channels=1")}));
    }
    // Accepts 0.15 to 0.45 seconds: with so short a clip, one picture or a little sound padding is
    // a large share of the length.
    EXPECT_NEAR(facts->duration, 0.3, 0.15);
}

INSTANTIATE_TEST_SUITE_P(VideoQuickMediaTest, VideoQuickMediaFormats,
                         ::testing::ValuesIn(everyFormatAtEverySize()),
                         [](const ::testing::TestParamInfo<Expected>& info) {
                             // The name of each case is its format, an underscore and its size.
                             // GoogleTest needs case names to be unique and made of letters,
                             // digits and underscores, so a pair may stand in the table only once.
                             return (VideoQuickMedia::rawValue(info.param.format) + QLatin1Char('_') +
                                     VideoQuickMedia::rawValue(info.param.size))
                                 .toStdString();
                         });

TEST(VideoQuickMediaTest, TurnedAndPortraitPicturesFitTheBoxOnItsEnd)
{
    const QString folder = testing::temporaryFolder();
    // Stored as 1280 by 720 but shown as 720 by 1280, so the box has to be turned as well. Scaling
    // by 0.75 then gives 540 by 960.
    const QString turned = testing::turnedCopy(
        makeClip(folder, QStringLiteral("wide.mp4"), QStringLiteral("1280x720"), 0.3, 10, {}, false), QStringLiteral("turned.mp4"));
    ASSERT_FALSE(turned.isEmpty());
    // Here the base name is given directly, since this test is about the pixels and not about
    // naming.
    const auto made = VideoQuickConverter::convertInto(turned, folder, QStringLiteral("turned (540p)"), VideoQuickFormat::mp4,
                                                       VideoQuickSize::small, false, 12, {});
    ASSERT_TRUE(made);
    // Upright in the pixels themselves: no turn is left for the player.
    EXPECT_EQ(probe(*made, QStringLiteral("v"), QStringLiteral("stream=width,height")),
              (QStringList{QStringLiteral("width=540"), QStringLiteral("height=960")}));

    // A portrait picture is measured against the box on its end, so 1080 by 1920 already fits and
    // stays as it is.
    EXPECT_EQ(VideoQuickMedia::fittedSize({1080, 1920}, VideoQuickSize::fullHD), QSize(1080, 1920));
    // Exactly twice the turned box on both sides, so both sides are halved.
    EXPECT_EQ(VideoQuickMedia::fittedSize({2160, 3840}, VideoQuickSize::fullHD), QSize(1080, 1920));
    // No scaling at the original size, but both sides go down to the next even number, which
    // yuv420p needs because its colour is stored at half size.
    EXPECT_EQ(VideoQuickMedia::fittedSize({1921, 1081}, VideoQuickSize::original), QSize(1920, 1080));
    // The limit is on the width: 1920 * 800 / 1080 is 1422.2, which gives 1422.
    EXPECT_EQ(VideoQuickMedia::gifFrameSize({1080, 1920}, 800), QSize(800, 1422));
    // Narrower than the limit, so the picture is not enlarged.
    EXPECT_EQ(VideoQuickMedia::gifFrameSize({320, 240}, 800), QSize(320, 240));
}

TEST(VideoQuickMediaTest, AGIFHoldsTheFramesOfItsRateAndLoopsForever)
{
    const QString folder = testing::temporaryFolder();
    const QString source = makeClip(folder, QStringLiteral("two.mp4"), QStringLiteral("320x240"), 2.0, 25);
    ASSERT_FALSE(source.isEmpty());
    const auto made = VideoQuickConverter::convertInto(source, folder, QStringLiteral("two (GIF)"), VideoQuickFormat::gif,
                                                       VideoQuickSize::fullHD, false, 12, {});
    ASSERT_TRUE(made);
    // Two seconds at 12 frames a second make 24 frames, although the source has 25 in each second.
    EXPECT_EQ(testing::countFrames(*made), 24);
    // The application extension with a loop count of 0: repeat for ever.
    EXPECT_TRUE(testing::readAll(*made).contains(QByteArray("NETSCAPE2.0\x03\x01\x00\x00", 16)));
    // Ten minutes at 12 a second would be 7200 frames. The count is 720 because a GIF takes at
    // most the first 60 seconds.
    EXPECT_EQ(VideoQuickMedia::gifFrameCount(600, 12), 720);
    // 0.02 * 12 is 0.24, which would round to nothing; a clip with any length still gets one
    // frame.
    EXPECT_EQ(VideoQuickMedia::gifFrameCount(0.02, 12), 1);

    // A sound file has no picture to make a GIF from; nothing is left behind.
    ASSERT_TRUE(testing::runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("sine=duration=1"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                    QDir(folder).filePath(QStringLiteral("Voice.m4a"))}));
    // Taken after the sound file is made, so the comparison at the end sees only what the refused
    // conversion did.
    const QStringList before = namesIn(folder);
    const auto refused = VideoQuickConverter::convertInto(QDir(folder).filePath(QStringLiteral("Voice.m4a")), folder,
                                                          QStringLiteral("Voice (GIF)"), VideoQuickFormat::gif,
                                                          VideoQuickSize::hd, false, 12, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, VideoQuickFailure::Kind::noPicture);
    EXPECT_EQ(refused.error().message(), QStringLiteral("This file has no picture to make a GIF from."));
    EXPECT_EQ(namesIn(folder), before);
}

// A picture track without a single frame to show gives no file at all, never an empty GIF or a movie
// with an empty picture track.
TEST(VideoQuickMediaTest, AVideoWithoutFramesIsNotSaved)
{
    // Makes three files that fail for different reasons: no pictures at all, pictures that start
    // too late, and pictures that can't be decoded.
    const QString folder = testing::temporaryFolder();
    const QString source = QDir(folder).filePath(QStringLiteral("empty.mkv"));
    // Asking for 0 video frames still declares the picture track, so the file has the track but
    // nothing in it.
    ASSERT_TRUE(testing::runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("testsrc2=size=160x120:rate=10:duration=1"), QStringLiteral("-f"),
                                    QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1"),
                                    QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"),
                                    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-frames:v"),
                                    QStringLiteral("0"), QStringLiteral("-c:a"), QStringLiteral("aac"), source}));
    // A picture that only starts after the first minute gives no GIF either. The sound is short so
    // that the demuxer reads on to the picture and learns its format: this file opens, its filters are
    // built, and only the count of frames written stands between it and an empty GIF.
    const QString late = QDir(folder).filePath(QStringLiteral("late.mkv"));
    // The offset applies to the input that follows it, so it has to stand after the sound and
    // before the pictures. They then start at 61 seconds, one second past what a GIF takes.
    ASSERT_TRUE(testing::runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("sine=duration=0.2"), QStringLiteral("-itsoffset"), QStringLiteral("61"),
                                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("testsrc2=size=160x120:rate=10:duration=1"), QStringLiteral("-map"),
                                    QStringLiteral("1:v"), QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-c:v"),
                                    QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                                    QStringLiteral("-c:a"), QStringLiteral("aac"), late}));
    const std::optional<VideoQuickFacts> lateFacts = VideoQuickMedia::readFacts(late);
    // The file must be readable, with a known size, or the failure below would come from opening
    // it and not from the missing frames.
    ASSERT_TRUE(lateFacts);
    EXPECT_TRUE(lateFacts->hasVideo);
    EXPECT_EQ(lateFacts->size, QSizeF(160, 120));
    // Pictures that all wait for a key picture that never comes: the format is known, the decoder
    // gives nothing and says nothing. The movie muxers would write such a file with an empty track.
    const QString whole = QDir(folder).filePath(QStringLiteral("whole.mkv"));
    ASSERT_FALSE(makeClip(folder, QStringLiteral("whole.mkv"), QStringLiteral("160x120"), 1.0, 10).isEmpty());
    const QString keyless = QDir(folder).filePath(QStringLiteral("keyless.mkv"));
    // A stream copy with a filter that drops each packet marked as a key picture. The packets left
    // all build on pictures that are gone.
    ASSERT_TRUE(testing::runFFmpeg({QStringLiteral("-i"), whole, QStringLiteral("-c"), QStringLiteral("copy"),
                                    QStringLiteral("-bsf:v"), QStringLiteral("noise=drop=key"), keyless}));
    ASSERT_TRUE(QFile::remove(whole));
    const std::optional<VideoQuickFacts> keylessFacts = VideoQuickMedia::readFacts(keyless);
    // As with the late file, the facts must be readable so that the refusal comes from the
    // conversion itself.
    ASSERT_TRUE(keylessFacts);
    EXPECT_EQ(keylessFacts->size, QSizeF(160, 120));
    const QStringList before = namesIn(folder);
    // The late file is tried only as a GIF, because the one-minute limit belongs to that format.
    // The file without key pictures is also tried as MP4 and MOV.
    const std::pair<QString, VideoQuickFormat> cases[] = {
        {source, VideoQuickFormat::gif}, {late, VideoQuickFormat::gif},  {keyless, VideoQuickFormat::gif},
        {keyless, VideoQuickFormat::mp4}, {keyless, VideoQuickFormat::mov}};
    for (const auto& [path, format] : cases) {
        // The same file appears under several formats, so the trace names both; the format shows
        // as its number.
        SCOPED_TRACE(path.toStdString() + " as " + std::to_string(int(format)));
        // Each case uses the same base name. As nothing may be left behind, the name is free again
        // for the next one.
        const auto made = VideoQuickConverter::convertInto(path, folder, QStringLiteral("empty"), format, VideoQuickSize::hd,
                                                           false, 12, {});
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().kind, VideoQuickFailure::Kind::cantExport);
        // Compared after each case, so a file left behind is reported with the case that made it.
        EXPECT_EQ(namesIn(folder), before);
    }
}

// The output is made under a hidden name and given its own only at the end: a file that takes the
// chosen name meanwhile is never truncated or replaced, and the new file takes the next number.
TEST(VideoQuickMediaTest, AFileMadeAtTheChosenNameMeanwhileStaysByteIdentical)
{
    const QString folder = testing::temporaryFolder();
    const QString source = makeClip(folder, QStringLiteral("clip.mp4"), QStringLiteral("320x240"), 1.0, 12);
    ASSERT_FALSE(source.isEmpty());
    const QString chosen = QDir(folder).filePath(QStringLiteral("clip (converted).mp4"));
    // Atomic because the progress callback may be called from another thread; it also records that
    // the callback ran at all.
    std::atomic<bool> placed = false;
    const auto made = VideoQuickConverter::convertInto(source, folder, QStringLiteral("clip (converted)"), VideoQuickFormat::mp4,
                                                       VideoQuickSize::original, false, 12, {}, [&](double) {
                                                           // Only the first progress report places the file, as
                                                           // exchange gives back the old value and every later
                                                           // call finds true.
                                                           if (placed.exchange(true))
                                                               return;
                                                           QFile mine(chosen);
                                                           // NewOnly fails if the name already exists, so this
                                                           // also shows that the converter has not yet taken
                                                           // the chosen name while it works.
                                                           ASSERT_TRUE(mine.open(QIODevice::NewOnly));
                                                           mine.write("someone else's file");
                                                       });
    ASSERT_TRUE(made);
    // If no progress was ever reported, no file was placed and the checks below would prove
    // nothing.
    ASSERT_TRUE(placed);
    // The name was free when the job began and taken when it ended, so the number is chosen at the
    // end.
    EXPECT_EQ(*made, QDir(folder).filePath(QStringLiteral("clip (converted) 2.mp4")));
    EXPECT_EQ(testing::readAll(chosen), QByteArray("someone else's file"));
    // Just three names: the hidden working file is gone as well.
    EXPECT_EQ(namesIn(folder), (QStringList{QStringLiteral("clip (converted) 2.mp4"), QStringLiteral("clip (converted).mp4"),
                                            QStringLiteral("clip.mp4")}));
}

TEST(VideoQuickMediaTest, AStopOrAFailureLeavesOnlyWhatWasThere)
{
    const QString folder = testing::temporaryFolder();
    const QString source = makeClip(folder, QStringLiteral("clip.mp4"), QStringLiteral("320x240"), 2.0, 12);
    const QString silent = makeClip(folder, QStringLiteral("silent.mp4"), QStringLiteral("160x120"), 0.5, 12, {}, false);
    ASSERT_FALSE(source.isEmpty());
    ASSERT_FALSE(silent.isEmpty());
    // Both sources are in this list, so it must be unchanged after the stop and again after the
    // failure.
    const QStringList before = namesIn(folder);

    // The first progress report sets the flag and the stop check reads it. The stop therefore
    // arrives once the conversion has begun, not before it starts.
    std::atomic<bool> stop = false;
    const auto stopped = VideoQuickConverter::convertInto(
        source, folder, QStringLiteral("clip (converted)"), VideoQuickFormat::mp4, VideoQuickSize::original, false, 12,
        [&] { return stop.load(); }, [&](double) { stop = true; });
    ASSERT_FALSE(stopped);
    // A stop has a kind of its own, so callers can tell it from a real failure.
    EXPECT_EQ(stopped.error().kind, VideoQuickFailure::Kind::cancelled);
    EXPECT_EQ(namesIn(folder), before);

    // A different path to the same rule: the job ends because there is no sound to write, not
    // because it was asked to stop.
    const auto noSound = VideoQuickConverter::convertInto(silent, folder, QStringLiteral("silent"), VideoQuickFormat::audio,
                                                          VideoQuickSize::original, false, 12, {});
    ASSERT_FALSE(noSound);
    EXPECT_EQ(noSound.error().message(), QStringLiteral("This video has no sound to keep."));
    EXPECT_EQ(namesIn(folder), before);
}

// What a conversion leaves out is said of its own output: the default sound track is "kept" only in a
// file with sound, and a file of sound alone does not list picture tracks.
TEST(VideoQuickMediaTest, TheLeftOutTracksAreThoseOfTheChosenOutput)
{
    // Filled in by hand with one extra track of each kind; the sentence depends on these facts
    // alone, so no file is needed.
    VideoQuickFacts facts;
    facts.hasAudio = true;
    facts.hasVideo = true;
    facts.otherSound = 1;
    facts.otherPictures = 1;
    struct Case {
        VideoQuickFormat format;
        bool muted;
        QString said;
    };
    // Muting takes away the words about the kept sound track in a movie, and a GIF never has them.
    // A sound file ignores muting, since sound is all it holds, and says nothing of the extra
    // picture track.
    const Case cases[] = {
        {VideoQuickFormat::mp4, false, "The default sound track is kept; 1 more sound track and 1 more picture track are left out."},
        {VideoQuickFormat::mp4, true, "1 more sound track and 1 more picture track are left out."},
        {VideoQuickFormat::gif, false, "1 more sound track and 1 more picture track are left out."},
        {VideoQuickFormat::audio, true, "The default sound track is kept; 1 more sound track is left out."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(facts.leftOut(c.format, c.muted), c.said) << VideoQuickMedia::rawValue(c.format).toStdString() << c.muted;
    // One extra picture track remains in the facts, but a sound file would not list it, so there
    // is nothing to say.
    facts.otherSound = 0;
    EXPECT_EQ(facts.leftOut(VideoQuickFormat::audio, false), QString()) << "nothing a sound file could hold is left out";
}

// The sound-only estimate follows the sound's channels, as the encoder's rate does: a mono track is not
// estimated at the rate of two.
TEST(VideoQuickMediaTest, TheSoundOnlyEstimateIsNearTheFileMade)
{
    const QString folder = testing::temporaryFolder();
    struct Case {
        const char* name;
        QStringList extra;
        int channels;
    };
    // The sine tone is mono by itself, and "-ac 2" makes ffmpeg write it with two channels.
    const Case cases[] = {
        {"mono.mp4", {}, 1},
        {"stereo.mp4", {QStringLiteral("-ac"), QStringLiteral("2")}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Eight seconds of sound, so that the fixed cost of the container weighs little beside the
        // sound data.
        const QString source = makeClip(folder, QString::fromLatin1(c.name), QStringLiteral("160x120"), 8.0, 12, c.extra);
        ASSERT_FALSE(source.isEmpty());
        const std::optional<VideoQuickFacts> facts = VideoQuickMedia::readFacts(source);
        ASSERT_TRUE(facts);
        // The estimate is based on this count, so a wrong count is caught here before it shows up
        // as a bad ratio.
        EXPECT_EQ(facts->soundChannels, c.channels);
        const std::optional<qint64> estimate =
            VideoQuickMedia::estimateBytes(*facts, VideoQuickFormat::audio, VideoQuickSize::original, false, 12);
        ASSERT_TRUE(estimate);
        // Both cases write to the same name; O_TRUNC empties it, so the second size holds nothing
        // of the first.
        const QString made = QDir(folder).filePath(QStringLiteral("sound.m4a"));
        const int fd = ::open(QFile::encodeName(made).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const auto converted = VideoQuickMedia::convert(source, fd, VideoQuickFormat::audio, VideoQuickSize::original, false, 12, {});
        ::close(fd);
        ASSERT_TRUE(converted) << converted.error().message().toStdString();
        // The band of 0.7 to 1.4 is exactly a factor of two wide. An estimate inside it would fall
        // outside if doubled, so mono counted at the rate of stereo can't pass.
        const double ratio = double(*estimate) / double(QFileInfo(made).size());
        EXPECT_GT(ratio, 0.7) << *estimate << " estimated, " << QFileInfo(made).size() << " made";
        EXPECT_LT(ratio, 1.4) << *estimate << " estimated, " << QFileInfo(made).size() << " made";
    }
}

// A disk that fills during the job is named as the image, PDF and sound tools name it, in every format.
TEST(VideoQuickMediaTest, AFullDiskIsNamedWhateverTheFormat)
{
    const QString folder = testing::temporaryFolder();
    // WebM does not take H.264 or AAC, so the extra arguments replace both codecs. They come after
    // the usual ones and therefore win.
    const QString source = makeClip(folder, QStringLiteral("clip.webm"), QStringLiteral("320x240"), 1.0, 12,
                                    {QStringLiteral("-c:v"), QStringLiteral("libvpx"), QStringLiteral("-c:a"),
                                     QStringLiteral("libopus")});
    ASSERT_FALSE(source.isEmpty());
    // The formats are written in different ways, and each must pass on the cause of a failed write
    // instead of a general failure.
    for (const VideoQuickFormat format : {VideoQuickFormat::mp4, VideoQuickFormat::gif, VideoQuickFormat::audio}) {
        SCOPED_TRACE(VideoQuickMedia::rawValue(format).toStdString());
        // Every write to /dev/full fails as on a full disk.
        const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const auto converted = VideoQuickMedia::convert(source, fd, format, VideoQuickSize::original, false, 12, {});
        ::close(fd);
        ASSERT_FALSE(converted);
        // The kind is checked as well as the words, because callers can act on the kind.
        EXPECT_EQ(converted.error().kind, VideoQuickFailure::Kind::diskFull);
        EXPECT_EQ(converted.error().message(), fileJobCauseSentence(FileJobCause::diskFull));
        EXPECT_EQ(converted.error().message(), ArchiveError::writeFailed(ENOSPC).message) << "the other tools' words";
    }
    // The same mapping without a conversion: a read-only file system is reported as a folder that
    // refuses the file.
    EXPECT_EQ(VideoQuickFailure::ofWrite(EROFS).message(), fileJobCauseSentence(FileJobCause::folderRefuses));
}

TEST(VideoQuickMediaTest, BoxReaderCountsEntriesAndSeesProtection)
{
    // Builds a box: a 4-byte size with the highest byte first, then the type, then the body. The
    // size counts its own 8 header bytes, so a body of 4 bytes gives 12, written as 00 00 00 0C.
    const auto box = [](const QByteArray& type, const QByteArray& body) {
        QByteArray size(4, '\0');
        const quint32 length = quint32(body.size() + 8);
        for (int i = 0; i < 4; ++i)
            size[i] = char((length >> (24 - 8 * i)) & 0xFF);
        return size + type + body;
    };
    // Version and flags, all zero. The length is given because a plain C string would end at the
    // first zero byte.
    const QByteArray fullHeader("\0\0\0\0", 4);
    const QByteArray two("\0\0\0\2", 4);
    // A picture entry has 78 bytes of fixed fields after its header, and inner boxes start only
    // after them. The second entry has the type for protected pictures and holds the box that
    // describes the protection.
    const QByteArray entries = box("avc1", QByteArray(78, '\0')) + box("encv", QByteArray(78, '\0') + box("sinf", {}));
    const QByteArray table = box("stsd", fullHeader + two + entries);
    // The sample table lies five boxes deep, so the walk must go down through each of them to
    // reach it.
    const QByteArray movie = box("moov", box("trak", box("mdia", box("minf", box("stbl", table)))));
    const VideoBoxFacts facts = VideoBoxReader::readMovie(movie);
    EXPECT_TRUE(facts.hasMovie);
    EXPECT_EQ(facts.tracks, 1);
    // Counts the entries of one table, not the tracks: this one track has two.
    EXPECT_EQ(facts.mostSampleEntries, 2);
    EXPECT_TRUE(facts.encrypted);
    EXPECT_FALSE(facts.outsideReference);
    // A box claiming more than there is ends the walk without reading past the end.
    QByteArray cut = movie;
    // The highest byte of the size becomes 0x7F, so the box claims about 2 GB while only a few
    // hundred bytes are there.
    cut[0] = char(0x7F);
    EXPECT_FALSE(VideoBoxReader::readMovie(cut).hasMovie);
}

// Box sizes and counts near 2^32 and past it: each ends the walk at that box, inside the bytes.
TEST(VideoQuickMediaTest, BoxSizesAndCountsNear32BitsEndTheWalkInsideTheBytes)
{
    // Writes a number with the highest byte first in the given width: be(1, 4) is 00 00 00 01.
    const auto be = [](quint64 value, int bytes) {
        QByteArray out(bytes, '\0');
        for (int i = 0; i < bytes; ++i)
            out[i] = char((value >> (8 * (bytes - 1 - i))) & 0xFF);
        return out;
    };
    const auto box = [&](const QByteArray& type, const QByteArray& body) { return be(quint64(body.size()) + 8, 4) + type + body; };
    // A size field of 1 means that the real size follows the type in 8 bytes. The size is passed
    // in and not worked out, so it can be wrong: for a body of 8 bytes the true value would be 24.
    const auto wide = [&](const QByteArray& type, quint64 size, const QByteArray& body) {
        return be(1, 4) + type + be(size, 8) + body;
    };
    const QByteArray track = box("trak", box("tkhd", be(1, 4)));
    // Each case puts one bad box after a good track. A bad size on the track itself leaves the
    // count at 1. In the last two cases the track is well formed and only a count inside it is
    // wrong, so it is counted and the total is 2. The one reference present says that its data is
    // inside the file, yet the result is an outside reference, because the table claims entries
    // that are not there.
    const struct {
        const char* label;
        QByteArray inside; // after one well-formed track
        int tracks;
        bool outsideReference;
    } cases[] = {
        {"a size of 2^32 - 1", be(0xFFFFFFFFu, 4) + "trak" + QByteArray(8, '\0'), 1, false},
        {"a 64-bit size of 2^32 + 16", wide("trak", (quint64(1) << 32) + 16, QByteArray(8, '\0')), 1, false},
        {"a 64-bit size of 2^64 - 1", wide("trak", ~quint64(0), QByteArray(8, '\0')), 1, false},
        {"a 64-bit size of 2^63", wide("trak", quint64(1) << 63, QByteArray(8, '\0')), 1, false},
        {"a 64-bit size smaller than its header", wide("trak", 15, QByteArray(8, '\0')), 1, false},
        {"a sample table counting 2^32 - 1 entries",
         box("trak", box("stbl", box("stsd", be(0, 4) + be(0xFFFFFFFFu, 4) + box("avc1", QByteArray(8, '\0'))))), 2, false},
        {"a data reference table counting 2^32 - 1 entries",
         box("trak", box("dinf", box("dref", be(0, 4) + be(0xFFFFFFFFu, 4) + box("url ", be(1, 4))))), 2, true},
    };
    for (const auto& c : cases) {
        const VideoBoxFacts facts = VideoBoxReader::readMovie(box("moov", track + c.inside));
        // The movie box itself is sound, so a bad box inside it does not undo what was found
        // before.
        EXPECT_TRUE(facts.hasMovie) << c.label;
        EXPECT_EQ(facts.tracks, c.tracks) << c.label;
        EXPECT_EQ(facts.outsideReference, c.outsideReference) << c.label;
    }
    // Picks the sample table case by its place in the list, so a case added before it would shift
    // the index. The good track is left out, as it has no table.
    const VideoBoxFacts counted = VideoBoxReader::readMovie(box("moov", cases[5].inside));
    // The table claims 2^32 - 1 entries and holds one; the count reported is held at 2^20, which
    // is 1048576.
    EXPECT_EQ(counted.mostSampleEntries, 1 << 20);

    // The same sizes on the file's top-level boxes: the file is refused, nothing is read past its end.
    const QString folder = testing::temporaryFolder();
    // Each bad box is followed by a complete, valid movie. Finding that movie would mean that the
    // walk had stepped over a box whose end it can't know.
    for (const QByteArray& top : {be(0xFFFFFFFFu, 4) + "free" + QByteArray(8, '\0'),
                                  wide("free", (quint64(1) << 32) + 8, {}), wide("moov", ~quint64(0), {})}) {
        const QString path = QDir(folder).filePath(QStringLiteral("wide.mp4"));
        QFile file(path);
        // The same name is used on every pass, so the file is emptied before the next bytes go in.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(top + box("moov", track));
        file.close();
        // readFile gives no facts at all for such a file, unlike readMovie, which returns facts
        // that say no movie was found.
        EXPECT_FALSE(VideoBoxReader::readFile(path)) << top.toHex().constData();
    }
}

TEST(VideoToolErrorTest, EachCaseSaysItsOwnSentence)
{
    // Longer than the 180 characters that an item's name may take in a sentence, so the cut shows
    // in the first check.
    const QString longName(200, QLatin1Char('v'));
    EXPECT_EQ(VideoToolError::item(longName, QStringLiteral("It can't be read.")).message,
              longName.left(180) + QStringLiteral(": It can't be read."));
    // The reason is set into the middle of the sentence, so it is passed without a capital and
    // without a full stop.
    EXPECT_EQ(VideoToolError::verification(QStringLiteral("the duration differs")).message,
              QStringLiteral("The converted video did not pass verification: the duration differs. Try another preset."));
    // The sentence is a general one: the sample number handed in does not appear in it.
    EXPECT_EQ(VideoToolError::unreadableSample(QStringLiteral("audio"), 4, false).message,
              QStringLiteral("A video or audio sample could not be read completely. Try another preset or an intact source."));
    // Only the beginning is compared here and on the next line, so the rest of these two sentences
    // can change without failing the test.
    EXPECT_TRUE(VideoToolError::limit().message.startsWith(QStringLiteral("Choose at most 8 local videos, 128 MiB each")));
    EXPECT_TRUE(VideoToolError::unsupported().message.startsWith(QStringLiteral("Choose a self-contained SDR H.264 or HEVC")));
    EXPECT_EQ(VideoToolError::busy().message, QStringLiteral("Wait for the current video operation to finish or cancel it."));
    EXPECT_EQ(VideoToolError::changed().message,
              QStringLiteral("A source or prepared video changed. Choose the videos again and prepare a new preview."));
    // The sentence must not name a platform that the reader isn't using.
    EXPECT_FALSE(VideoToolError::unavailable().message.contains(QStringLiteral("Mac")));
}

} // namespace
} // namespace talvorn
