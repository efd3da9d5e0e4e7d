/*
 * Runs a recording as a producer and a consumer: `capture` fills the queue, `encode` empties it
 * into the writer and pads the sound to match. `m_mutex` guards the queue and both flags, `m_wake`
 * wakes either side, and the atomics let `metrics` read progress without the lock. Shutdown goes
 * one way: the stop flag ends the capture, its end flag lets the encoder drain the queue, and only
 * then is the file finished.
 */
#include "TALVORN/capture/recording/ScreenRecordingStream.h"

#include "TALVORN/capture/recording/ScreenRecordingFrameSink.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <pthread.h>

namespace talvorn {

ScreenRecordingStream::ScreenRecordingStream(std::unique_ptr<RecordingFrameSource> source,
                                             ScreenRecordingVideoWriter::Settings settings, ScreenRecordingFrameSink& sink,
                                             Listener listener, std::vector<std::unique_ptr<RecordingSoundSource>> sounds)
    : m_source(std::move(source))
    , m_settings(std::move(settings))
    , m_sink(sink)
    , m_listener(std::move(listener))
    , m_sounds(std::move(sounds))
{
    // Taken from the sources whatever the caller set, so each index used in `catchUpSound` has its
    // track in the writer.
    m_settings.soundTracks = int(m_sounds.size());
}

ScreenRecordingStream::~ScreenRecordingStream()
{
    // The capture has to end first: the encoder leaves its loop only once `m_captureEnded` is set.
    stopCapture();
    if (m_encoderThread.joinable())
        m_encoderThread.join();
}

std::expected<void, QString> ScreenRecordingStream::startCapture()
{
    // The writer is kept after a run, so one object makes one recording; a failed open leaves it
    // null.
    if (m_captureThread.joinable() || m_writer)
        return std::unexpected(ScreenRecordingError::busy().message);
    auto writer = ScreenRecordingVideoWriter::open(m_settings);
    if (!writer)
        return std::unexpected(writer.error());
    m_writer = std::move(*writer);
    m_encoderThread = std::thread(&ScreenRecordingStream::encode, this);
    m_captureThread = std::thread(&ScreenRecordingStream::capture, this);
    return {};
}

void ScreenRecordingStream::stopCapture()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    // A listener may call this from the capture thread, which cannot join itself; the call then
    // returns without waiting.
    if (m_captureThread.joinable() && m_captureThread.get_id() != std::this_thread::get_id())
        m_captureThread.join();
}

ScreenRecordingMetrics ScreenRecordingStream::metrics() const
{
    // Counts up to the last written index, so dropped pictures still take up time: index 89 at 30
    // fps reads as 3 s.
    return ScreenRecordingMetrics{double(m_frames.load()) / m_settings.framesPerSecond, m_bytes.load()};
}

void ScreenRecordingStream::report(Event event, const QString& text)
{
    if (m_listener)
        m_listener(event, text);
}

void ScreenRecordingStream::capture()
{
    ::pthread_setname_np(::pthread_self(), "rec-capture");
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / m_settings.framesPerSecond));
    const auto begin = Clock::now();
    qint64 tick = 0;
    QString ended;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Each deadline is measured from `begin`, so small delays do not add up, and a stop
            // cuts the wait short.
            m_wake.wait_until(lock, begin + tick * interval, [this] { return m_stopRequested; });
            if (m_stopRequested)
                break;
        }
        auto frame = m_source->grab();
        if (!frame) {
            ended = frame.error();
            break;
        }
        m_sink.receive(ScreenRecordingFrameSink::SampleKind::screen,
                       frame->changed ? ScreenRecordingFrameSink::complete : ScreenRecordingFrameSink::idle,
                       double(tick) / m_settings.framesPerSecond);
        {
            std::lock_guard lock(m_mutex);
            // A dropped picture leaves a gap in the indices, and later ones keep their own tick
            // and so their time.
            if (m_queue.size() < size_t(queueDepth))
                m_queue.push_back(Picture{std::move(frame->image), tick});
        }
        m_wake.notify_all();
        // A grab that took longer than an interval gives up the ticks it missed rather than bunching.
        const auto now = Clock::now();
        // At 30 fps, a grab for tick 3 that ends at 210 ms gives 6, skipping ticks 4 and 5; one
        // that ends at 105 ms gives 4.
        tick = std::max(tick + 1, qint64((now - begin) / interval));
    }
    {
        std::lock_guard lock(m_mutex);
        m_captureEnded = true;
    }
    m_wake.notify_all();
    // The encoder is already released here, so its last report can come before this one or at the
    // same time, on another thread.
    if (!ended.isEmpty())
        report(Event::streamEnded, ended);
}

