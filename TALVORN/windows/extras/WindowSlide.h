#pragma once

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <chrono>
#include <functional>

namespace talvorn::platform {
class WindowSystem;
}

namespace talvorn {

// Slides a window's position from one point to another in six eased steps, 12 ms apart (about 60 ms
// in all); the size is left alone. A write that fails is ignored. Deletes itself when done or
// cancelled; `done` runs only after the last step.
class WindowSlide final : public QObject {
public:
    static constexpr int steps = 6;

    WindowSlide(platform::WindowSystem& windows, quint32 window, QPointF start, QPointF end,
                std::chrono::milliseconds stepInterval, std::function<void()> done);

    void start();
    // Stops before the next step, without `done`.
    void cancel();

    // Where step k (1 to 6) puts the window: an ease-out, 91/216 of the way at the first step.
    static QPointF position(QPointF start, QPointF end, int step);

private:
    void step();

    platform::WindowSystem& m_windows;
    quint32 m_window;
    QPointF m_start;
    QPointF m_end;
    std::function<void()> m_done;
    QTimer m_timer;
    int m_step = 0;
};

} // namespace talvorn
