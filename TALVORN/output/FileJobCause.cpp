#include "TALVORN/output/FileJobCause.h"

#include <cerrno>

namespace talvorn {

std::optional<FileJobCause> fileJobCauseOfWrite(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return FileJobCause::diskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return FileJobCause::folderRefuses;
    default:
        return std::nullopt;
    }
}

QString fileJobCauseSentence(FileJobCause cause)
{
    switch (cause) {
    case FileJobCause::diskFull:
        return QStringLiteral("The disk is full: the new file doesn't fit. Free some space on it or choose another "
                              "folder, then try again.");
    case FileJobCause::folderRefuses:
        return QStringLiteral("This folder doesn't let TALVORN write in it. Choose another folder, or allow writing "
                              "in this one, then try again.");
    case FileJobCause::unreadableInput:
        return QStringLiteral("The file couldn't be read to the end. Check that it is still there and not damaged or "
                              "still downloading, then try again.");
    }
    return {};
}

} // namespace talvorn
