/*
 * Turns the radial menu's preferences into compact JSON and back, and picks the ring that applies
 * to an application. Reading starts from a default-constructed RadialPreferences and overwrites a
 * field only when its stored value can be read, so the defaults in the struct double as fallbacks.
 * The rings are then repaired so that one without an application exists, which is what the lookups
 * fall back to.
 */
#include "TALVORN/devices/radial/RadialPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace talvorn {
namespace {

using namespace Qt::StringLiterals;

bool boolOr(const QJsonObject& object, QLatin1StringView key, bool fallback) {
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : fallback;
}

// All or nothing: one element that RadialMenu::fromJson refuses discards the whole list, so the
// caller keeps its default rings instead of a partial set. An empty array is valid and gives an
// empty list, not nullopt.
std::optional<QList<RadialMenu>> readMenus(const QJsonValue& json) {
    if (!json.isArray())
        return std::nullopt;
    QList<RadialMenu> menus;
    for (const QJsonValue& element : json.toArray()) {
        auto menu = RadialMenu::fromJson(element);
        if (!menu)
            return std::nullopt;
        menus.append(std::move(*menu));
    }
    return menus;
}

} // namespace

QList<RadialMenu> RadialPreferences::defaultMenus() {
    RadialMenu everywhere;
    everywhere.items = RadialMenu::standardItems();
    return {everywhere};
}

RadialMenu RadialPreferences::menuForApp(const std::optional<QString>& appBundleID) const {
    if (appBundleID) {
        // An application's ring without slices is passed over, so a newly added, still empty ring
        // does not hide the Everywhere ring.
        const auto match = std::ranges::find(menus, appBundleID, &RadialMenu::appBundleID);
        if (match != menus.end() && !match->items.empty())
            return *match;
    }
    return everywhereMenu();
}

RadialMenu RadialPreferences::everywhereMenu() const {
    const auto everywhere = std::ranges::find(menus, std::optional<QString>(), &RadialMenu::appBundleID);
    return everywhere != menus.end() ? *everywhere : RadialMenu{};
}

QByteArray RadialPreferences::toJson() const {
    QJsonArray rings;
    for (const RadialMenu& menu : menus)
        rings.append(menu.toJson());
    QJsonObject object{
        {u"enabled"_s, enabled},
        {u"trigger"_s, radialTriggerRawValue(trigger)},
        {u"holdKey"_s, static_cast<int>(holdKey)},
        {u"mouseButton"_s, mouseButton},
        {u"size"_s, radialSizeRawValue(size)},
        {u"showsLabels"_s, showsLabels},
        {u"atPointer"_s, atPointer},
        {u"accentHover"_s, accentHover},
        {u"fastAnimation"_s, fastAnimation},
        {u"menus"_s, rings},
    };
    // The key is left out when there is no shortcut, and fromJson then leaves the optional unset.
    if (shortcut)
        object.insert(u"shortcut"_s, shortcut->toJson());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<RadialPreferences> RadialPreferences::fromJson(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    RadialPreferences preferences;
    preferences.enabled = boolOr(object, "enabled"_L1, preferences.enabled);
    preferences.trigger = radialTriggerFromRawValue(object.value("trigger"_L1).toString()).value_or(preferences.trigger);
    // Only whole numbers reach the key lookup; 2.5, for instance, differs from its truncation 2
    // and leaves the default.
    if (const QJsonValue key = object.value("holdKey"_L1); key.isDouble() && key.toDouble() == std::trunc(key.toDouble()))
        preferences.holdKey = radialHoldKeyFromRawValue(key.toInteger()).value_or(preferences.holdKey);
    if (const QJsonValue button = object.value("mouseButton"_L1); button.isDouble()) {
        // Clamped as a number first, so a huge stored value cannot overflow the field.
        const double read = std::trunc(button.toDouble());
        // With limits 2 and 6, a stored 2.9 is truncated to 2, -4 becomes 2, and 1e300 becomes 6
        // without ever being cast to int.
        preferences.mouseButton = read < lowestMouseButton + 1 ? lowestMouseButton
                                  : read > highestMouseButton ? highestMouseButton
                                                              : static_cast<int>(read);
    }
    if (object.contains("shortcut"_L1))
        if (auto shortcut = KeyboardShortcut::fromJson(object.value("shortcut"_L1)))
            preferences.shortcut = *shortcut;
    preferences.size = radialSizeFromRawValue(object.value("size"_L1).toString()).value_or(preferences.size);
    preferences.showsLabels = boolOr(object, "showsLabels"_L1, preferences.showsLabels);
    preferences.atPointer = boolOr(object, "atPointer"_L1, preferences.atPointer);
    preferences.accentHover = boolOr(object, "accentHover"_L1, preferences.accentHover);
    preferences.fastAnimation = boolOr(object, "fastAnimation"_L1, preferences.fastAnimation);

    if (object.contains("menus"_L1))
        if (auto menus = readMenus(object.value("menus"_L1)))
            preferences.menus = std::move(*menus);
    // A stored empty array, or one holding application rings alone, gets a default-constructed
    // ring here, not the standard slices that defaultMenus gives.
    if (std::ranges::none_of(preferences.menus, [](const RadialMenu& menu) { return !menu.appBundleID; }))
        preferences.menus.append(RadialMenu{});
    // Cuts the top level of each ring alone; deeper slices are not visited.
    for (RadialMenu& menu : preferences.menus)
        if (std::ssize(menu.items) > RadialMenu::maximumItems)
            menu.items.resize(RadialMenu::maximumItems);
    return preferences;
}

} // namespace talvorn
