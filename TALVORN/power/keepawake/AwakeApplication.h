#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <optional>

namespace talvorn {

// An application chosen for an application condition: one launch of it.
struct AwakeApplication {
    // One launch: a quit-and-relaunched application, or a new process that reuses the pid, is another.
    struct ID {
        qint32 processID = 0;
        QDateTime launchDate;
        friend bool operator==(const ID&, const ID&) = default;
    };

    ID id;
    // "Application" when the system gives no name.
    QString name;
    // The application's desktop entry, when known.
    std::optional<QString> bundleURL;

    friend bool operator==(const AwakeApplication&, const AwakeApplication&) = default;
};

inline size_t qHash(const AwakeApplication::ID& id, size_t seed = 0) noexcept {
    return qHashMulti(seed, id.processID, id.launchDate.toMSecsSinceEpoch());
}

} // namespace talvorn
