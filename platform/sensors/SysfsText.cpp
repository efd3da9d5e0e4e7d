/*
 * Reads small kernel attributes with one open, read and close each; the integer form parses the
 * trimmed text.
 */
#include "platform/sensors/SysfsText.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace talvorn::platform::sysfs {

std::optional<QByteArray> readText(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Content beyond 4096 bytes is cut off, and an empty file gives an empty array, not none.
    QByteArray bytes(4096, Qt::Uninitialized);
    const ssize_t count = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (count < 0)
        return std::nullopt;
    bytes.truncate(count);
    return bytes.trimmed();
}

std::optional<qint64> readInteger(const QString& path) {
    const auto text = readText(path);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Empty text fails to parse, so it gives none, not 0.
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace talvorn::platform::sysfs
