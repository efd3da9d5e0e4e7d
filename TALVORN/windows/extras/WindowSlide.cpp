/*
 * Moves a window along an eased path, one step per timeout of a single-shot timer that step()
 * re-arms until the last step. The object ends its own life through deleteLater(), so it has to
 * live on the heap and must not be used after cancel() or after `done` has run.
 */
#include "TALVORN/windows/extras/WindowSlide.h"

#include "platform/windows/WindowSystem.h"

#include <cmath>

namespace talvorn {

WindowSlide::WindowSlide(platform::WindowSystem& windows, quint32 window, QPointF start, QPointF end,
                         std::chrono::milliseconds stepInterval, std::function<void()> done)
    : m_windows(windows)
    , m_window(window)
    , m_start(start)
    , m_end(end)
    , m_done(std::move(done)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(stepInterval);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &WindowSlide::step);
}

QPointF WindowSlide::position(QPointF start, QPointF end, int step) {
    // The cube makes the remainder shrink fast: step 3 leaves 0.5, so the factor is 1 - 0.125 =
    // 0.875, and step 6 leaves 0 and lands on the end.
    const double remaining = 1.0 - double(step) / steps;
    const double factor = 1.0 - remaining * remaining * remaining;
    return start + (end - start) * factor;
}

void WindowSlide::start() {
    step();
}

void WindowSlide::cancel() {
    m_timer.stop();
    m_done = {};
    deleteLater();
}

void WindowSlide::step() {
    ++m_step;
    // Root pixels are whole; the eased fractions round to the nearest one.
    (void)m_windows.moveResize(m_window, position(m_start, m_end, m_step).toPoint(), std::nullopt);
    if (m_step < steps) {
        m_timer.start();
        return;
    }
    // Run from a local, the callback outlives this object even if calling it leads to the
    // deletion.
    auto done = std::move(m_done);
    deleteLater();
    if (done)
        done();
}

} // namespace talvorn
