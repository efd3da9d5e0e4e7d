#include "platform/sensors/DriveHealthSourcesLinux.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <algorithm>
#include <memory>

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

// The udisks drive object of the kernel disk `disk`, or none.
std::optional<QString> driveOf(const QString& disk) {
    // The caller passes only kernel disk names ([a-z][a-z0-9]*), which are valid object path parts.
    const auto drive = property(QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + disk,
                                QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("Drive"));
    if (!drive)
        return std::nullopt;
    const QString drivePath = drive->value<QDBusObjectPath>().path();
    if (drivePath.isEmpty() || drivePath == QLatin1String("/"))
        return std::nullopt;
    return drivePath;
}

void putLittleEndian(QByteArray& page, int offset, quint64 value) {
    for (int i = 0; i < 8; ++i)
        page[offset + i] = char((value >> (8 * i)) & 0xFF);
}

quint64 unsignedOf(const QVariantMap& attributes, const char* key) {
    return attributes.value(QString::fromLatin1(key)).toULongLong();
}

} // namespace

QByteArray nvmeLogPageFromUDisks(const QStringList& criticalWarnings, quint16 kelvin, quint64 powerOnHours,
                                 const QVariantMap& attributes) {
    QByteArray page(512, '\0');
    // The critical warning's bits in the order the NVMe log keeps them.
    static const QStringList bits{QStringLiteral("spare"),        QStringLiteral("temperature"), QStringLiteral("degraded"),
                                  QStringLiteral("readonly"),     QStringLiteral("volatile_mem"),
                                  QStringLiteral("pmr_readonly")};
    quint8 warning = 0;
    for (const QString& name : criticalWarnings)
        if (const qsizetype bit = bits.indexOf(name); bit >= 0)
            warning |= quint8(1u << bit);
    page[0] = char(warning);
    page[1] = char(kelvin & 0xFF);
    page[2] = char(kelvin >> 8);
    page[3] = char(quint8(std::min<quint64>(unsignedOf(attributes, "avail_spare"), 255)));
    page[4] = char(quint8(std::min<quint64>(unsignedOf(attributes, "spare_thresh"), 255)));
    page[5] = char(quint8(std::min<quint64>(unsignedOf(attributes, "percent_used"), 255)));
    // udisks gives bytes; the log counts data units of 1000 blocks of 512 bytes.
    putLittleEndian(page, 32, unsignedOf(attributes, "total_data_read") / 512000);
    putLittleEndian(page, 48, unsignedOf(attributes, "total_data_written") / 512000);
    putLittleEndian(page, 96, unsignedOf(attributes, "ctrl_busy_time"));
    putLittleEndian(page, 112, unsignedOf(attributes, "power_cycles"));
    putLittleEndian(page, 128, powerOnHours);
    putLittleEndian(page, 144, unsignedOf(attributes, "unsafe_shutdowns"));
    putLittleEndian(page, 160, unsignedOf(attributes, "media_errors"));
    putLittleEndian(page, 176, unsignedOf(attributes, "num_err_log_entries"));
    return page;
}

NVMeLogSource nvmeLogThroughHelper(std::shared_ptr<NVMeHealthHelperClient> helper, NVMeLogSource fallback) {
    return [helper = std::move(helper), fallback = std::move(fallback)](const QString& disk)
               -> std::expected<QByteArray, DriveHealthReader::SourceFailure> {
        using Failure = DriveHealthReader::SourceFailure;
        if (const auto answered = helper->read(disk)) {
            if (answered->log)
                return *answered->log;
            return std::unexpected(answered->unsupported ? Failure::unsupported : Failure::failed);
        }
        return fallback ? fallback(disk) : std::unexpected(Failure::noReader);
    };
}

DriveHealthReader::Sources driveHealthSourcesLinux(NVMeHealthHelperClient::Options helperOptions) {
    DriveHealthReader::Sources sources;
    auto helper = std::make_shared<NVMeHealthHelperClient>(std::move(helperOptions));
    sources.nvmeLog = nvmeLogThroughHelper(helper, [](const QString& disk) -> std::expected<QByteArray, DriveHealthReader::SourceFailure> {
        using Failure = DriveHealthReader::SourceFailure;
        const auto drivePath = driveOf(disk);
        const QString nvme = QStringLiteral("org.freedesktop.UDisks2.NVMe.Controller");
        // Older udisks (Debian 12 has 2.9) know no NVMe controllers.
        const auto updated = drivePath ? property(*drivePath, nvme, QStringLiteral("SmartUpdated")) : std::nullopt;
        if (!updated)
            return std::unexpected(Failure::noReader);
        if (updated->toULongLong() == 0)
            return std::unexpected(Failure::failed);
        QDBusInterface controller(service, *drivePath, nvme, QDBusConnection::systemBus());
        controller.setTimeout(callLimitMilliseconds);
        const QDBusReply<QVariantMap> attributes = controller.call(QStringLiteral("SmartGetAttributes"), QVariantMap());
        if (!attributes.isValid())
            return std::unexpected(Failure::failed);
        const auto warnings = property(*drivePath, nvme, QStringLiteral("SmartCriticalWarning"));
        const auto temperature = property(*drivePath, nvme, QStringLiteral("SmartTemperature"));
        const auto hours = property(*drivePath, nvme, QStringLiteral("SmartPowerOnHours"));
        return nvmeLogPageFromUDisks(warnings ? warnings->toStringList() : QStringList(),
                                     temperature ? quint16(temperature->toUInt()) : quint16(0),
                                     hours ? hours->toULongLong() : 0, attributes.value());
    });
    sources.ataVerdict = [](const QString& disk) -> std::expected<bool, DriveHealthReader::SourceFailure> {
        using Failure = DriveHealthReader::SourceFailure;
        const auto drive = driveOf(disk);
        if (!drive)
            return std::unexpected(Failure::unsupported);
        const QString drivePath = *drive;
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
