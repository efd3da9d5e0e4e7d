/*
 * Asks logind over D-Bus which locks stand against sleep and groups them by process, and reads
 * process names from the proc tree. The constructor settles which bus is used, and both queries
 * keep no results between calls, so each answer reflects the moment of asking. A bus failure or a
 * reply of the wrong shape becomes one fixed error, while a name that cannot be read becomes an
 * empty optional.
 */
#include "platform/power/PowerAssertionsLogind.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::platform {
namespace {

constexpr int callTimeoutMs = 2000;

PlatformError unavailable() {
    return {QStringLiteral(
        "The system did not provide its current power assertions. Try Refresh Blockers again.")};
}

} // namespace

PowerAssertionsLogind::PowerAssertionsLogind(PowerBuses buses, QString procRoot)
    : m_buses(std::move(buses))
    , m_procRoot(std::move(procRoot)) {
    if (!m_buses.system.isEmpty()) {
        // The name carries a fresh UUID because Qt keeps connections in a process-wide table by
        // name; two instances sharing one would also share, and close, each other's connection.
        m_connectionName =
            QStringLiteral("talvorn-assertions-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDBusConnection::connectToBus(m_buses.system, m_connectionName);
    }
}

PowerAssertionsLogind::~PowerAssertionsLogind() {
    // An empty name means the shared system bus is in use, which other code may need and which is
    // therefore left open.
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

std::expected<QList<PowerAssertions::Holder>, PlatformError> PowerAssertionsLogind::list() const {
    QDBusConnection bus =
        m_connectionName.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(m_connectionName);
    if (!bus.isConnected())
        return std::unexpected(unavailable());
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    // The signature is checked before anything is unpacked, since the extraction below relies on
    // an array of structs with exactly four strings and two unsigned integers.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a(ssssuu)") ||
        reply.arguments().size() != 1)
        return std::unexpected(unavailable());
    const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
    QList<Holder> holders;
    // Maps a pid to its position in the list, so locks of one process gather in one entry: pids
    // 10, 20, 10 give two holders, the first with two assertions.
    QHash<qint32, qsizetype> indexByPid;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0;
        uint pid = 0;
        argument.beginStructure();
        // The fields must be read in wire order, so who and uid are extracted too although the
        // result does not carry them.
        argument >> what >> who >> why >> mode >> uid >> pid;
        argument.endStructure();
        Assertion assertion;
        // A "sleep" lock in delay mode becomes "sleep (delay)"; other modes leave the text as it
        // came. The level stays absent, as the reply has no such field.
        assertion.type = mode == QLatin1String("delay") ? what + QStringLiteral(" (delay)") : what;
        if (!why.isEmpty())
            assertion.name = why;
        const qint32 key = qint32(pid);
        auto found = indexByPid.constFind(key);
        if (found == indexByPid.constEnd()) {
            found = indexByPid.insert(key, holders.size());
            holders.append(Holder{key, {}});
        }
        // Looked up by index rather than by a kept pointer, because appending holders can move the
        // list's storage.
        holders[*found].assertions.append(assertion);
    }
    argument.endArray();
    return holders;
}

std::optional<QByteArray> PowerAssertionsLogind::processName(qint32 pid) const {
    if (pid <= 0)
        return std::nullopt;
    const QByteArray path =
        (m_procRoot + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/comm")).toLocal8Bit();
    // O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOFOLLOW refuses a symbolic link as
    // the last path component; the check below then accepts regular files only.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    char buffer[256];
    ssize_t got = -1;
    // Only an interrupted read is repeated. One successful read is enough, and anything past the
    // buffer is cut off.
    do {
        got = ::read(fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    QByteArray name(buffer, qsizetype(got));
    // The kernel ends comm with a newline, so the five bytes "bash\n" become "bash"; a lone
    // newline leaves nothing and counts as unreadable.
    if (name.endsWith('\n'))
        name.chop(1);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

} // namespace talvorn::platform
