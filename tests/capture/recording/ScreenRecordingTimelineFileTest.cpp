/*
 * Takes recordings whose pictures stop before their sound and checks that the last picture is held
 * to the end in a new file that replaces the draft. writeDraft makes such drafts, and readBack
 * decodes their pictures but keeps the sound packets raw, so a reading from before can be compared
 * with one from after. heldEnd tells whether a draft needs holding and until when; holdPictures
 * does the work through a copying function that a test can replace with one that fails or dies.
 * Inodes, file bytes and folder listings show whether the draft was replaced or left alone. The
 * last test runs the same step through the controller.
 */
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/capture/recording/ScreenRecordingFileStore.h"
#include "TALVORN/capture/recording/ScreenRecordingMedia.h"
#include "TALVORN/capture/recording/ScreenRecordingTimeline.h"
#include "TALVORN/capture/recording/ScreenRecordingVideoWriter.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "tests/capture/recording/RecordingMediaFixture.h"
#include "tests/capture/recording/ScriptedRecordingCapture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace talvorn {
namespace {

using Timeline = ScreenRecordingTimeline;
using Codec = ScreenRecordingVideoWriter::Codec;

// A draft as the recorder writes it: `pictures` frames at 10 fps, each a grey level of its index and
// the last one red, and sound tracks of a tone that go on for `soundSeconds`.
struct Draft {
    // The defaults need holding: ten pictures at 10 a second end at about 1 s, while the sound
    // goes on to 3 s.
    int pictures = 10;
    double soundSeconds = 3;
    int soundTracks = 1;
    Codec codec = Codec::h264;
};

// Returns nothing because the ASSERT macros need a void function. Such a failure leaves only this
// helper, not the test that called it.
void writeDraft(const QString& path, const Draft& draft)
{
    ScreenRecordingVideoWriter::Settings settings;
    settings.path = path;
    settings.width = 160;
    settings.height = 120;
    settings.framesPerSecond = 10;
    settings.codec = draft.codec;
    settings.soundTracks = draft.soundTracks;
    auto writer = ScreenRecordingVideoWriter::open(settings);
    ASSERT_TRUE(writer) << writer.error().toStdString();
    // The picture's number is also its place in time: picture 7 belongs at 0.7 s.
    for (int n = 0; n < draft.pictures; ++n) {
        QImage picture(160, 120, QImage::Format_RGB32);
        // With ten pictures the greys run from 0 to 160 in steps of 20, and picture 9 is red, so a
        // repeated last picture can't be mistaken for another one.
        picture.fill(n + 1 == draft.pictures ? QColor(230, 20, 20) : QColor(n * 20, n * 20, n * 20));
        ASSERT_TRUE((*writer)->append(picture, n));
    }
    const qint64 frames = qint64(draft.soundSeconds * ScreenRecordingVideoWriter::soundRate);
    // Two floats per frame, left and right: 3 s make 144000 frames and 288000 floats.
    std::vector<float> tone(size_t(frames) * 2);
    for (qint64 i = 0; i < frames; ++i)
        tone[size_t(i) * 2] = tone[size_t(i) * 2 + 1] = float(0.3 * std::sin(2 * M_PI * 440 * double(i) / 48000));
    for (int track = 0; track < draft.soundTracks; ++track)
        ASSERT_TRUE((*writer)->appendSound(track, tone.data(), frames));
    // The file is complete only after this, so it comes before any reading.
    ASSERT_TRUE((*writer)->finish());
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Red and green are enough here: they are about equal in a grey picture and far apart in a red
// one.
struct Picture {
    double seconds;
    int red;
    int green;
};
// `duration` is the whole file's and `picturesEnd` the picture track's. The gap between the two is
// what holding the last picture closes.
struct Reading {
    double duration = 0;
    double picturesEnd = 0;
    AVCodecID pictureCodec = AV_CODEC_ID_NONE;
    std::vector<Picture> pictures;
    // Every sound packet of each track: its time in seconds and its bytes.
    std::vector<std::vector<std::pair<double, QByteArray>>> sound;
};

// Reads a file back with FFmpeg: its tracks, every decoded picture's time and colour, and the sound
// packets as stored.
Reading readBack(const QString& path)
{
    Reading reading;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return reading;
    avformat_find_stream_info(context, nullptr);
    reading.duration = double(context->duration) / AV_TIME_BASE;
    int video = -1;
    // Maps a stream's number to its place in `reading.sound`, with -1 for streams that aren't
    // sound. Pictures in stream 0 and sound in 1 and 2 give -1, 0, 1.
    std::vector<int> soundIndex(context->nb_streams, -1);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && video < 0) {
            video = int(i);
            reading.pictureCodec = stream->codecpar->codec_id;
            // A missing start time is marked by a huge negative value, which would ruin the sum
            // below, so it counts as 0.
            const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
            reading.picturesEnd = double(start + stream->duration) * av_q2d(stream->time_base);
        } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            soundIndex[i] = int(reading.sound.size());
            reading.sound.emplace_back();
        }
    }
    // Stays null for a file without pictures; the draining step below is then skipped, and freeing
    // a null decoder does nothing.
    AVCodecContext* decoder = nullptr;
    if (video >= 0) {
        const AVCodec* codec = avcodec_find_decoder(context->streams[video]->codecpar->codec_id);
        decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, context->streams[video]->codecpar);
        avcodec_open2(decoder, codec, nullptr);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            // The centre pixel in Y′CbCr back to red and green, roughly: enough to tell grey from red.
            const int x = frame->width / 2;
            const int y = frame->height / 2;
            // Brightness has a value for each pixel, but the colour planes are halved both ways:
            // pixel (80, 60) has its colour at (40, 30). A colour value of 128 is neutral, so grey
            // gives the same number for red and green.
            const double luma = frame->data[0][y * frame->linesize[0] + x];
            const double cr = frame->data[2][(y / 2) * frame->linesize[2] + x / 2] - 128.0;
            const double cb = frame->data[1][(y / 2) * frame->linesize[1] + x / 2] - 128.0;
            const double seconds = double(frame->best_effort_timestamp) * av_q2d(context->streams[video]->time_base);
            reading.pictures.push_back({seconds, int(luma + 1.4 * cr), int(luma - 0.34 * cb - 0.71 * cr)});
        }
    };
    while (av_read_frame(context, packet) >= 0) {
        const AVStream* stream = context->streams[packet->stream_index];
        if (packet->stream_index == video) {
            avcodec_send_packet(decoder, packet);
            receive();
        } else if (soundIndex[size_t(packet->stream_index)] >= 0) {
            // The bytes are copied into the array, because the packet's own buffer is released at
            // the end of this pass.
            reading.sound[size_t(soundIndex[size_t(packet->stream_index)])].emplace_back(
                double(packet->pts) * av_q2d(stream->time_base), QByteArray(reinterpret_cast<const char*>(packet->data), packet->size));
        }
        av_packet_unref(packet);
    }
    // An empty packet makes the decoder hand over the pictures it still holds. Without this the
    // held picture at the very end could be missing from the reading.
    if (decoder) {
        avcodec_send_packet(decoder, nullptr);
        receive();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&context);
    return reading;
}

