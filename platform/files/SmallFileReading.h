#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace talvorn::platform {

// Reads another program's small file (an entry under /proc, a desktop entry, a sandbox's info file):
// at most `limit` bytes, and only of a regular file, opened so that a FIFO put at the path never makes
// us wait. Nothing when it cannot be opened, is no regular file, or a read fails.
std::optional<QByteArray> readSmallFile(const QString& path, qsizetype limit);

// Where the symbolic link at `path` points; nothing for no link or an empty one.
std::optional<QString> readLinkTarget(const QString& path);

} // namespace talvorn::platform
