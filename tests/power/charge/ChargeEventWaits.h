#pragma once

#include "tests/support/TestSupport.h"

#include <QCoreApplication>

namespace talvorn::testing {

// Lets queued work and short timers run for a few turns of the event loop.
inline void settle(int rounds = 10) {
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace talvorn::testing
