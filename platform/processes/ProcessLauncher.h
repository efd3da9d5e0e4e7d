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
    // Answers the child's pid; the child is not waited for.
    virtual std::expected<qint64, PlatformError> spawnDetached(const QString& program,
                                                               const QStringList& arguments) = 0;
};

} // namespace talvorn::platform
