#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace talvorn::testing {

// Runs the event loop until the condition holds or the time is up; answers the condition's last value.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// Lets queued work and short timers run for a few turns of the event loop.
inline void settle(int rounds = 10) {
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace talvorn::testing