std::expected<void, QString> ScreenRecordingStream::catchUpSound(qint64 pictureEnd, bool whole)
{
    constexpr int rate = ScreenRecordingVideoWriter::soundRate;
    constexpr int channels = ScreenRecordingVideoWriter::soundChannels;
    const qint64 target = pictureEnd * rate / m_settings.framesPerSecond;
    // With 30 pictures at 30 fps, `target` is one second of sound and `filled` three quarters of
    // one, unless `whole` is set.
    const qint64 filled = whole ? target : target - qint64(soundSlackSeconds * rate);
    for (size_t track = 0; track < m_sounds.size(); ++track) {
        const int index = int(track);
        const qint64 have = m_writer->soundFrames(index);
        if (target <= have)
            continue;
        m_soundBuffer.assign(size_t(target - have) * channels, 0.0f);
        // Asking for no more than the gap keeps a track from running past the pictures, and the
        // clamp holds the count inside the buffer.
        const qint64 arrived = std::clamp<qint64>(m_sounds[track]->take(m_soundBuffer.data(), target - have), 0, target - have);
        if (const QString failure = m_sounds[track]->failure(); !failure.isEmpty())
            return std::unexpected(failure);
        // With 0.4 s missing and 0.1 s arrived, 0.15 s is written, the last 0.05 s silent; the
        // other 0.25 s may still arrive. With nothing arrived and a gap within the slack, nothing
        // is written yet.
        const qint64 frames = std::max(arrived, filled - have);
        if (frames <= 0)
            continue;
        // Past what arrived the buffer holds zeros: the silence that keeps the track running.
        if (auto appended = m_writer->appendSound(index, m_soundBuffer.data(), frames); !appended)
            return appended;
        m_sink.receive(track == 0 ? ScreenRecordingFrameSink::SampleKind::audio : ScreenRecordingFrameSink::SampleKind::microphone,
                       std::nullopt, double(have) / rate);
    }
    return {};
}

void ScreenRecordingStream::encode()
{
    ::pthread_setname_np(::pthread_self(), "rec-encoder");
    bool started = false;
    std::optional<QString> failure;
    for (;;) {
        Picture picture;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_captureEnded; });
            // An empty queue here means the capture has ended, so pictures still waiting at a stop
            // are written first.
            if (m_queue.empty())
                break;
            picture = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Skipping also keeps `failed` from being reported again for later pictures.
        if (failure)
            continue; // the file is lost; the queue is emptied so the capture never waits on it
        if (auto appended = m_writer->append(picture.image, picture.index); !appended) {
            failure = appended.error();
            report(Event::failed, *failure);
            continue;
        }
        m_frames = picture.index + 1;
        if (auto sound = catchUpSound(picture.index + 1, false); !sound) {
            failure = sound.error();
            report(Event::failed, *failure);
            continue;
        }
        m_bytes = m_writer->bytesWritten();
        // The writer may hold back the first pictures, so this is asked after each one until
        // something has reached the file.
        if (!started && m_writer->hasWritten()) {
            started = true;
            report(Event::started, {});
        }
    }
    if (failure)
        return;
    // No more sound will be collected, so the slack is dropped and each track is filled to the end
    // of the last written picture; with no pictures the target is 0 and nothing is added.
    if (auto sound = catchUpSound(m_frames, true); !sound) {
        report(Event::failed, sound.error());
        return;
    }
    if (auto finished = m_writer->finish(); !finished) {
        report(Event::failed, finished.error());
        return;
    }
    m_bytes = m_writer->bytesWritten();
    // A short recording may reach the file only in `finish`; `started` is then still reported
    // ahead of `finished`.
    if (!started && m_writer->hasWritten())
        report(Event::started, {});
    report(Event::finished, {});
}

} // namespace talvorn