// The same draft with its pictures shown turned by `degrees`, its packets copied as they are.
void remuxTurned(const QString& from, const QString& to, double degrees)
{
    AVFormatContext* input = nullptr;
    ASSERT_GE(avformat_open_input(&input, QFile::encodeName(from).constData(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
    AVFormatContext* output = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&output, nullptr, "mp4", QFile::encodeName(to).constData()), 0);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(output, nullptr);
        avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar);
        // Clears the input's codec tag so that the MP4 writer chooses one that suits its own
        // container.
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[i]->time_base;
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            // The turn is stored as a matrix of nine 32-bit numbers beside the stream. It has to
            // be set before the header is written, and the pictures themselves stay as they were.
            auto* matrix = reinterpret_cast<int32_t*>(av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            av_display_rotation_set(matrix, degrees);
        }
    }
    ASSERT_GE(avio_open(&output->pb, QFile::encodeName(to).constData(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(output, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input, packet) >= 0) {
        // Writing the header may change an output stream's time base, so times are converted with
        // the value it has now, not the one set above.
        av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                             output->streams[packet->stream_index]->time_base);
        // The byte position belongs to the input file and means nothing in the output.
        packet->pos = -1;
        // This call takes over the packet's data and leaves the packet blank, so there's nothing
        // to release before the next read.
        av_interleaved_write_frame(output, packet);
    }
    // The trailer completes the MP4's index, so it must be written while the output is still open.
    av_write_trailer(output);
    av_packet_free(&packet);
    // Freeing the output context doesn't close its file, so the file is closed first.
    avio_closep(&output->pb);
    avformat_free_context(output);
    avformat_close_input(&input);
}

