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
    // on /dev/null, every other descriptor closed, the current environment. Answers the child's pid.
    virtual std::expected<qint64, PlatformError> spawnDetached(const QString& program,
                                                               const QStringList& arguments) = 0;
};

} // namespace talvorn::platform
