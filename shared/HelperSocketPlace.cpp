/*
 * Checks the owner and kind of the socket and its folder, returning the first problem found as
 * text. The folder comes first, because whoever can write to it could replace the socket inside.
 */
#include "shared/HelperSocketPlace.h"

#include <QFileInfo>
#include <sys/stat.h>

namespace talvorn {

std::optional<QString> helperSocketPlaceProblem(const QString& socketPath, uid_t helperUser) {
    const QByteArray folder = QFileInfo(socketPath).absolutePath().toLocal8Bit();
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in place of the folder is refused.
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QStringLiteral("The helper's socket folder is missing.");
    // Mode 0755 passes, while 0775 fails on the group write bit.
    if (info.st_uid != helperUser || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("The helper's socket folder may be changed by someone other than the helper's user.");
    if (::lstat(socketPath.toLocal8Bit().constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return QStringLiteral("The helper's socket is missing.");
    if (info.st_uid != helperUser)
        return QStringLiteral("The helper's socket belongs to someone other than the helper's user.");
    return std::nullopt;
}

} // namespace talvorn
