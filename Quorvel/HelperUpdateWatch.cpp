/*
 * Remembers which file stood at a path and later tells whether another has taken its place, by
 * comparing device and inode and not contents.
 */
#include "Quorvel/HelperUpdateWatch.h"

#include <QFile>
#include <sys/stat.h>

namespace quorvel {

namespace {

std::optional<std::pair<dev_t, ino_t>> identityOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return std::pair{status.st_dev, status.st_ino};
}

} // namespace

std::optional<HelperUpdateWatch> HelperUpdateWatch::create(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    HelperUpdateWatch watch;
    watch.m_path = path;
    watch.m_identity = identityOf(path);
    return watch;
}

bool HelperUpdateWatch::wasReplaced() const {
    if (!m_identity)
        return false;
    // A path that is empty for a moment does not count as replaced, since there would be no new
    // file to start.
    const auto now = identityOf(m_path);
    return now && *now != *m_identity;
}

} // namespace quorvel
