/*
 * Runs a recording stream from its frame source to a finished MP4, then reads the file back to see
 * what was really written. Frames come from FakeFrames or from an X display, and sound from
 * StallingSound; the stream reports its progress to a Reports listener. drawIndex and RootPainter
 * put a number into the picture as black and white blocks, and decode turns the blocks' brightness
 * back into that number. A test waits for the reported end before it opens the file, because the
 * MP4 is complete only then.
 */
#include "TALVORN/capture/recording/ScreenRecordingFrameSink.h"
#include "TALVORN/capture/recording/ScreenRecordingMedia.h"
#include "TALVORN/capture/recording/ScreenRecordingStream.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace talvorn {
namespace {

using Event = ScreenRecordingStream::Event;
// Twelve bits count up to 4095. At 16 pixels a block they take 192 pixels, so a picture must be at
// least that wide to carry a whole index.
constexpr int bits = 12;
// The block's centre is what gets sampled, 8 pixels from its edges, so blur from the encoder along
// an edge doesn't reach it.
constexpr int block = 16;

// What a stream reported, in order, waited for with a deadline.
struct Reports {
    // Guards `events`, which the listener fills while a test waits or counts.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<Event, QString>> events;

    // The returned function keeps a pointer to this object, so Reports must outlive the stream.
    // The tests declare it before the stream, which makes it the later of the two to be destroyed.
    ScreenRecordingStream::Listener listener()
    {
        return [this](Event event, const QString& text) {
            std::lock_guard lock(mutex);
            events.emplace_back(event, text);
            changed.notify_all();
        };
    }
    // The condition is tested under the lock before any waiting, so an end reported earlier
    // returns at once. False means the limit passed without one.
    bool waitForEnd(std::chrono::seconds limit)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return endings() > 0; });
    }
    // Takes no lock, because waitForEnd calls it with the mutex already held and locking again
    // would deadlock. Elsewhere it may be called only once no more reports can arrive. streamEnded
    // isn't counted: it tells that capture stopped, not how the file ended.
    int endings() const
    {
        int n = 0;
        for (const auto& [event, text] : events)
            n += event == Event::finished || event == Event::failed;
        return n;
    }
    // Locks for itself, so it must not be called while the mutex is held.
    int count(Event wanted)
    {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& [event, text] : events)
            n += event == wanted;
        return n;
    }
};

// The frame index written as black and white blocks along the top edge; it survives 4:2:0 and a lossy
// encoder, so dropped, repeated and reordered frames can be counted.
void drawIndex(QImage& image, int index)
{
    // The lowest bit is leftmost. Index 5 is binary 101, so blocks 0 and 2 turn white: columns 0
    // to 15 and 32 to 47.
    for (int bit = 0; bit < bits; ++bit) {
        const QRgb colour = (index >> bit) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        for (int y = 0; y < block; ++y)
            for (int x = bit * block; x < (bit + 1) * block; ++x)
                image.setPixel(x, y, colour);
    }
}

// `seconds` is filled for a file that opens; the other fields are filled only when it has exactly
// one stream.
struct Decoded {
    QString codec;
    int width = 0;
    int height = 0;
    double seconds = 0;
    std::vector<int> indices;
};

// Decodes every picture of the file's first track, handing each to `look`.
void forEachPicture(AVFormatContext* context, const std::function<void(const AVFrame&)>& look)
{
    const AVCodecParameters* parameters = context->streams[0]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, parameters);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // A packet may yield no picture or several, so this takes pictures until the decoder has none
    // ready. The same frame is reused each time, so `look` must copy out what it wants before it
    // returns.
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0)
            look(*frame);
    };
    while (av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == 0)
            avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        receive();
    }
    // A null packet tells the decoder that no more input follows. Without it, pictures the decoder
    // still holds for reordering would be missing from the end.
    avcodec_send_packet(decoder, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
}

Decoded decode(const QString& path)
{
    Decoded out;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return out;
    avformat_find_stream_info(context, nullptr);
    out.seconds = double(context->duration) / AV_TIME_BASE;
    // A file with a second track leaves the codec empty and the size 0, so a recording made
    // without sound fails its checks if it gains a track.
    if (context->nb_streams == 1) {
        const AVCodecParameters* parameters = context->streams[0]->codecpar;
        out.codec = QString::fromLatin1(avcodec_get_name(parameters->codec_id));
        out.width = parameters->width;
        out.height = parameters->height;
        forEachPicture(context, [&](const AVFrame& frame) {
            int index = 0;
            for (int bit = 0; bit < bits; ++bit) {
                // Reads the block's centre in the luma plane: row 8, and column 40 for bit 2. Rows
                // are `linesize` bytes apart, which can be more than the picture's width.
                const int luma = frame.data[0][(block / 2) * frame.linesize[0] + bit * block + block / 2];
                // Black and white lie far to either side of 128 even after lossy encoding. White
                // in blocks 0 and 2 gives 1 + 4 = 5, the number that was drawn.
                index |= (luma > 128 ? 1 : 0) << bit;
            }
            out.indices.push_back(index);
        });
    }
    avformat_close_input(&context);
    return out;
}

