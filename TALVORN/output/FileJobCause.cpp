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
        // Said of a folder without permission and of a read-only disk alike, which no setting of the folder
        // opens: the way out that holds for both is another folder.
        return QStringLiteral("TALVORN can't write in this folder: its permissions or a read-only disk don't allow "
                              "it. Choose another folder, then try again.");
    case FileJobCause::unreadableInput:
        return QStringLiteral("The file couldn't be read to the end. Check that it is still there and not damaged or "
                              "still downloading, then try again.");
    }
    return {};
}

} // namespace talvorn
