#include "platform/testing/FakeTrash.h"

#include <QFileInfo>

namespace talvorn::platform {

std::expected<QString, PlatformError> FakeTrash::moveToTrash(const QString& path) {
    if (m_failure)
        return std::unexpected(*m_failure);
    m_trashed.append(path);
    return QStringLiteral("/Trash/files/") + QFileInfo(path).fileName();
}

std::expected<QString, PlatformError> FakeTrash::moveEntryToTrash(int, const QByteArray&, const QString& path) {
    return moveToTrash(path);
}

std::expected<int, PlatformError> FakeTrash::empty() {
    if (m_failure)
        return std::unexpected(*m_failure);
    ++m_emptied;
    const int count = static_cast<int>(m_trashed.size());
    m_trashed.clear();
    return count;
}

} // namespace talvorn::platform
