/*
 * Walks the numeric folders of a proc tree and collects, for each process owned by the current
 * user, the targets of its working folder and descriptor links and the files in its memory map.
 * The result is a flat list in which one path can appear many times; holderAtOrBelow() searches it
 * without touching the file system.
 */
#include "platform/apps/FilesInUse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

QString processName(const QDir& process) {
    QFile comm(process.filePath(QStringLiteral("comm")));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromUtf8(comm.readAll()).trimmed();
    return {};
}

void addLink(QList<FileInUse>& uses, const QString& link, qint64 pid, const QString& name) {
    const QString target = QFile::symLinkTarget(link);
    // A link that cannot be read gives an empty target, which fails this test and is skipped.
    if (target.startsWith(QLatin1Char('/')))
        uses.append({target.endsWith(QLatin1String(" (deleted)")) ? target.chopped(10) : target, pid, name});
}

} // namespace

QList<FileInUse> FilesInUse::read(const QString& root, bool includeOwnProcess) {
    QList<FileInUse> uses;
    const QDir proc(QDir(root).filePath(QStringLiteral("proc")));
    const uid_t me = ::getuid();
    const qint64 self = ::getpid();
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || (pid == self && !includeOwnProcess))
            continue;
        const QDir process(proc.filePath(entry));
        struct stat facts {};
        // A process that ended after the listing fails here and is passed over like one of another
        // user.
        if (::stat(QFile::encodeName(process.path()).constData(), &facts) != 0 || facts.st_uid != me)
            continue;
        const QString name = processName(process);
        addLink(uses, process.filePath(QStringLiteral("cwd")), pid, name);
        const QDir fds(process.filePath(QStringLiteral("fd")));
        // QDir::System is needed for links whose target no longer exists, such as open files that
        // were deleted.
        for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot | QDir::Dirs))
            addLink(uses, fds.filePath(fd), pid, name);
        QFile maps(process.filePath(QStringLiteral("maps")));
        if (maps.open(QIODevice::ReadOnly)) {
            // The path is the last column, so the first " /" marks its start. Lines for anonymous
            // memory or "[heap]" have none and are skipped.
            for (const QByteArray& line : maps.readAll().split('\n')) {
                const qsizetype slash = line.indexOf(" /");
                if (slash >= 0)
                    uses.append({QFile::decodeName(line.mid(slash + 1).trimmed()).remove(QLatin1String(" (deleted)")), pid, name});
            }
        }
    }
    return uses;
}

const FileInUse* FilesInUse::holderAtOrBelow(const QList<FileInUse>& uses, const QString& path) {
    // The closing slash keeps "/mnt/usb" from matching "/mnt/usb2/file". The pointer returned
    // leads into `uses`, which must outlive it.
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    for (const FileInUse& use : uses)
        if (use.path == path || use.path.startsWith(prefix))
            return &use;
    return nullptr;
}

} // namespace talvorn::platform