// Gives no value both for a file that can't be opened and for one whose pictures carry no turn.
std::optional<double> rotationOf(const QString& path)
{
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    avformat_find_stream_info(context, nullptr);
    std::optional<double> degrees;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (context->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        // The matrix belongs to the stream, so the angle is taken from it before the file is
        // closed.
        if (const uint8_t* matrix = av_stream_get_side_data(context->streams[i], AV_PKT_DATA_DISPLAYMATRIX, nullptr))
            degrees = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    }
    avformat_close_input(&context);
    return degrees;
}

class ScreenRecordingTimelineFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString draft() const { return m_folder.filePath(QStringLiteral("output.mp4")); }
    // Includes hidden entries, because the temporary copy's name starts with a dot and would
    // otherwise go unnoticed.
    QStringList entries() const { return QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
    // Tells a file that was replaced from one that was kept: another file moved over the name
    // brings its own inode. A missing file gives 0.
    static ino_t inode(const QString& path)
    {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
    }

    // Each test gets a new folder, which is removed with its contents when the test ends.
    QTemporaryDir m_folder;
};

TEST_F(ScreenRecordingTimelineFileTest, PicturesThatStopEarlyAreHeldToTheEndWithTheSoundUnchanged)
{
    for (const Codec codec : {Codec::h264, Codec::hevc}) {
        SCOPED_TRACE(codec == Codec::hevc ? "HEVC" : "H.264");
        QFile::remove(draft());
        writeDraft(draft(), {10, 3, 2, codec});
        const Reading before = readBack(draft());
        // Makes sure the draft really has the gap: pictures to about 1 s and sound to about 3 s.
        // Otherwise the checks below could pass without anything being held.
        ASSERT_LT(before.picturesEnd, 1.05);
        ASSERT_GT(before.duration, 2.9);

        const auto end = Timeline::heldEnd(draft());
        ASSERT_TRUE(end);
        EXPECT_NEAR(end->seconds(), before.duration, 0.001);
        // Read before holding, since afterwards the draft's name stands for another file.
        const ino_t was = inode(draft());
        ASSERT_TRUE(Timeline::holdPictures(draft()));
        EXPECT_NE(inode(draft()), was) << "a new file took the draft's name";
        EXPECT_EQ(entries(), QStringList{QStringLiteral("output.mp4")}) << "no hidden copy is left behind";

        const Reading after = readBack(draft());
        EXPECT_EQ(after.pictureCodec, codec == Codec::hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
        EXPECT_NEAR(after.duration, before.duration, 0.01);
        EXPECT_NEAR(after.picturesEnd, end->seconds(), 0.01) << "the pictures reach the end";
        ASSERT_EQ(before.pictures.size(), 10u);
        ASSERT_EQ(after.pictures.size(), 11u) << "every picture, and the last one once more";
        for (size_t n = 0; n < 10; ++n)
            EXPECT_NEAR(after.pictures[n].seconds, before.pictures[n].seconds, 0.0001) << "times are kept, picture " << n;
        const Picture held = after.pictures.back();
        // The added picture sits one sixtieth of a second before the end and fills what is left.
        // For an end at 3 s that is about 2.983 s; the earlier last picture stays on screen until
        // then.
        EXPECT_NEAR(held.seconds, end->seconds() - 1.0 / 60, 0.001) << "held at end − 1/60 s";
        EXPECT_GT(held.red, 150);
        EXPECT_LT(held.green, 90) << "the held picture is the last one, red";
        ASSERT_EQ(after.sound.size(), 2u);
        // Times are compared exactly as well as bytes, so even a small shift of the sound would
        // fail.
        EXPECT_EQ(after.sound, before.sound) << "sound packets are copied byte for byte, at their times";
        EXPECT_TRUE(verifyMedia(draft(), true)) << "the held copy is saved like any recording";
    }
    // A turned draft stays turned.
    QFile::remove(draft());
    const QString upright = m_folder.filePath(QStringLiteral("upright.mp4"));
    writeDraft(upright, {10, 3, 1});
    // The turned draft is made from an upright one, since writeDraft has no setting for a turn.
    remuxTurned(upright, draft(), 90);
    QFile::remove(upright);
    const std::optional<double> turned = rotationOf(draft());
    // Only the size of the angle is checked, because setting and reading it count in opposite
    // directions. The comparison after holding includes the sign.
    ASSERT_TRUE(turned && std::abs(*turned) == 90.0);
    ASSERT_TRUE(Timeline::holdPictures(draft()));
    EXPECT_EQ(rotationOf(draft()), turned);
    EXPECT_NEAR(readBack(draft()).picturesEnd, readBack(draft()).duration, 0.01);

    // Just past a quarter second (pictures to 2.0214 s, sound to 2.2913 s) is held too.
    QFile::remove(draft());
    writeDraft(draft(), {20, 2.27, 1});
    // Here the gap is about 0.27 s, just over the quarter second that is still left alone.
    EXPECT_TRUE(Timeline::heldEnd(draft()));
}

TEST_F(ScreenRecordingTimelineFileTest, DraftsThatNeedNothingOrCannotBeReadAreLeftUntouched)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    const std::vector<Case> cases{
        {"pictures as long as the sound", [](const QString& path) { writeDraft(path, {30, 3, 1}); }},
        // Pictures to 2.0214 s, sound to 2.2713 s in the container: 0.2499 s.
        {"a gap of a quarter second", [](const QString& path) { writeDraft(path, {20, 2.25, 1}); }},
        {"no picture track",
         [](const QString& path) {
             ASSERT_TRUE(testing::writeRecordingFixture(path, {.video = false, .soundTracks = 1}));
         }},
        {"not an MP4",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // Has the letters of an MP4's opening box but none of its structure, so it fails in
             // reading, not in finding the file.
             file.write("ftyp but nothing more");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(draft());
        c.make(draft());
        // Bytes and inode are both kept: the bytes would reveal a change made in place, the inode
        // a replacement by an identical copy.
        const QByteArray bytes = bytesOf(draft());
        const ino_t was = inode(draft());
        EXPECT_FALSE(Timeline::heldEnd(draft()));
        // False also covers a draft that needs nothing, so a caller can't take it as a failure
        // alone.
        EXPECT_FALSE(Timeline::holdPictures(draft()));
        EXPECT_EQ(bytesOf(draft()), bytes);
        EXPECT_EQ(inode(draft()), was);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("output.mp4")});
    }
    EXPECT_FALSE(Timeline::heldEnd(m_folder.filePath(QStringLiteral("missing.mp4"))));
}

