/*
 * Checks which movies the video tool accepts and how it measures them. Clips are made with FFmpeg,
 * and some cases are then built by editing bytes: padded adds length, patched overwrites a few
 * bytes inside a box. The first test reads accepted files, the second runs a table of refused ones
 * through inspect, and the last calls validate on hand-filled values, which tests the limits
 * exactly without any file.
 */
#include "TALVORN/files/video/VideoToolInfo.h"
#include "tests/files/video/VideoFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::makeClip;
using testing::runFFmpeg;

QString writeText(const QString& folder, const QString& name, const QByteArray& body)
{
    QFile file(QDir(folder).filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body);
    // The file is closed when it is destroyed on return, which flushes the bytes, so callers may
    // read the path at once.
    return file.fileName();
}

// A copy of `path` grown to exactly `bytes` by a trailing free box, which players skip.
QString padded(const QString& path, const QString& name, qint64 bytes)
{
    QByteArray data = testing::readAll(path);
    // room is the length of the whole added box. A box starts with a four-byte size and a
    // four-byte type, so fewer than 8 bytes cannot be added.
    const qint64 room = bytes - data.size();
    EXPECT_GE(room, 8);
    QByteArray header(4, '\0');
    // The size is written with its highest byte first, as MP4 boxes need: a room of 4660, or
    // 0x1234, becomes 00 00 12 34.
    for (int i = 0; i < 4; ++i)
        header[i] = char((quint32(room) >> (24 - 8 * i)) & 0xFF);
    data += header + "free" + QByteArray(room - 8, '\0');
    return writeText(QFileInfo(path).absolutePath(), name, data);
}

// A copy with `bytes` written `offset` bytes after the first mention of the box's type.
QString patched(const QString& path, const QString& name, const QByteArray& box, qsizetype offset, const QByteArray& bytes)
{
    QByteArray data = testing::readAll(path);
    const qsizetype at = data.indexOf(box);
    EXPECT_GT(at, 0);
    // offset counts from the first letter of the type, so 4 is the first byte after it. The new
    // bytes replace the same number of old ones, which keeps box sizes and file positions valid.
    data.replace(at + offset, bytes.size(), bytes);
    return writeText(QFileInfo(path).absolutePath(), name, data);
}

TEST(VideoToolInspectTest, TakesSelfContainedH264AndHEVCAndMeasuresThemAsShown)
{
    const QString folder = testing::temporaryFolder();
    const QString avc = makeClip(folder, QStringLiteral("avc.mp4"), QStringLiteral("320x240"), 1.0, 24);
    // FFmpeg tags HEVC in MP4 as hev1 unless told otherwise. The hvc1 tag makes this file
    // acceptable, while the refusal table has one without it.
    const QString hvc = makeClip(folder, QStringLiteral("hvc.mov"), QStringLiteral("320x240"), 1.0, 24,
                                 {QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-x265-params"),
                                  QStringLiteral("log-level=error"), QStringLiteral("-tag:v"), QStringLiteral("hvc1")});
    ASSERT_FALSE(avc.isEmpty());
    ASSERT_FALSE(hvc.isEmpty());
    const QString turned = testing::turnedCopy(avc, QStringLiteral("turned.mp4"));

    const auto info = VideoToolInspect::inspect(avc);
    ASSERT_TRUE(info) << info.error().message.toStdString();
    EXPECT_EQ(info->width, 320);
    EXPECT_EQ(info->height, 240);
    EXPECT_NEAR(info->duration, 1.0, 0.1);
    EXPECT_NEAR(info->frameRate, 24, 0.01);
    EXPECT_EQ(info->audioChannels, 1);
    EXPECT_EQ(info->audioSampleRate, 48000.0);
    EXPECT_NEAR(info->videoDuration, 1.0, 0.1);
    ASSERT_TRUE(info->audioDuration);
    EXPECT_NEAR(*info->audioDuration, 1.0, 0.1);

    EXPECT_TRUE(VideoToolInspect::inspect(hvc));
    const auto upright = VideoToolInspect::inspect(turned);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width, 240);
    EXPECT_EQ(upright->height, 320);
}