// Delivers `failAfter` pictures and then fails on each further grab, as a lost display would.
class FakeFrames final : public RecordingFrameSource {
public:
    explicit FakeFrames(int failAfter)
        : m_failAfter(failAfter)
    {
    }
    QSize size() const override { return {320, 240}; }
    std::expected<Frame, QString> grab() override
    {
        // The counter rises before the picture is drawn, so the first picture carries index 1.
        // With `failAfter` 10, pictures 1 to 10 are delivered and the eleventh grab fails; with 0
        // the very first one does.
        if (m_grabs++ >= m_failAfter)
            return std::unexpected(QStringLiteral("The connection to the display server was lost."));
        QImage image(size(), QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        drawIndex(image, m_grabs);
        return Frame{image, true};
    }

private:
    int m_failAfter;
    int m_grabs = 0;
};

// The size must be one that outputSize accepts, since its result is used directly. The file gets
// the output size, which can differ from the captured one: 401 by 301 is written as 400 by 300.
ScreenRecordingVideoWriter::Settings settingsFor(const QString& path, QSize size)
{
    const auto output = ScreenRecordingOptions::outputSize(ScreenRecordingOptions::Quality::standard, size.width(), size.height());
    return {path, output->first, output->second, 30, ScreenRecordingVideoWriter::Codec::h264};
}

TEST(ScreenRecordingStreamTest, CaptureThatEndsOnItsOwnStillFinishesTheFileAndSaysSoOnce)
{
    const QString folder = testing::temporaryFolder();
    // With 0 the source fails before any picture exists; with 10 there is something to finish.
    // Each round has a path of its own because a start into an existing file is refused.
    for (const int failAfter : {0, 10}) {
        const QString path = folder + QStringLiteral("/ended-%1.mp4").arg(failAfter);
        ScreenRecordingFrameSink sink;
        Reports reports;
        auto stream = std::make_unique<ScreenRecordingStream>(std::make_unique<FakeFrames>(failAfter),
                                                              settingsFor(path, {320, 240}), sink, reports.listener());
        ASSERT_TRUE(stream->startCapture());
        ASSERT_TRUE(reports.waitForEnd(std::chrono::seconds(10))) << "no finish or failure was reported";
        // Capture has already ended by itself here, so this stop must not add a second ending. The
        // stream is destroyed before the counts are read, so a late report from its shutdown would
        // be counted too.
        stream->stopCapture();
        stream.reset();
        EXPECT_EQ(reports.count(Event::streamEnded), 1) << failAfter;
        EXPECT_EQ(reports.endings(), 1) << failAfter;
        if (failAfter == 0) {
            // Nothing was ever captured: the stream still says how its file ended, and no start.
            EXPECT_EQ(reports.count(Event::started), 0);
        } else {
            EXPECT_EQ(reports.count(Event::started), 1);
            EXPECT_EQ(reports.count(Event::finished), 1);
            EXPECT_TRUE(verifyMedia(path, false)) << "the pictures before the end make a complete MP4";
        }
    }
}

// A tone for its first `seconds`, then nothing at all, as a source that stalls would give.
class StallingSound final : public RecordingSoundSource {
public:
    // Turns the time into a number of frames: 0.3 s at 48000 a second makes 14400. With 0 seconds
    // the source never delivers anything.
    explicit StallingSound(double seconds)
        : m_left(qint64(seconds * ScreenRecordingVideoWriter::soundRate))
    {
    }
    // Fewer frames than asked for, or 0, means that nothing is available, not that the source
    // failed. `interleaved` needs room for two floats per frame.
    qint64 take(float* interleaved, qint64 maxFrames) override
    {
        const qint64 frames = std::min(maxFrames, m_left);
        // Left and right get the same sample. The phase carries on from call to call, so the tone
        // has no jump where one request ends and the next begins; 0.13 radians a frame is about
        // 993 Hz.
        for (qint64 i = 0; i < frames; ++i)
            interleaved[i * 2] = interleaved[i * 2 + 1] = 0.25f * float(std::sin(double(m_phase++) * 0.13));
        m_left -= frames;
        return frames;
    }

private:
    qint64 m_left;
    qint64 m_phase = 0;
};

// Only stereo AAC tracks are entered in `sounds`, so a track in another format shows up as a wrong
// count.
struct Tracks {
    int video = 0;
    std::vector<std::pair<int, double>> sounds; // rate, seconds
    double videoSeconds = 0;
};

Tracks tracksOf(const QString& path)
{
    Tracks out;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return out;
    avformat_find_stream_info(context, nullptr);
    AVPacket* packet = av_packet_alloc();
    // The latest end seen so far in each stream, by stream number.
    std::vector<double> ends(context->nb_streams, 0);
    while (av_read_frame(context, packet) >= 0) {
        const AVStream* stream = context->streams[packet->stream_index];
        // A packet ends at its time plus its duration. The maximum is kept because pictures stored
        // in decoding order can have times that step back.
        ends[size_t(packet->stream_index)] =
            std::max(ends[size_t(packet->stream_index)], double(packet->pts + packet->duration) * av_q2d(stream->time_base));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* p = context->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++out.video;
            out.videoSeconds = ends[i];
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->codec_id == AV_CODEC_ID_AAC && p->ch_layout.nb_channels == 2) {
            out.sounds.emplace_back(p->sample_rate, ends[i]);
        }
    }
    avformat_close_input(&context);
    return out;
}