TEST_F(ScreenRecordingTimelineFileTest, AFailedCopyLeavesTheDraftAsItWasAndNoHiddenCopy)
{
    writeDraft(draft(), {10, 3, 1});
    const QByteArray bytes = bytesOf(draft());
    QString tried;
    // A copy that gets halfway, then fails.
    const auto failing = [&](const QString& source, Timeline::MediaTime end, const QString& destination)
        -> std::expected<void, QString> {
        // Keeps the path that holdPictures chose, so its name and folder can be checked once the
        // call is over.
        tried = destination;
        EXPECT_EQ(source, draft());
        EXPECT_GT(end.seconds(), 2.9);
        QFile partial(destination);
        EXPECT_TRUE(partial.open(QIODevice::WriteOnly));
        // Leaves a real partial file behind, which holdPictures has to remove when the copy
        // reports its failure.
        partial.write(bytes.left(1000));
        return std::unexpected(QStringLiteral("The disk is full."));
    };
    EXPECT_FALSE(Timeline::holdPictures(draft(), failing));
    EXPECT_TRUE(QFileInfo(tried).fileName().startsWith(QStringLiteral(".held-")));
    EXPECT_TRUE(tried.endsWith(QStringLiteral(".mp4")));
    // The copy must lie beside the draft, because a rename can replace a file in one step only
    // within one file system.
    EXPECT_EQ(QFileInfo(tried).absolutePath(), QFileInfo(draft()).absolutePath());
    // The opening ".held-" has 6 characters and ".mp4" has 4, which leaves 36 for the part that
    // differs between copies.
    EXPECT_EQ(QFileInfo(tried).fileName().size(), 6 + 36 + 4);
    EXPECT_EQ(bytesOf(draft()), bytes);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("output.mp4")});

    // The copy's own failures are sentences, and it never writes over a file.
    const QString taken = m_folder.filePath(QStringLiteral(".held-taken.mp4"));
    // Creates an empty file; the temporary object closes it at the end of the statement.
    QFile(taken).open(QIODevice::WriteOnly);
    const auto refused = Timeline::copy(draft(), {3, 1}, taken);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), QStringLiteral("The recording could not be finished: Its temporary copy already exists."));
    EXPECT_EQ(bytesOf(taken), QByteArray());
    // Nor through a link left where the copy goes, even one that points at nothing yet.
    const QString elsewhere = m_folder.filePath(QStringLiteral("elsewhere.mp4"));
    const QString linked = m_folder.filePath(QStringLiteral(".held-linked.mp4"));
    // The link's target doesn't exist, so a check that follows links finds nothing there, while an
    // ordinary open for writing would create the target.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(linked).constData()), 0);
    const auto throughLink = Timeline::copy(draft(), {3, 1}, linked);
    ASSERT_FALSE(throughLink);
    EXPECT_EQ(throughLink.error(), QStringLiteral("The recording could not be finished: Its temporary copy already exists."));
    EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "nothing was written where the link points";
    // The destination is free this time, so the refusal can only come from the source.
    const auto unreadable = Timeline::copy(m_folder.filePath(QStringLiteral("missing.mp4")), {3, 1},
                                           m_folder.filePath(QStringLiteral(".held-new.mp4")));
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error(), QStringLiteral("The recording could not be finished: The draft cannot be read as an MP4."));
}

