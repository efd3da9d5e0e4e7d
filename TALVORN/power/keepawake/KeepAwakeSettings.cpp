/*
 * Loads and saves the keep-awake preferences as compact JSON under one key of the user defaults.
 * Loading and saving share readStored as the test of whether the stored value is usable: a failure
 * makes loading fall back to defaults and saving set the old value aside.
 */
#include "TALVORN/power/keepawake/KeepAwakeSettings.h"

#include "platform/defaults/Defaults.h"

#include <QJsonDocument>

namespace talvorn {

KeepAwakeSettings::KeepAwakeSettings(std::shared_ptr<platform::Defaults> defaults)
    : m_defaults(std::move(defaults)) {}

std::optional<KeepAwakePreferences> KeepAwakeSettings::readStored() const {
    const auto data = m_defaults->data(QString(preferencesKey));
    // The size is tested before parsing, so an oversized value is never decoded.
    if (!data || data->size() > preferencesByteLimit)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    auto preferences = KeepAwakePreferences::fromJson(document.object());
    if (!preferences)
        return std::nullopt;
    return *preferences;
}

KeepAwakePreferences KeepAwakeSettings::loadKeepAwakePreferences() const {
    KeepAwakePreferences preferences = readStored().value_or(KeepAwakePreferences{});
    // The correction is made to the returned value and not written back: a stored 3 loads as 5, an
    // 80 as 50.
    preferences.lowBatteryPercentage = std::clamp(preferences.lowBatteryPercentage, KeepAwakePreferences::lowestBatteryLimit,
                                                  KeepAwakePreferences::highestBatteryLimit);
    if (preferences.shortcuts && !preferences.shortcuts->isValid())
        preferences.shortcuts.reset();
    return preferences;
}

void KeepAwakeSettings::saveKeepAwakePreferences(const KeepAwakePreferences& preferences) {
    const QString key(preferencesKey);
    // Undecodable data the user once saved is never lost to a later change.
    if (m_defaults->value(key) && !readStored())
        m_defaults->setValue(key + recoverySuffix, *m_defaults->value(key));
    // This replaces the old value, so the recovery copy has to be made before it.
    m_defaults->setValue(key, QJsonDocument(preferences.toJson()).toJson(QJsonDocument::Compact));
}

} // namespace talvorn
