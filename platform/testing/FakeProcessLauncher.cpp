#include "platform/testing/FakeProcessLauncher.h"

namespace talvorn::platform {

std::expected<qint64, PlatformError> FakeProcessLauncher::spawnDetached(const QString& program,
                                                                        const QStringList& arguments,
                                                                        const QString& workingDirectory) {
    m_spawns.append(Spawn{program, arguments, workingDirectory});
    if (m_failure)
        return std::unexpected(*m_failure);
    return m_nextPid++;
}

} // namespace talvorn::platform