// A finishing step killed at each point of its work leaves the draft whole: the bytes it had, or the
// finished copy once its name replaced the draft's.
TEST_F(ScreenRecordingTimelineFileTest, AFinishingStepKilledAtAnyPointLeavesTheDraftWhole)
{
    writeDraft(draft(), {10, 3, 1});
    const QByteArray bytes = bytesOf(draft());
    // The first point is in the middle of writing the copy. The second is after a complete copy
    // but before it takes the draft's name.
    enum class Point { halfWritten, copiedNotRenamed };
    for (const Point point : {Point::halfWritten, Point::copiedNotRenamed}) {
        SCOPED_TRACE(int(point));
        // The child works on the same folder as the parent. It ends by a signal or by _exit,
        // neither of which runs destructors, so the child can't delete the temporary folder under
        // the parent.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Timeline::holdPictures(draft(), [point, &bytes](const QString& source, Timeline::MediaTime end,
                                                            const QString& destination) -> std::expected<void, QString> {
                if (point == Point::halfWritten) {
                    QFile partial(destination);
                    if (partial.open(QIODevice::WriteOnly)) {
                        partial.write(bytes.left(bytes.size() / 2));
                        // Passes the buffered bytes to the system before the kill; otherwise they
                        // would be lost with the process and the partial file might be empty.
                        partial.flush();
                    }
                } else if (!Timeline::copy(source, end, destination)) {
                    ::_exit(3);
                }
                ::raise(SIGKILL);
                // Not reached after the kill, but the function must return something on this path.
                return {};
            });
            ::_exit(2);
        }
        int status = 0;
        // Asks without blocking, so a child that hangs fails the test after a minute and doesn't
        // hold it up for good.
        ASSERT_TRUE(testing::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60000))
            << "waited for the killed finishing step to end";
        // Only death by the signal counts. Exit code 3 means the real copy failed, and 2 means
        // holdPictures returned without the child being killed, so the point under test was never
        // reached.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended with " << status;
        // At both points the copy hasn't yet taken the draft's name, so the original bytes must
        // still be there.
        EXPECT_EQ(bytesOf(draft()), bytes);
        // A killed process can't tidy up, so a hidden copy may remain. It's removed here so that
        // the listing after the loop shows only what a completed step leaves.
        for (const QString& entry : entries()) {
            if (entry.startsWith(QStringLiteral(".held-")))
                QFile::remove(m_folder.filePath(entry));
        }
    }
    // Run to its end, the step leaves the finished copy in the draft's place and nothing beside it.
    ASSERT_TRUE(Timeline::holdPictures(draft()));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("output.mp4")});
    // Holding is done once: the finished copy has no gap left, so a second run would find nothing
    // to do.
    EXPECT_FALSE(Timeline::heldEnd(draft())) << "the finished copy needs no more holding";
}

