#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>
#include <utility>

namespace quorvel {

// The executable the helper was started from, as device and inode at start: an update replaces the
// file by rename (a new inode), and the helper then ends itself once nothing is held, so the service
// manager starts the new one. Fixed at start, never refreshed.
class HelperUpdateWatch final {
public:
    // Nothing when there is no path.
    static std::optional<HelperUpdateWatch> create(const QString& path);

    const QString& path() const { return m_path; }
    // Nothing when the file could not be examined at start: such a watch never reports a replacement.
    const std::optional<std::pair<dev_t, ino_t>>& identity() const { return m_identity; }
    // The file at `path` can be examined now and is another file than at start.
    bool wasReplaced() const;

private:
    QString m_path;
    std::optional<std::pair<dev_t, ino_t>> m_identity;
};

} // namespace quorvel