TEST(ScreenRecordingStreamTest, EverySoundTrackRunsFromStartToStopWithSilenceFilled)
{
    const QString path = testing::temporaryFolder() + QStringLiteral("/sound.mp4");
    ScreenRecordingFrameSink sink;
    Reports reports;
    std::vector<std::unique_ptr<RecordingSoundSource>> sounds;
    sounds.push_back(std::make_unique<StallingSound>(0.3)); // system audio that goes quiet
    sounds.push_back(std::make_unique<StallingSound>(0));   // a microphone that never delivers
    {
        // The stream lives only in this inner scope, so it's gone before the file and the sink's
        // summary are examined. A million pictures can't run out here: 1.5 s at 30 a second needs
        // about 45.
        ScreenRecordingStream stream(std::make_unique<FakeFrames>(1000000), settingsFor(path, {320, 240}), sink,
                                     reports.listener(), std::move(sounds));
        ASSERT_TRUE(stream.startCapture());
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        stream.stopCapture();
        ASSERT_TRUE(reports.waitForEnd(std::chrono::seconds(10)));
    }
    EXPECT_EQ(reports.count(Event::finished), 1);
    const Tracks tracks = tracksOf(path);
    EXPECT_EQ(tracks.video, 1);
    ASSERT_EQ(tracks.sounds.size(), 2u) << "two 48 kHz stereo AAC tracks";
    // The first source stops after 0.3 s and the second gives nothing, yet both tracks must end
    // within 0.1 s of the pictures. The stream therefore has to fill in more than a second of
    // silence in one and the whole length of the other.
    for (const auto& [rate, seconds] : tracks.sounds) {
        EXPECT_EQ(rate, 48000);
        EXPECT_NEAR(seconds, tracks.videoSeconds, 0.1) << "a sound track stopped before the pictures";
    }
    EXPECT_TRUE(verifyMedia(path, true)) << "quiet sound must not make a good recording unverifiable";
    EXPECT_TRUE(sink.summary().contains(QStringLiteral("sound buffers"))) << sink.summary().toStdString();
    // The space after the 0 limits the match to a count of exactly zero.
    EXPECT_FALSE(sink.summary().contains(QStringLiteral("sound buffers 0 "))) << sink.summary().toStdString();
}

TEST(ScreenRecordingStreamTest, AStartIntoAnExistingFileIsRefused)
{
    const QString path = testing::temporaryFolder() + QStringLiteral("/taken.mp4");
    QFile taken(path);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("keep");
    // The bytes must have left the buffer before the stream looks at the path, or the later
    // comparison would prove nothing.
    taken.close();
    ScreenRecordingFrameSink sink;
    Reports reports;
    ScreenRecordingStream stream(std::make_unique<FakeFrames>(5), settingsFor(path, {320, 240}), sink, reports.listener());
    EXPECT_FALSE(stream.startCapture());
    QFile read(path);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("keep"));
}

