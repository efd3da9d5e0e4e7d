#pragma once

#include <QList>
#include <QString>

namespace talvorn::platform {

// A path that a running process of this user holds: an open file, a mapped file or its working folder.
struct FileInUse {
    QString path;
    qint64 pid = 0;
    QString processName;
};

// Reads the files the user's processes hold from /proc under `root`. Processes of other users, and
// this process itself, are left out. Blocking: run off the main thread.
class FilesInUse final {
public:
    static QList<FileInUse> read(const QString& root = QStringLiteral("/"), bool includeOwnProcess = false);
    // The holder of `path` or of anything below it, when a process holds one.
    static const FileInUse* holderAtOrBelow(const QList<FileInUse>& uses, const QString& path);
};

} // namespace talvorn::platform
