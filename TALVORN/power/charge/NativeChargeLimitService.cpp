#include "TALVORN/power/charge/NativeChargeLimitService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace talvorn {
namespace {

std::optional<QByteArray> readValue(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(64).trimmed();
}

} // namespace

NativeChargeLimitService::NativeChargeLimitService(QString root) : m_root(std::move(root)) {}

QList<int> NativeChargeLimitService::choices() const {
    // Drivers that round any other value to these: asking for 73 would silently give 80.
    static const QList<std::pair<QString, QList<int>>> fixedSteps{
        {QStringLiteral("toshiba_acpi"), {80, 100}},
        {QStringLiteral("lg_laptop"), {80, 100}},
    };
    const QDir modules(QDir(m_root).filePath(QStringLiteral("sys/module")));
    for (const auto& [module, steps] : fixedSteps)
        if (QFileInfo(modules.filePath(module)).isDir())
            return steps;
    QList<int> all;
    for (int percentage = 20; percentage <= 100; ++percentage)
        all.append(percentage);
    return all;
}

std::optional<NativeChargeLimitState> NativeChargeLimitService::status() const {
    const QDir supplies(QDir(m_root).filePath(QStringLiteral("sys/class/power_supply")));
    for (const QString& name : supplies.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString folder = supplies.filePath(name);
        if (readValue(folder + QStringLiteral("/type")) != "Battery" ||
            readValue(folder + QStringLiteral("/scope")) == "Device")
            continue;
        const QString endPath = folder + QStringLiteral("/charge_control_end_threshold");
        if (!QFileInfo::exists(endPath))
            continue;
        const auto text = readValue(endPath);
        bool ok = false;
        const int end = text ? text->toInt(&ok) : 0;
        if (!ok || end < 0 || end > 100)
            return std::nullopt;
        // Some drivers report 0 for a limit that is switched off.
        const int limit = end == 0 ? 100 : end;
        return NativeChargeLimitState{true, limit < 100, limit, choices()};
    }
    return NativeChargeLimitState::unsupported();
}

std::expected<void, NativeChargeLimitError> NativeChargeLimitService::setLimit(int percentage) {
    const auto state = status();
    if (!state || !state->supported)
        return std::unexpected(NativeChargeLimitError::unavailable());
    if (percentage < 1 || percentage > 100 || !state->choices.contains(percentage))
        return std::unexpected(NativeChargeLimitError::notAllowed(percentage));
    // The thresholds belong to root: only Quorvel writes them.
    return std::unexpected(NativeChargeLimitError::unavailable());
}

std::expected<void, NativeChargeLimitError> NativeChargeLimitService::perform(const QString&) {
    return std::unexpected(NativeChargeLimitError::unavailable());
}

} // namespace talvorn
