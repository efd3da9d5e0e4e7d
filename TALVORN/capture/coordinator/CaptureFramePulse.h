#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <chrono>
#include <functional>

namespace talvorn {

// The recording marker: a 4 × 4 pixel, almost transparent window just inside the recorded area's
// bottom-left corner, above every window and passing every click through. Changing its tint changes
// the screen, so the recorder has a fresh picture at the moment a recording is stopped. Main thread.
class CaptureFramePulse final : public QObject {
    Q_OBJECT

public:
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;

    static constexpr int side = 4;
    static constexpr std::chrono::milliseconds tintWait{60};
    static constexpr int restingAlpha = 5; // black at 2 %
    static constexpr int pulseAlphas[] = {9, 5, 8}; // 3.5 %, 2 %, 3 %: the last one stays

    // `scheduler` waits between tints (a single-shot timer when empty).
    explicit CaptureFramePulse(Scheduler scheduler = {}, QObject* parent = nullptr);
    ~CaptureFramePulse() override;

    // Replaces the marker with a new one 1 pixel inside `area`'s bottom-left corner (Qt's coordinates).
    void place(const QRect& area);
    // Takes the marker down; nothing without one.
    void remove();
    // Flickers the marker, then calls `done`; at once without a marker.
    void pulse(std::function<void()> done);

    QWidget* panel() const { return m_panel; }
    int alpha() const { return m_alpha; }

private:
    struct Flicker;
    void tint(int alpha);

    Scheduler m_scheduler;
    QPointer<QWidget> m_panel;
    int m_alpha = restingAlpha;
};

} // namespace talvorn
