#pragma once

#include "TALVORN/capture/recording/RecordingFrameSource.h"
#include "TALVORN/capture/recording/RecordingSoundSource.h"
#include "TALVORN/capture/recording/ScreenRecordingOptions.h"
#include "TALVORN/capture/recording/ScreenRecordingVideoWriter.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace talvorn {

class ScreenRecordingFrameSink;

// One recording stream and its file: a capture thread grabs the source once per frame interval on the
// steady clock and hands each picture through a queue of 8 to an encoder thread, which writes the
// fragmented MP4. A picture that finds the queue full is dropped, so a slow encoder never delays the
// capture's clock.
//
// Reports arrive on the stream's own threads: `started` once the first picture reached the file,
// `streamEnded` when capture stopped on its own (with the reason), and after capture ended, exactly
// once, `finished` (the file is complete) or `failed` (with the reason) — whether a picture was ever
// written or not, so a stop always learns how the file ended.
class ScreenRecordingStream final {
public:
    enum class Event { started, finished, failed, streamEnded };
    using Listener = std::function<void(Event event, const QString& text)>;

    static constexpr int queueDepth = 8;
    // How far a sound track may lag its pictures before the gap is filled with silence: what arrives
    // within it is still placed where it belongs.
    static constexpr double soundSlackSeconds = 0.25;

    // One sound track per source, in order: system audio, then the microphone. Each runs from the
    // start to the stop, silence filling what its source did not deliver.
    ScreenRecordingStream(std::unique_ptr<RecordingFrameSource> source, ScreenRecordingVideoWriter::Settings settings,
                          ScreenRecordingFrameSink& sink, Listener listener,
                          std::vector<std::unique_ptr<RecordingSoundSource>> sounds = {});
    // Stops the capture and waits for the file to be finished.
    ~ScreenRecordingStream();
    ScreenRecordingStream(const ScreenRecordingStream&) = delete;
    ScreenRecordingStream& operator=(const ScreenRecordingStream&) = delete;

    // Creates the file and starts both threads; a file that cannot be made is the failure.
    std::expected<void, QString> startCapture();
    // Ends the capture; returns once the capture thread has ended. The file is finished after, on the
    // encoder thread, which then reports it.
    void stopCapture();
    ScreenRecordingMetrics metrics() const;

private:
    void capture();
    void encode();
    void report(Event event, const QString& text);
    // Brings every sound track up to `pictureEnd` frames of pictures: what arrived, then silence up to
    // the slack (or up to the end itself, with `whole`).
    std::expected<void, QString> catchUpSound(qint64 pictureEnd, bool whole);

    std::unique_ptr<RecordingFrameSource> m_source;
    ScreenRecordingVideoWriter::Settings m_settings;
    ScreenRecordingFrameSink& m_sink;
    Listener m_listener;
    std::unique_ptr<ScreenRecordingVideoWriter> m_writer;
    std::vector<std::unique_ptr<RecordingSoundSource>> m_sounds;
    std::vector<float> m_soundBuffer;

    struct Picture {
        QImage image;
        qint64 index = 0;
    };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Picture> m_queue;
    bool m_captureEnded = false;
    bool m_stopRequested = false;

    std::atomic<qint64> m_frames{0};
    std::atomic<qint64> m_bytes{0};
    std::thread m_captureThread;
    std::thread m_encoderThread;
};

} // namespace talvorn
