#pragma once

#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "tests/support/TestSupport.h"

#include <QObject>
#include <memory>

namespace talvorn::testing {

// The journal's start, then a wait of at most `milliseconds` for its pass to end; false on the bound.
inline bool startJournal(PeerChangeJournal& journal, int milliseconds = 5000) {
    bool over = false;
    const QMetaObject::Connection connection =
        QObject::connect(&journal, &PeerChangeJournal::startFinished, [&over] { over = true; });
    journal.start();
    const bool ended = waitUntil([&] { return over; }, milliseconds);
    QObject::disconnect(connection);
    return ended;
}

// The quit's put-back, then a wait of at most `milliseconds` for it to end; false on the bound.
inline bool quitJournal(PeerChangeJournal& journal, int milliseconds = 5000) {
    auto over = std::make_shared<bool>(false);
    journal.finishForQuit([over] { *over = true; });
    return waitUntil([&] { return *over; }, milliseconds);
}

} // namespace talvorn::testing
