#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>

namespace talvorn {

// Runs one package-manager command as an argument vector, in the C locale, with the manager's
// non-interactive settings, nothing on its input and its own process group. At the time limit the
// whole group is asked to end and, after a grace, killed, so neither a command that ignores the request
// nor a child it left holding the pipes can keep the caller waiting. Each stream keeps its last 16 MiB.
// Blocking; for a worker thread.
class PackageCommandRunner final {
public:
    struct Result {
        // The exit status; the signal's number when a signal ended it; -1 when it never started.
        int status = -1;
        QString output;
        QString errors;
        bool timedOut = false;
    };
    struct Limits {
        std::chrono::milliseconds time{600000};
        std::chrono::milliseconds grace{5000};
    };

    static constexpr qsizetype keptBytes = 16 * 1024 * 1024;

    // `stop`, when set, ends the command as the time limit does (quitting).
    static Result run(const QString& program, const QStringList& arguments, const QStringList& environment, Limits limits,
                      const std::atomic<bool>* stop = nullptr);
};

} // namespace talvorn