TEST(VideoToolInspectTest, RefusesEveryFileTheToolCannotTakeWithItsSentence)
{
    const QString folder = testing::temporaryFolder();
    const QStringList tone{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1")};
    const QStringList picture{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc2=size=160x120:rate=10:duration=1")};
    const QStringList h264{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                           QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    // Small clips that differ from an accepted one only in the extra arguments, so a refusal can
    // be put down to those.
    const auto small = [&](const QString& name, const QStringList& extra, bool sound = true) {
        return makeClip(folder, name, QStringLiteral("160x120"), 1.0, 10, extra, sound);
    };
    const auto file = [&](const QString& name) { return QDir(folder).filePath(name); };

    const QString srt = writeText(folder, QStringLiteral("words.srt"), "1\n00:00:00,000 --> 00:00:00,900\nHello\n");
    const QString chapters =
        writeText(folder, QStringLiteral("chapters.txt"),
                  ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Two\n");
    // Both inputs are mapped by hand so that the subtitles become a track next to the picture.
    ASSERT_TRUE(runFFmpeg(picture + QStringList{QStringLiteral("-i"), srt, QStringLiteral("-map"), QStringLiteral("0"),
                                                QStringLiteral("-map"), QStringLiteral("1")} +
                          h264 + QStringList{QStringLiteral("-c:s"), QStringLiteral("mov_text"), file(QStringLiteral("text.mp4"))}));
    ASSERT_TRUE(runFFmpeg(picture + QStringList{QStringLiteral("-i"), chapters, QStringLiteral("-map"), QStringLiteral("0"),
                                                QStringLiteral("-map_chapters"), QStringLiteral("1")} +
                          h264 + QStringList{file(QStringLiteral("chapters.mp4"))}));
    // Without the maps FFmpeg would pick a single audio stream, and the file would not have two
    // sound tracks.
    ASSERT_TRUE(runFFmpeg(picture + tone + tone +
                          QStringList{QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"),
                                      QStringLiteral("-map"), QStringLiteral("2")} +
                          h264 + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), file(QStringLiteral("two sounds.mp4"))}));
    // No sound, so the first dref and stsd that patched finds belong to the video track.
    const QString avc = small(QStringLiteral("plain.mov"), {}, false);
    ASSERT_FALSE(avc.isEmpty());

    struct Row {
        const char* name;
        QString path;
        VideoToolError::Kind kind;
    };
    // Offsets in the two patched rows count from the box type. In dref, type, version with flags,
    // entry count, entry size and entry type take 4 bytes each, and the entry's version takes 1,
    // so its flags lie at 21 to 23. Clearing the last one drops the mark for data held in the same
    // file. In stsd, 4 + 8 + 4 passes the type, the version with the count, and the entry's size,
    // and lands on the entry's type.
    const QList<Row> table{
        {"hev1", small(QStringLiteral("hev1.mp4"), {QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-x265-params"),
                                                    QStringLiteral("log-level=error")}),
         VideoToolError::Kind::unsupported},
        {"PQ", small(QStringLiteral("pq.mp4"), {QStringLiteral("-color_trc"), QStringLiteral("smpte2084"), QStringLiteral("-color_primaries"),
                                                QStringLiteral("bt2020"), QStringLiteral("-colorspace"), QStringLiteral("bt2020nc")}),
         VideoToolError::Kind::unsupported},
        {"HLG", small(QStringLiteral("hlg.mp4"), {QStringLiteral("-color_trc"), QStringLiteral("arib-std-b67")}),
         VideoToolError::Kind::unsupported},
        {"SAR 4:3", small(QStringLiteral("sar.mp4"), {QStringLiteral("-vf"), QStringLiteral("setsar=4/3")}),
         VideoToolError::Kind::unsupported},
        {"text track", file(QStringLiteral("text.mp4")), VideoToolError::Kind::unsupported},
        {"timecode track", small(QStringLiteral("timecode.mov"), {QStringLiteral("-timecode"), QStringLiteral("01:00:00:00")}),
         VideoToolError::Kind::unsupported},
        {"chapters", file(QStringLiteral("chapters.mp4")), VideoToolError::Kind::unsupported},
        {"two sound tracks", file(QStringLiteral("two sounds.mp4")), VideoToolError::Kind::unsupported},
        {"601 s", makeClip(folder, QStringLiteral("long.mp4"), QStringLiteral("64x48"), 601, 1, {}, false),
         VideoToolError::Kind::limit},
        {"4096 x 2176", makeClip(folder, QStringLiteral("wide.mp4"), QStringLiteral("4096x2176"), 1, 1, {}, false),
         VideoToolError::Kind::limit},
        {"128 MiB + 1", padded(avc, QStringLiteral("big.mov"), videoToolFileLimit + 1), VideoToolError::Kind::limit},
        // The one data reference says "elsewhere"; the sample entry says "encrypted".
        {"outside reference", patched(avc, QStringLiteral("outside.mov"), "dref", 23, QByteArray(1, '\0')),
         VideoToolError::Kind::unsupported},
        {"encrypted entry", patched(avc, QStringLiteral("encrypted.mov"), "stsd", 4 + 8 + 4, "encv"),
         VideoToolError::Kind::unsupported},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // A clip that could not be made has no path and might be refused for that alone, so it
        // must fail here.
        ASSERT_FALSE(row.path.isEmpty());
        const auto refused = VideoToolInspect::inspect(row.path);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, row.kind);
        EXPECT_EQ(refused.error().message,
                  row.kind == VideoToolError::Kind::limit ? VideoToolError::limit().message : VideoToolError::unsupported().message);
    }
    // The same movie at exactly 128 MiB is taken.
    EXPECT_TRUE(VideoToolInspect::inspect(padded(avc, QStringLiteral("full.mov"), videoToolFileLimit)));
}

TEST(VideoToolInspectTest, TheAcceptanceRuleHoldsItsEdges)
{
    // These values sit on the limits: 4096x2160, 600 s and 120 frames a second all pass. The video
    // track may run slightly longer: 600.05 is taken here and 600.11 is refused below, while the
    // movie's own duration is already refused at 600.01.
    VideoToolInfo info{4096, 2160, 600, 120, 2, 48000.0, 0, 600.05, 0.0, 600.0};
    EXPECT_TRUE(info.validate());
    VideoToolInfo portrait = info;
    portrait.width = 2160;
    portrait.height = 4096;
    EXPECT_TRUE(portrait.validate());
    const auto kindOf = [](const VideoToolInfo& changed) -> std::optional<VideoToolError::Kind> {
        const auto valid = changed.validate();
        if (valid)
            return std::nullopt;
        return valid.error().kind;
    };
    using K = VideoToolError::Kind;
    // Each case starts again from the accepted values, so an earlier change cannot cause a later
    // refusal.
    VideoToolInfo row = info;
    row.height = 2161;
    EXPECT_EQ(kindOf(row), K::limit);
    row = info;
    // Few pixels but one side too long: the sides are limited on their own, not only the area.
    row.width = 4097;
    row.height = 100;
    EXPECT_EQ(kindOf(row), K::limit);
    row = info;
    row.frameRate = 120.01;
    EXPECT_EQ(kindOf(row), K::limit);
    row = info;
    row.duration = 600.01;
    EXPECT_EQ(kindOf(row), K::limit);
    row = info;
    row.videoDuration = 600.11;
    EXPECT_EQ(kindOf(row), K::limit);
    row = info;
    row.audioChannels = 6;
    EXPECT_EQ(kindOf(row), K::unsupported);
    row = info;
    row.audioSampleRate = 7999;
    EXPECT_EQ(kindOf(row), K::unsupported);
    row = info;
    // No channels while a sample rate and audio times are still set contradicts itself. After this
    // check row is kept, not reset: with those three cleared it is a valid silent movie.
    row.audioChannels = 0;
    EXPECT_EQ(kindOf(row), K::unsupported);
    row.audioSampleRate.reset();
    row.audioStart.reset();
    row.audioDuration.reset();
    EXPECT_EQ(kindOf(row), std::nullopt);
}

} // namespace
} // namespace talvorn
