/*
 * Wraps another FileOps and forwards to it, so tests can make chosen calls fail or kill the
 * process midway. Each operation except close first passes through enter, which runs the hook,
 * counts the call, kills the process at the crash point and picks an error. A non-zero result is
 * returned at once and the real call is not made. Counts run from construction and are not reset,
 * so faults and crash points are numbered from the object's first call.
 */
#include "tests/output/FaultyFileOps.h"

#include <csignal>
#include <unistd.h>

namespace talvorn::testing {

namespace {

// Groups calls by system call name for crash points. Calls without a kind give an empty string,
// which enter takes to mean that they cannot trigger a crash.
QString kindOf(FaultyFileOps::Call call)
{
    using Call = FaultyFileOps::Call;
    switch (call) {
    case Call::write: return QStringLiteral("write");
    case Call::sync: return QStringLiteral("fsync");
    case Call::syncFileSystem: return QStringLiteral("syncfs");
    case Call::renameNew: return QStringLiteral("renameat2");
    case Call::makeFolder: return QStringLiteral("mkdirat");
    // Three calls share one count: an openFolder followed by a createFile makes the createFile the
    // second openat.
    case Call::openFolder:
    case Call::openForReading:
    case Call::createFile: return QStringLiteral("openat");
    case Call::remove: return QStringLiteral("unlinkat");
    default: return {};
    }
}

} // namespace

// Only a reference is kept, so the wrapped object must outlive this one.
FaultyFileOps::FaultyFileOps(FileOps& real)
    : m_real(real)
{
}

void FaultyFileOps::failAt(Call call, int nth, int error)
{
    // Faults add up. After three writes, a fault set for write 2 no longer fires; 4 hits the next
    // one.
    m_faults.append(Fault{call, nth, error});
}

void FaultyFileOps::crashAt(const QString& kind, int nth)
{
    // Holds a single crash point; a second call replaces the first. The kind must match a kindOf
    // text exactly, and since counts start at 1, an nth of 0 never matches, unlike in failAt.
    m_crashKind = kind;
    m_crashAt = nth;
}

int FaultyFileOps::enter(Call call, int fd)
{
    // The hook runs before the counting and the fault search, so a fault it adds can hit this same
    // call, while the counts it reads do not yet include it.
    if (beforeCall)
        beforeCall(call, fd);
    const int n = ++m_counts[call];
    const QString kind = kindOf(call);
    if (!kind.isEmpty()) {
        const int k = ++m_kindCounts[kind];
        // SIGKILL cannot be caught, so no destructor or cleanup runs. The real call has not been
        // made yet: a crash at the third write leaves only what earlier calls did.
        if (kind == m_crashKind && k == m_crashAt)
            ::kill(::getpid(), SIGKILL);
    }
    // The first match in the order added wins: a fault for all writes added before one for write 3
    // also decides write 3.
    for (const Fault& fault : m_faults) {
        if (fault.call == call && (fault.nth == 0 || fault.nth == n))
            return fault.error;
    }
    return 0;
}

std::expected<FileStatus, int> FaultyFileOps::status(int folderFd, const QByteArray& name)
{
    // The pattern for the calls below: zero is false and falls through to the real call, while an
    // errno becomes the unexpected value.
    if (const int error = enter(Call::status, folderFd))
        return std::unexpected(error);
    return m_real.status(folderFd, name);
}

std::expected<int, int> FaultyFileOps::openFolder(int folderFd, const QByteArray& name)
{
    if (const int error = enter(Call::openFolder, folderFd))
        return std::unexpected(error);
    return m_real.openFolder(folderFd, name);
}

std::expected<int, int> FaultyFileOps::openForReading(int folderFd, const QByteArray& name)
{
    if (const int error = enter(Call::openForReading, folderFd))
        return std::unexpected(error);
    return m_real.openForReading(folderFd, name);
}

std::expected<int, int> FaultyFileOps::createFile(int folderFd, const QByteArray& name, quint32 mode)
{
    if (const int error = enter(Call::createFile, folderFd))
        return std::unexpected(error);
    return m_real.createFile(folderFd, name, mode);
}

std::expected<void, int> FaultyFileOps::makeFolder(int folderFd, const QByteArray& name, quint32 mode)
{
    if (const int error = enter(Call::makeFolder, folderFd))
        return std::unexpected(error);
    return m_real.makeFolder(folderFd, name, mode);
}

std::expected<void, int> FaultyFileOps::remove(int folderFd, const QByteArray& name, bool folder)
{
    if (const int error = enter(Call::remove, folderFd))
        return std::unexpected(error);
    return m_real.remove(folderFd, name, folder);
}

std::expected<qint64, int> FaultyFileOps::write(int fd, const char* data, qint64 size)
{
    if (const int error = enter(Call::write, fd))
        return std::unexpected(error);
    const auto written = m_real.write(fd, data, size);
    // Subtracts what was really written, so a short write of 300 out of 500 takes 300 from the
    // override and a failed one takes nothing. The override does not itself make writes fail;
    // running out of space needs a fault with ENOSPC.
    if (written && availableBytesOverride)
        *availableBytesOverride -= *written;
    return written;
}

std::expected<qint64, int> FaultyFileOps::read(int fd, char* data, qint64 size)
{
    if (const int error = enter(Call::read, fd))
        return std::unexpected(error);
    return m_real.read(fd, data, size);
}

std::expected<void, int> FaultyFileOps::sync(int fd)
{
    if (const int error = enter(Call::sync, fd))
        return std::unexpected(error);
    return m_real.sync(fd);
}

std::expected<void, int> FaultyFileOps::syncFileSystem(int fd)
{
    if (const int error = enter(Call::syncFileSystem, fd))
        return std::unexpected(error);
    return m_real.syncFileSystem(fd);
}

std::expected<void, int> FaultyFileOps::renameNew(int folderFd, const QByteArray& from, const QByteArray& to)
{
    if (const int error = enter(Call::renameNew, folderFd))
        return std::unexpected(error);
    return m_real.renameNew(folderFd, from, to);
}

// Has no crash kind, so it can be counted and made to fail but not used as a crash point.
std::expected<int, int> FaultyFileOps::duplicate(int fd)
{
    if (const int error = enter(Call::duplicate, fd))
        return std::unexpected(error);
    return m_real.duplicate(fd);
}

void FaultyFileOps::close(int fd)
{
    // Skips enter, so closing is neither counted nor announced to the hook and descriptors are
    // still released when other calls fail.
    m_real.close(fd);
}

std::expected<qint64, int> FaultyFileOps::attributeSize(int fd, const char* name)
{
    if (const int error = enter(Call::attributeSize, fd))
        return std::unexpected(error);
    return m_real.attributeSize(fd, name);
}

std::expected<QByteArray, int> FaultyFileOps::readAttribute(int fd, const char* name, qint64 size)
{
    if (const int error = enter(Call::readAttribute, fd))
        return std::unexpected(error);
    return m_real.readAttribute(fd, name, size);
}

std::expected<void, int> FaultyFileOps::setAttribute(int fd, const char* name, const QByteArray& value)
{
    if (const int error = enter(Call::setAttribute, fd))
        return std::unexpected(error);
    return m_real.setAttribute(fd, name, value);
}

std::expected<qint64, int> FaultyFileOps::availableBytes(int fd)
{
    if (const int error = enter(Call::availableBytes, fd))
        return std::unexpected(error);
    // Checked after enter, so an injected error wins over the override. Once set, the override
    // answers for any descriptor, whatever its volume.
    if (availableBytesOverride)
        return *availableBytesOverride;
    return m_real.availableBytes(fd);
}

} // namespace talvorn::testing
