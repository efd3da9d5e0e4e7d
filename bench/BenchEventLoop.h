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

} // namespace talvorn::bench