// Paints the frame index along the top of the root window as fast as the server takes it.
class RootPainter {
public:
    explicit RootPainter(const QString& display)
    {
        m_c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        // One graphics context per colour, so painting a bit only has to pick a context and never
        // changes one.
        m_black = xcb_generate_id(m_c);
        m_white = xcb_generate_id(m_c);
        uint32_t black[] = {screen->black_pixel};
        uint32_t white[] = {screen->white_pixel};
        xcb_create_gc(m_c, m_black, m_root, XCB_GC_FOREGROUND, black);
        xcb_create_gc(m_c, m_white, m_root, XCB_GC_FOREGROUND, white);
        // Started last, because run uses the connection, the window and both contexts from its
        // first pass.
        m_thread = std::thread([this] { run(); });
    }
    ~RootPainter()
    {
        // The order matters: the thread has to see the flag and end before the connection it draws
        // through is closed.
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_c);
    }

private:
    void run()
    {
        const auto begin = std::chrono::steady_clock::now();
        while (!m_stop) {
            // The index comes from the clock, not from a count of passes, so a slow server makes
            // it skip numbers but never fall behind. One step is 5 ms, so after 1 s it's 201;
            // twelve bits last for about 20 s before the blocks start over.
            const int index = int((std::chrono::steady_clock::now() - begin) / std::chrono::milliseconds(5)) + 1;
            for (int bit = 0; bit < bits; ++bit) {
                const xcb_rectangle_t r{int16_t(bit * block), 0, block, block};
                xcb_poly_fill_rectangle(m_c, m_root, (index >> bit) & 1 ? m_white : m_black, 1, &r);
            }
            // XCB buffers requests. Asking for a reply sends the fills and waits until the server
            // has reached them, which also keeps them from piling up. The reply is allocated for
            // the caller, who must free it.
            free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_gcontext_t m_black = 0;
    xcb_gcontext_t m_white = 0;
    // Atomic because the destructor sets it while the painting thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(ScreenRecordingStreamX11Test, TwoSecondsAtThirtyFramesGiveOneH264StreamAtTheOutputSizeWithRisingFrames)
{
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *testing::xDisplay();
    // Painting has to be under way before capture starts, and the painter outlives the stream
    // because it's declared first.
    RootPainter painter(display);
    // Both sides are odd on purpose: 4:2:0 video needs even ones, so the file is expected to
    // measure 400 by 300.
    const QRect area(0, 0, 401, 301);
    auto source = makeRecordingFramesX11(display, area, true, false);
    ASSERT_TRUE(source) << source.error().toStdString();
    const QString path = testing::temporaryFolder() + QStringLiteral("/display.mp4");
    ScreenRecordingFrameSink sink;
    Reports reports;
    ScreenRecordingStream stream(std::move(*source), settingsFor(path, area.size()), sink, reports.listener());
    ASSERT_TRUE(stream.startCapture());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    stream.stopCapture();
    ASSERT_TRUE(reports.waitForEnd(std::chrono::seconds(10))) << "the file was not finished within 10 s of the stop";
    EXPECT_EQ(reports.count(Event::finished), 1);
    EXPECT_EQ(reports.count(Event::started), 1);
    for (const auto& [event, text] : reports.events)
        EXPECT_NE(event, Event::streamEnded) << "capture ended on its own: " << text.toStdString();
    EXPECT_NEAR(stream.metrics().seconds, 2.0, 0.5);
    EXPECT_GT(stream.metrics().bytes, 0);

    const Decoded video = decode(path);
    EXPECT_EQ(video.codec, QStringLiteral("h264"));
    EXPECT_EQ(video.width, 400);
    EXPECT_EQ(video.height, 300);
    EXPECT_NEAR(video.seconds, 2.0, 0.5);
    // Two seconds at 30 a second make 60 pictures, and one more is allowed.
    EXPECT_LE(video.indices.size(), 61u);
    EXPECT_GE(video.indices.size(), 42u) << "fewer than 70 % of the frames were written";
    int rises = 0;
    // Equal neighbours are accepted as a repeated picture, but a falling index means the order was
    // lost. The painted index moves on about six steps per recorded picture, so a stream that
    // really captures anew shows a rise in at least half of the pairs.
    for (size_t i = 1; i < video.indices.size(); ++i) {
        EXPECT_GE(video.indices[i], video.indices[i - 1]) << "frame " << i << " went back in time";
        rises += video.indices[i] > video.indices[i - 1];
    }
    EXPECT_GE(rises, int(video.indices.size()) / 2);
    EXPECT_TRUE(sink.summary().startsWith(QStringLiteral("complete "))) << sink.summary().toStdString();
    EXPECT_TRUE(verifyMedia(path, false)) << "the drafts store would refuse this recording";
}

using testing::OwnXServer;

TEST(ScreenRecordingStreamX11Test, KillingTheDisplayServerEndsCaptureOnceAndLeavesAReadableFile)
{
    // A server of its own, so killing it doesn't take away the display that other tests use.
    OwnXServer server;
    if (server.display().isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("Xvfb could not be started for a display server of the test's own.");
    auto source = makeRecordingFramesX11(server.display(), QRect(0, 0, 640, 480), true, false);
    ASSERT_TRUE(source) << source.error().toStdString();
    const QString path = testing::temporaryFolder() + QStringLiteral("/killed.mp4");
    ScreenRecordingFrameSink sink;
    Reports reports;
    ScreenRecordingStream stream(std::move(*source), settingsFor(path, {640, 480}), sink, reports.listener());
    ASSERT_TRUE(stream.startCapture());
    // Past the first key frame's fragment, so the file has pictures when the server goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    server.kill();
    ASSERT_TRUE(reports.waitForEnd(std::chrono::seconds(10))) << "no finish was reported after the server died";
    // Stopping after the loss must change nothing: the counts below still expect one end of
    // capture and one finished file, not a failure.
    stream.stopCapture();
    EXPECT_EQ(reports.count(Event::streamEnded), 1);
    EXPECT_EQ(reports.count(Event::finished), 1);
    EXPECT_TRUE(verifyMedia(path, false)) << "the recording before the loss is a complete MP4";
}

// The brightest luma along the row through `at`, left of it (where no pointer picture lies).
int ringLuma(const QString& path, QPoint at)
{
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(context, nullptr);
    // Takes the maximum over all pictures, so a ring that shows in only some of them is still
    // found. `at` is in the picture's coordinates; for (100, 100) columns 70 to 92 of row 100 are
    // searched.
    int brightest = 0;
    forEachPicture(context, [&](const AVFrame& frame) {
        for (int x = at.x() - 30; x <= at.x() - 8; ++x)
            brightest = std::max<int>(brightest, frame.data[0][at.y() * frame.linesize[0] + x]);
    });
    avformat_close_input(&context);
    return brightest;
}

TEST(ScreenRecordingStreamX11Test, AClickLeavesARingOnlyWhenClicksAreShown)
{
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *testing::xDisplay();
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const QPoint at(300, 200);
    const QRect area(200, 100, 200, 200);
    for (const bool clicks : {true, false}) {
        // A black field under the pointer, so a ring is the only bright thing left of it.
        const xcb_gcontext_t black = xcb_generate_id(c);
        uint32_t pixel[] = {screen->black_pixel};
        xcb_create_gc(c, black, screen->root, XCB_GC_FOREGROUND, pixel);
        const xcb_rectangle_t field{int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height())};
        xcb_poly_fill_rectangle(c, screen->root, black, 1, &field);
        xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, int16_t(at.x()), int16_t(at.y()));
        // Waits until the server has painted the field and moved the pointer, so the first
        // captured picture already shows both.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

        auto source = makeRecordingFramesX11(display, area, false, clicks);
        ASSERT_TRUE(source) << source.error().toStdString();
        const QString path = testing::temporaryFolder() + QStringLiteral("/clicks-%1.mp4").arg(clicks);
        ScreenRecordingFrameSink sink;
        Reports reports;
        ScreenRecordingStream stream(std::move(*source), settingsFor(path, area.size()), sink, reports.listener());
        ASSERT_TRUE(stream.startCapture());
        // The clicks are spread over 600 ms, so rings have several recorded pictures to appear in.
        // The round trip after each click makes sure the server has received it before the next
        // pause.
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, screen->root, 0, 0, 0);
            xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, screen->root, 0, 0, 0);
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
        // Leaves time for the last click to reach the file before the stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stream.stopCapture();
        ASSERT_TRUE(reports.waitForEnd(std::chrono::seconds(10)));
        // The click is given in root coordinates and the picture starts at the area's corner:
        // (300, 200) less (200, 100) is (100, 100). This holds as long as the area is written
        // without scaling.
        const int luma = ringLuma(path, at - area.topLeft());
        if (clicks)
            EXPECT_GT(luma, 90) << "no ring where the button was pressed";
        else
            EXPECT_LT(luma, 60) << "a ring was drawn though clicks are not shown";
    }
    xcb_disconnect(c);
}

} // namespace
} // namespace talvorn
