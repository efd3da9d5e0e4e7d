#include "platform/sensors/DriveHealthSourcesLinux.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

namespace talvorn::platform {

namespace {

constexpr int callLimitMilliseconds = 2000;
const QString service = QStringLiteral("org.freedesktop.UDisks2");

std::optional<QVariant> property(const QString& path, const QString& interface, const QString& name) {
    QDBusInterface properties(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                              QDBusConnection::systemBus());
    properties.setTimeout(callLimitMilliseconds);
    const QDBusReply<QDBusVariant> reply = properties.call(QStringLiteral("Get"), interface, name);
    if (!reply.isValid())
        return std::nullopt;
    return reply.value().variant();
}

} // namespace

DriveHealthReader::Sources driveHealthSourcesLinux() {
    DriveHealthReader::Sources sources;
    sources.nvmeLog = [](const QString&) -> std::expected<QByteArray, DriveHealthReader::SourceFailure> {
        return std::unexpected(DriveHealthReader::SourceFailure::unsupported);
    };
    sources.ataVerdict = [](const QString& disk) -> std::expected<bool, DriveHealthReader::SourceFailure> {
        using Failure = DriveHealthReader::SourceFailure;
        // The caller passes only kernel disk names ([a-z][a-z0-9]*), which are valid object path parts.
        const auto drive = property(QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + disk,
                                    QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("Drive"));
        if (!drive)
            return std::unexpected(Failure::unsupported);
        const QString drivePath = drive->value<QDBusObjectPath>().path();
        if (drivePath.isEmpty() || drivePath == QLatin1String("/"))
            return std::unexpected(Failure::unsupported);
        const QString ata = QStringLiteral("org.freedesktop.UDisks2.Drive.Ata");
        const auto supported = property(drivePath, ata, QStringLiteral("SmartSupported"));
        const auto enabled = property(drivePath, ata, QStringLiteral("SmartEnabled"));
        if (!supported || !enabled || !supported->toBool() || !enabled->toBool())
            return std::unexpected(Failure::unsupported);
        const auto updated = property(drivePath, ata, QStringLiteral("SmartUpdated"));
        const auto failing = property(drivePath, ata, QStringLiteral("SmartFailing"));
        // udisksd has not read the drive's SMART data yet: no verdict to give.
        if (!failing || !updated || updated->toULongLong() == 0)
            return std::unexpected(Failure::failed);
        return failing->toBool();
    };
    return sources;
}

} // namespace talvorn::platform
