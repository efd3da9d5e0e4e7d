/*
 * Reads the charge limit from the sysfs tree below m_root, which lets the same code run on another
 * folder laid out the same way. status takes the first battery that batteries finds, reads its end
 * threshold and adds the accepted percentages from choices. Nothing is cached, so each call shows
 * the files as they are then.
 */
#include "shared/ChargeThresholdSysfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>

namespace talvorn {

namespace {

struct FixedSteps {
    const char* module;
    std::array<int, 2> steps;
};

// Drivers whose firmware takes only fixed stops and rounds anything else; the read-back after a write
// shows what they really took.
constexpr std::array<FixedSteps, 3> fixedStepDrivers{{
    {"lg_laptop", {80, 100}},
    {"toshiba_acpi", {80, 100}},
    {"macsmc_power", {80, 100}},
}};

// Reads at most 64 bytes and strips the trailing newline that sysfs values usually carry, so
// results compare equal to plain words and parse as numbers.
std::optional<QByteArray> readSmall(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(64).trimmed();
}

} // namespace

ChargeThresholdSysfs::ChargeThresholdSysfs(QString root)
    : m_root(std::move(root)) {}

bool ChargeThresholdSysfs::isSystemBattery(const QString& folder) {
    // An unreadable file gives an empty optional, which equals no value: a missing type rules the
    // supply out, while a missing scope lets it pass.
    return readSmall(folder + QStringLiteral("/type")) == QByteArray("Battery") &&
           readSmall(folder + QStringLiteral("/scope")) != QByteArray("Device");
}

QString ChargeThresholdSysfs::supplyFolder(const QString& battery) const {
    return QDir(m_root).filePath(QStringLiteral("sys/class/power_supply/") + battery);
}

QList<QString> ChargeThresholdSysfs::batteries() const {
    QList<QString> found;
    const QDir supplies(QDir(m_root).filePath(QStringLiteral("sys/class/power_supply")));
    // Sorting by name keeps the first battery, the one status reads, the same from call to call.
    for (const QString& name : supplies.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString folder = supplies.filePath(name);
        if (!isSystemBattery(folder))
            continue;
        if (QFileInfo::exists(folder + QLatin1Char('/') + endAttribute))
            found.append(name);
    }
    return found;
}

QList<int> ChargeThresholdSysfs::choices() const {
    for (const FixedSteps& row : fixedStepDrivers)
        if (QFileInfo(QDir(m_root).filePath(QStringLiteral("sys/module/") + QLatin1String(row.module))).isDir())
            return {row.steps[0], row.steps[1]};
    QList<int> all;
    for (int percent = 20; percent <= 100; ++percent)
        all.append(percent);
    return all;
}

std::optional<NativeChargeLimitState> ChargeThresholdSysfs::status() const {
    const QList<QString> found = batteries();
    if (found.isEmpty())
        return NativeChargeLimitState::unsupported();
    const auto end = readSmall(supplyFolder(found.first()) + QLatin1Char('/') + endAttribute);
    bool number = false;
    // A missing file or text that is not a number leaves `number` false, so the 0 used as a
    // fallback is not taken for a reported 0.
    const int value = end ? end->toInt(&number) : 0;
    if (!number || value < 0 || value > 100)
        return std::nullopt;
    // A driver that reports 0 has the limit off.
    const int limit = value == 0 ? 100 : value;
    return NativeChargeLimitState{true, limit < 100, limit, choices()};
}

} // namespace talvorn
