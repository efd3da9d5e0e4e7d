#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <expected>
#include <optional>

namespace talvorn::platform {

// What processes hold right now to keep the machine from sleeping (idle or system sleep, the lid, the
// power key). Stateless: every call asks anew. Any thread; several calls may run at once.
class PowerAssertions {
public:
    // One lock as the system reports it; a field the system left out is absent.
    struct Assertion {
        // Zero once the lock is no longer held.
        std::optional<qint64> level;
        // What it holds off ("sleep", "idle:sleep", with " (delay)" for a lock that only delays).
        std::optional<QString> type;
        // The reason its process gave.
        std::optional<QString> name;
    };
    struct Holder {
        qint32 pid = 0;
        QList<Assertion> assertions;
    };

    virtual ~PowerAssertions() = default;

    // One snapshot, one entry per process in the order the system listed them. Fails with a sentence
    // when the system did not answer in time or answered something else.
    virtual std::expected<QList<Holder>, PlatformError> list() const = 0;
    // The process's name as raw bytes (at most 256), or nothing when it cannot be read (it ended).
    virtual std::optional<QByteArray> processName(qint32 pid) const = 0;
};

} // namespace talvorn::platform
