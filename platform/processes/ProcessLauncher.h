#pragma once

#include "platform/PlatformError.h"

#include <QString>
#include <QStringList>
#include <expected>

namespace talvorn::platform {

// Starts other programs. Only argument vectors: a path or argument is never pasted into shell text.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // Starts `program` with `arguments` as a detached process: a new session, standard descriptors
    // on /dev/null, every other descriptor closed, the current environment. `program` is an absolute
    // path, never looked up in PATH, and is also the child's argv[0]; `arguments` follow it.
    // Answers the child's pid; the child is not waited for. The child starts in `workingDirectory`
    // when one is given (an absolute path; the start fails when it cannot go there), else in ours.
    virtual std::expected<qint64, PlatformError> spawnDetached(const QString& program, const QStringList& arguments,
                                                               const QString& workingDirectory = {}) = 0;
};

} // namespace talvorn::platform
