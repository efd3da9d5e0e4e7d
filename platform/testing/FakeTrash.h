#pragma once

#include "platform/files/Trash.h"

#include <QStringList>
#include <optional>

namespace talvorn::platform {

// A Trash for tests that moves nothing: it records every path it was asked to take and answers where
// the item would lie ("/Trash/files/<name>"), or the scripted failure (which is not recorded).
class FakeTrash final : public Trash {
public:
    std::expected<QString, PlatformError> moveToTrash(const QString& path) override;
    // Recorded as `path`, as a move by path is.
    std::expected<QString, PlatformError> moveEntryToTrash(int folderFd, const QByteArray& name, const QString& path) override;
    // Forgets what was trashed and answers how many items that was (or the scripted failure).
    std::expected<int, PlatformError> empty() override;
    int emptied() const { return m_emptied; }

    // Nothing lets moves succeed again.
    void failWith(std::optional<PlatformError> error) { m_failure = std::move(error); }
    const QStringList& trashed() const { return m_trashed; }

private:
    QStringList m_trashed;
    std::optional<PlatformError> m_failure;
    int m_emptied = 0;
};

} // namespace talvorn::platform
