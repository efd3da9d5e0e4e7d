#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace talvorn::platform::sysfs {

// The trimmed contents of a small kernel attribute; none when it cannot be opened or read (a missing
// file, no permission, a directory, a driver answering EIO). Never blocks on a FIFO.
std::optional<QByteArray> readText(const QString& path);
// The attribute as a whole decimal number; none when unreadable or not a number.
std::optional<qint64> readInteger(const QString& path);

} // namespace talvorn::platform::sysfs
