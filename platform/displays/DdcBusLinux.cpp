/*
 * Finds the I2C bus behind each connected external monitor in sysfs and exchanges raw bytes with
 * it through the bus's device node. discover yields the endpoints that write and read take; both
 * go through open, which also selects the monitor's address, and close the descriptor after a
 * single transfer, so none is held between calls. The bytes pass through unchanged: building
 * messages, checking them and pausing between a request and its answer are up to the caller.
 * Failures come back as sentences rather than codes.
 */
#include "platform/displays/DdcBusLinux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

// An unreadable file gives the same empty result as an empty one. In discover, a connector without
// a readable status is therefore skipped, while one without an EDID is still listed.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool builtIn(const QString& connector) {
    // "card0-eDP-1": the part after the card names the connector's kind.
    const QString kind = connector.section(QLatin1Char('-'), 1);
    // An external "DP-1" doesn't begin with "eDP", so DisplayPort monitors pass.
    return kind.startsWith(QLatin1String("eDP")) || kind.startsWith(QLatin1String("LVDS")) ||
           kind.startsWith(QLatin1String("DSI"));
}

int busNumber(const QString& name) {
    // Anchored at both ends: "i2c-7" gives 7, while "i2c-dev" or "i2c-7x" gives -1, which callers
    // read as no bus.
    static const QRegularExpression pattern(QStringLiteral("^i2c-(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

DdcBusLinux::DdcBusLinux(QString sysRoot, QString devRoot)
    : m_sysRoot(std::move(sysRoot))
    , m_devRoot(std::move(devRoot)) {}

QList<DdcEndpoint> DdcBusLinux::discover() const {
    QList<DdcEndpoint> found;
    const QDir drm(QDir(m_sysRoot).filePath(QStringLiteral("sys/class/drm")));
    // The dash in the pattern leaves out the cards themselves, such as "card0", and keeps their
    // connectors, such as "card0-DP-1".
    const QStringList connectors = drm.entryList(
        {QStringLiteral("card*-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& connector : connectors) {
        const QDir folder(drm.filePath(connector));
        if (builtIn(connector) || readAll(folder.filePath(QStringLiteral("status"))).trimmed() != "connected")
            continue;
        // HDMI, DVI and VGA name their bus by a `ddc` link; DisplayPort has its AUX bus as a child.
        int bus = -1;
        const QFileInfo ddc(folder.filePath(QStringLiteral("ddc")));
        // The link itself is called "ddc"; only its resolved target, ending in a name such as
        // "i2c-4", tells the number. A target named otherwise leaves -1, and the child folders are
        // tried next.
        if (ddc.exists())
            bus = busNumber(QFileInfo(ddc.canonicalFilePath()).fileName());
        if (bus < 0) {
            for (const QString& child : folder.entryList({QStringLiteral("i2c-*")},
                                                         QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
                if ((bus = busNumber(child)) >= 0)
                    break;
            }
        }
        if (bus < 0)
            continue;
        found.append(DdcEndpoint{connector, bus, readAll(folder.filePath(QStringLiteral("edid")))});
    }
    return found;
}

// On success the caller owns the descriptor and must close it; on failure nothing is left open.
std::expected<int, QString> DdcBusLinux::open(const DdcEndpoint& endpoint) const {
    const QByteArray path =
        QDir(m_devRoot).filePath(QStringLiteral("dev/i2c-%1").arg(endpoint.bus)).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::unexpected(QStringLiteral(
                "The monitor's control bus is missing: the i2c-dev kernel module is not loaded."));
        if (errno == EACCES || errno == EPERM)
            return std::unexpected(
                QStringLiteral("TALVORN may not use the monitor's control bus. Install ddcutil, whose rule "
                               "gives the logged-in user access, then plug the monitor in again."));
        return std::unexpected(QStringLiteral("The monitor's control bus could not be opened: %1.")
                                   .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Never I2C_SLAVE_FORCE: an address a driver holds stays the driver's.
    if (::ioctl(fd, I2C_SLAVE, long(address)) < 0) {
        // Kept before closing, because close may overwrite errno and the choice of message depends
        // on it.
        const int error = errno;
        ::close(fd);
        return std::unexpected(error == EBUSY
                                   ? QStringLiteral("A driver holds the monitor's control address.")
                                   : QStringLiteral("The monitor's control address could not be chosen."));
    }
    return fd;
}

std::expected<void, QString> DdcBusLinux::write(const DdcEndpoint& endpoint, const QByteArray& bytes) {
    const std::expected<int, QString> fd = open(endpoint);
    if (!fd)
        return std::unexpected(fd.error());
    const ssize_t written = ::write(*fd, bytes.constData(), size_t(bytes.size()));
    ::close(*fd);
    // A short write counts as a failure too, since the monitor would have only part of the
    // message; an error's -1 is caught by the same comparison.
    if (written != bytes.size())
        return std::unexpected(QStringLiteral("The monitor did not take the message."));
    return {};
}

std::expected<QByteArray, QString> DdcBusLinux::read(const DdcEndpoint& endpoint, int length) {
    const std::expected<int, QString> fd = open(endpoint);
    if (!fd)
        return std::unexpected(fd.error());
    QByteArray buffer(length, '\0');
    const ssize_t got = ::read(*fd, buffer.data(), size_t(length));
    ::close(*fd);
    // Zero bytes are treated like an error, so a successful result is never empty. It may still be
    // shorter than asked for: 5 bytes received for a length of 12 give a buffer of 5, without the
    // zero padding.
    if (got <= 0)
        return std::unexpected(QStringLiteral("The monitor did not answer."));
    buffer.truncate(qsizetype(got));
    return buffer;
}

} // namespace talvorn::platform
