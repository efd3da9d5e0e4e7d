#pragma once

#include <QString>

namespace talvorn {

// Why no blocker snapshot came back: the system gave none, or the read was cancelled (which the
// pages never show).
struct SleepBlockerReadError {
    enum class Kind { unavailable, cancelled };
    Kind kind = Kind::unavailable;
    QString message;

    static SleepBlockerReadError unavailable() {
        return {Kind::unavailable,
                QStringLiteral(
                    "The system did not provide its current power assertions. Try Refresh Blockers again.")};
    }
    static SleepBlockerReadError cancelled() {
        return {Kind::cancelled, QStringLiteral("The read was cancelled.")};
    }
};

} // namespace talvorn
