#pragma once

#include "platform/files/Trash.h"

#include <QList>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>

namespace talvorn::testing {

// A Trash that moves nothing and notes which file (by inode) it was handed, and how: by path, or as
// the entry of an open folder.
class EntryTrash final : public platform::Trash {
public:
    std::expected<QString, platform::PlatformError> moveToTrash(const QString& path) override {
        byPath.append(path);
        return std::unexpected(platform::PlatformError{QStringLiteral("moved by path")});
    }
    std::expected<QString, platform::PlatformError> moveEntryToTrash(int folderFd, const QByteArray& name, const QString& path) override {
        struct stat facts {};
        if (::fstatat(folderFd, name.constData(), &facts, AT_SYMLINK_NOFOLLOW) != 0)
            return std::unexpected(platform::PlatformError{QStringLiteral("no such entry")});
        inodes.append(facts.st_ino);
        return path;
    }
    QStringList byPath;
    QList<ino_t> inodes;
};

} // namespace talvorn::testing
