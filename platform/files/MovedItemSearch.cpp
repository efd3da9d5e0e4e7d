/*
 * Compares only the inode numbers that the directory listing itself supplies, so no entry needs a
 * stat, and leaves the real decision about each match to the caller's `confirms`.
 */
#include "platform/files/MovedItemSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <dirent.h>
#include <memory>

namespace talvorn::platform {

std::optional<QString> findMovedNearby(const QString& path, quint64 inode,
                                       const std::function<bool(const QString& candidate)>& confirms)
{
    const QString parent = QFileInfo(path).path();
    const QString grandparent = QFileInfo(parent).path();
    for (const QString& folder : {parent, grandparent}) {
        // The root is its own parent: it holds no entry that could be the item itself.
        if (folder == path)
            continue;
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()), ::closedir);
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir.get())) {
            // An inode number is unique only within one filesystem and can be reused after a
            // deletion, so a match is no more than a candidate until `confirms` accepts it.
            if (entry->d_ino != inode || std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            const QString candidate = QDir(folder).filePath(QFile::decodeName(entry->d_name));
            if (confirms(candidate))
                return candidate;
        }
    }
    return std::nullopt;
}

} // namespace talvorn::platform
