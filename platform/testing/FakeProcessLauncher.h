#pragma once

#include "platform/processes/ProcessLauncher.h"

#include <QList>
#include <optional>

namespace talvorn::platform {

// Records every start instead of starting anything; answers made-up pids from 4000 on, or the
// scripted failure.
class FakeProcessLauncher final : public ProcessLauncher {
public:
    struct Spawn {
        QString program;
        QStringList arguments;
        QString workingDirectory = {};
        friend bool operator==(const Spawn&, const Spawn&) = default;
    };

    std::expected<qint64, PlatformError> spawnDetached(const QString& program, const QStringList& arguments,
                                                       const QString& workingDirectory = {}) override;

    // Nothing lets starts succeed again. A failed start is recorded too.
    void failWith(std::optional<PlatformError> error) { m_failure = std::move(error); }
    const QList<Spawn>& spawns() const { return m_spawns; }

private:
    QList<Spawn> m_spawns;
    std::optional<PlatformError> m_failure;
    qint64 m_nextPid = 4000;
};

} // namespace talvorn::platform