// The controller's finishing step, as the application model hands it over: a kept recording whose
// pictures stopped early is saved with them held; a discarded one is never copied.
TEST_F(ScreenRecordingTimelineFileTest, TheControllersFinishingStepHoldsTheSavedRecordingsPictures)
{
    const QString videos = m_folder.filePath(QStringLiteral("Videos"));
    ASSERT_TRUE(QDir().mkpath(videos));
    writeDraft(draft(), {10, 3, 1});
    // Read before the draft is deleted; it's the standard the saved file is measured against.
    const Reading recorded = readBack(draft());
    FileOpsLinux ops;
    auto capture = std::make_shared<testing::ScriptedRecordingCapture>();
    capture->listed = {ScreenshotCaptureTarget::display(1, QStringLiteral("00000000-0000-0000-0000-000000000001"),
                                                        QStringLiteral("Fake"), 1440, 900)};
    // The scripted capture takes the draft's bytes as what it will write, so the file itself can
    // go before the controller starts.
    capture->writes = bytesOf(draft());
    QFile::remove(draft());
    auto store = std::make_shared<ScreenRecordingFileStore>(ops, m_folder.filePath(QStringLiteral("Drafts")));
    ScreenRecordingController controller({capture, store, std::make_shared<FileOpsLinux>(), false,
                                          ScreenRecordingTimeline::finishFile(), {}});
    controller.setEnabled(true);
    // A step that gave no task counts as failed, as does one that isn't finished within 30 s.
    const auto settle = [](const std::optional<ScreenRecordingController::Task>& task) {
        return task && testing::waitUntil([&] { return task->isFinished(); }, 30000);
    };
    // The setup has an order: the sources are listed before one is selected, and the folder is
    // chosen before canStart is asked.
    ASSERT_TRUE(settle(controller.prepare(QStringLiteral("Refreshing sources"), controller.refreshSources())));
    controller.setSelectedID(capture->listed[0].id);
    ASSERT_TRUE(settle(controller.prepare(QStringLiteral("Checking output folder"), controller.chooseFolder(videos))));
    ScreenRecordingOptions options;
    // The prepared recording has one sound track, which system audio accounts for.
    options.systemAudio = true;
    controller.setOptions(options);
    // Discarding comes first, so the same controller must be able to start again afterwards.
    // Anything the discarded round left in the drafts folder would show in the last check.
    for (const auto intent : {ScreenRecordingController::StopIntent::discard, ScreenRecordingController::StopIntent::save}) {
        ASSERT_TRUE(controller.canStart()) << controller.message().value_or(QString()).toStdString();
        const auto task = controller.start();
        // Stops only once recording has begun, so both intents act on a running capture and not on
        // one still starting.
        ASSERT_TRUE(testing::waitUntil([&] { return controller.phase() == ScreenRecordingController::Phase::recording; }, 10000));
        controller.stop(intent);
        ASSERT_TRUE(settle(task));
    }
    ASSERT_EQ(controller.message(), QStringLiteral("Recording saved.")) << "the held copy passes the media check";
    ASSERT_TRUE(controller.output());
    const Reading saved = readBack(controller.output()->url.toLocalFile());
    // The picture track must now reach the end that the sound alone reached before.
    EXPECT_NEAR(saved.picturesEnd, recorded.duration, 0.01);
    // The ten recorded pictures and the held one make 11.
    ASSERT_EQ(saved.pictures.size(), recorded.pictures.size() + 1);
    EXPECT_EQ(saved.sound, recorded.sound);
    EXPECT_TRUE(QDir(store->base()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "the draft and its hidden copy are gone";
}

} // namespace
} // namespace talvorn
