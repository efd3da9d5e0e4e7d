#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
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

// The same, sleeping in the event loop between turns instead of spinning, so the program's own
// processor time stays what it spends on its work.
inline bool sleepUntil(const std::function<bool()>& done, int milliseconds = 3'000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The same, asleep in the event loop until something arrives, as the program waits for its events
// when it runs for a user: a loop that spins keeps a processor busy, and on a loaded machine the
// scheduler then takes it away at random moments of the work being timed, where a program that was
// asleep is let in at once when its event comes. A timer wakes the loop now and then, so a `done` that
// no event of this thread makes true is still seen, and the time limit still holds.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 5'000) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(20);
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace talvorn::bench
