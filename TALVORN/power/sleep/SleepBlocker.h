#pragma once

#include <QString>

namespace talvorn {

// One lock against sleep that a process holds right now.
struct SleepBlocker {
    // The pid, "-", and the lock's position in that process's list ("312-1").
    QString id;
    qint32 pid = 0;
    // "Process" when the name could not be read.
    QString processName;
    // What the lock holds off; at most 120 characters.
    QString type;
    // The reason the process gave, or "Unnamed activity"; at most 240 characters.
    QString reason;

    friend bool operator==(const SleepBlocker&, const SleepBlocker&) = default;
};

} // namespace talvorn
