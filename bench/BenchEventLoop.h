#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace talvorn::bench {

// Runs the event loop until `done` holds; false when `milliseconds` passed first.
inline bool processUntil(const std::function<bool()>& done, int milliseconds = 5'000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

} // namespace talvorn::bench
