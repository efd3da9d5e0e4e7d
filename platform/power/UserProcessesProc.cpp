/*
 * Lists process ids and reads single processes from the numbered folders of a proc tree. pids()
 * looks at folder names alone, so a listed process may be gone by the time read() opens it, which
 * then answers nothing. read() collects the raw texts through readAt() and hands them to the two
 * static parsers, either of which can reject the process. The current user and process ids come
 * from the system, not from the root folder.
 */
#include "platform/power/UserProcessesProc.h"

#include "shared/ProcStatus.h"

#include <QDir>
#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace talvorn::platform {
namespace {

// A file that cannot be opened gives empty data, and a failed read keeps what came before it; text
// beyond `limit` is cut off.
QByteArray readAt(int folder, const char* name, qsizetype limit) {
    const int descriptor = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return {};
    QByteArray data(limit, Qt::Uninitialized);
    qsizetype total = 0;
    // One read may return less than asked, so reading goes on until end of file, an error or a
    // full buffer.
    while (total < limit) {
        const auto got = ::read(descriptor, data.data() + total, size_t(limit - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += got;
    }
    ::close(descriptor);
    // Drops the uninitialized tail of the buffer.
    data.truncate(total);
    return data;
}

} // namespace

UserProcessesProc::UserProcessesProc(QString root)
    : m_root(std::move(root)) {}

std::optional<UserProcessesProc::StatFields> UserProcessesProc::parseStat(const QByteArray& stat) {
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // simplified() removes the space after the parenthesis; otherwise index 0 would be empty. "7
    // (a) b) S 1 …" gives "S" at 0 and "1" at 1.
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // After the name: field 3 (state) is index 0, field 22 (starttime) is index 19.
    if (fields.size() < 20 || fields[0].isEmpty())
        return std::nullopt;
    bool ok = false;
    const quint64 start = fields[19].toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return StatFields{fields[0].at(0), start};
}

std::optional<quint32> UserProcessesProc::parseEffectiveUid(const QByteArray& status) {
    const auto uid = procStatusUser(status, ProcStatusUser::effective);
    return uid ? std::optional<quint32>(*uid) : std::nullopt;
}

QList<qint64> UserProcessesProc::pids(qsizetype limit) const {
    QList<qint64> result;
    QSet<qint64> seen;
    const QStringList names = QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : names) {
        if (result.size() >= limit)
            break;
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        // "7" and "07" both parse to 7, hence the check for duplicates.
        if (ok && pid > 0 && !seen.contains(pid)) {
            seen.insert(pid);
            result.append(pid);
        }
    }
    return result;
}

std::optional<UserProcesses::Process> UserProcessesProc::read(qint64 pid) const {
    const QByteArray folderPath = QFile::encodeName(m_root + QLatin1Char('/') + QString::number(pid));
    const int folder = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return std::nullopt;
    const QByteArray stat = readAt(folder, "stat", 4096);
    const QByteArray status = readAt(folder, "status", 16384);
    QByteArray comm = readAt(folder, "comm", 1024);
    ::close(folder);
    const auto fields = parseStat(stat);
    const auto uid = parseEffectiveUid(status);
    // comm is not required: without it the process is still reported, with an empty name.
    if (!fields || !uid)
        return std::nullopt;
    if (comm.endsWith('\n'))
        comm.chop(1);
    if (const qsizetype zero = comm.indexOf('\0'); zero >= 0)
        comm.truncate(zero);
    Process process;
    process.pid = pid;
    process.startTicks = fields->startTicks;
    process.userID = *uid;
    process.name = QString::fromUtf8(comm);
    process.exited = fields->state == 'Z' || fields->state == 'X' || fields->state == 'x';
    return process;
}

quint32 UserProcessesProc::currentUserID() const {
    return quint32(::getuid());
}

qint64 UserProcessesProc::currentProcessID() const {
    return qint64(::getpid());
}

} // namespace talvorn::platform
