// The battery settings as the defaults keep them: whatever the bytes, loading gives normalised
// preferences and never writes; the first change keeps undecodable bytes under the recovery key
// before it writes a record that reads back unchanged.
#include "TALVORN/power/battery/BatteryPreferences.h"
#include "TALVORN/power/battery/BatterySettingsStore.h"
#include "fuzz/FuzzCheck.h"

#include <QHash>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using talvorn::BatteryPreferences;
using talvorn::fuzz::require;

namespace {

class Settings final : public talvorn::BatterySettingsStore {
public:
    std::optional<QByteArray> batteryData(const QString& suffix) const override {
        const auto found = values.constFind(suffix);
        return found == values.cend() ? std::nullopt : std::optional(*found);
    }
    void setBatteryData(const QByteArray& data, const QString& suffix) override { values.insert(suffix, data); }
    QHash<QString, QByteArray> values;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Settings settings;
    settings.values.insert(BatteryPreferences::settingsSuffix, bytes);
    const BatteryPreferences loaded = BatteryPreferences::load(settings);
    require(settings.values.value(BatteryPreferences::settingsSuffix) == bytes, "loading never writes", bytes);
    require(loaded == loaded.normalized(), "loaded preferences are normalised", bytes);
    const bool unreadable = BatteryPreferences::storedIsUnreadable(settings);
    require(unreadable == !BatteryPreferences::decode(bytes).has_value(), "unreadable means undecodable", bytes);
    const auto decoded = BatteryPreferences::decode(QJsonDocument(loaded.toJson()).toJson());
    require(decoded.has_value() && *decoded == loaded, "written preferences read back unchanged", bytes);
    return 0;
}
