#pragma once

#include <QMap>
#include <QString>

#include <mutex>
#include <optional>

namespace talvorn {

// Counts what a recording stream delivers beside the file: screen frames by their status, sound
// buffers, and the span of new pictures, for the one line logged when a recording stops. The recorded
// file does not depend on it. Fed on the engine's capture thread; reset and summarised on the main
// thread; every count is read and written under one lock.
class ScreenRecordingFrameSink final {
public:
    // The statuses of screen frames; the capture thread marks a frame idle when nothing was drawn.
    enum FrameStatus { complete = 0, idle = 1, blank = 2, suspended = 3, started = 4, stopped = 5, unreadable = -1 };
    enum class SampleKind { screen, audio, microphone };

    // One sample buffer: a screen frame's status when it has a readable one, and its presentation
    // time in seconds.
    void receive(SampleKind kind, std::optional<int> status, double seconds);
    void reset();
    // "complete 300, idle 12 · sound buffers 940 · new pictures over 9.95 s"
    QString summary() const;

private:
    mutable std::mutex m_lock;
    QMap<int, qint64> m_statuses;
    qint64 m_sounds = 0;
    std::optional<double> m_first;
    double m_last = 0;
};

} // namespace talvorn
