#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace talvorn::platform {

// Where an item last seen at `path` may be after it was renamed or moved near its old place: the first
// entry of its old parent's folder, then of its grandparent's (one directory read each), whose inode is
// `inode` and which `confirms` accepts by the item's whole identity. Nothing when no entry is accepted.
std::optional<QString> findMovedNearby(const QString& path, quint64 inode,
                                       const std::function<bool(const QString& candidate)>& confirms);

} // namespace talvorn::platform
