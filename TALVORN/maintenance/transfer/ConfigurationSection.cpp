/*
 * Answers questions about a configuration section from one static table that pairs each enum case
 * with its stored name, its title and its defaults keys. Lookups by case index straight into that
 * table, while lookups by name or key scan it, so the row order has to follow the enum. The
 * section list and the union of keys are derived from the same table once, on first use, and then
 * shared. Byte limits are kept apart, by defaults key, with a fallback for keys that have no entry
 * of their own.
 */
#include "TALVORN/maintenance/transfer/ConfigurationSection.h"

#include <array>

namespace talvorn {

namespace {

struct SectionRow {
    ConfigurationSection section;
    QString name;
    QString title;
    QStringList keys;
};

// The row order must equal the enum's declaration order, because rowOf uses the case value as an
// index: battery is case 4 and is found in the fifth row. A new case needs a row at the same
// position and a larger array size. As a function-local static the table is built on first call,
// so it can also be used while globals of other source files are being initialised.
const std::array<SectionRow, 12>& sectionTable() {
    static const std::array<SectionRow, 12> table{{
        {ConfigurationSection::windows,
         QStringLiteral("windows"),
         QStringLiteral("Window Settings & Shortcuts"),
         {QStringLiteral("talvorn.windowBehavior"), QStringLiteral("talvorn.windowShortcuts")}},
        {ConfigurationSection::switcher,
         QStringLiteral("switcher"),
         QStringLiteral("Window Switcher"),
         {QStringLiteral("talvorn.windowSwitcher.v1")}},
        {ConfigurationSection::awake,
         QStringLiteral("awake"),
         QStringLiteral("Keep Awake Settings & Shortcuts"),
         {QStringLiteral("talvorn.keepAwakePreferences")}},
        {ConfigurationSection::rules, QStringLiteral("rules"),
         QStringLiteral("Keep Awake Rules"), {QStringLiteral("talvorn.keepAwakeRules")}},
        {ConfigurationSection::battery,
         QStringLiteral("battery"),
         QStringLiteral("Battery Settings"),
         {QStringLiteral("talvorn.battery.preferences")}},
        {ConfigurationSection::chargeProfiles,
         QStringLiteral("chargeProfiles"),
         QStringLiteral("Charge Profiles"),
         {QStringLiteral("talvorn.battery.chargeProfiles")}},
        {ConfigurationSection::fanProfiles,
         QStringLiteral("fanProfiles"),
         QStringLiteral("Fan Profiles"),
         {QStringLiteral("talvorn.fanProfiles.v1")}},
        {ConfigurationSection::statistics,
         QStringLiteral("statistics"),
         QStringLiteral("Statistics Settings"),
         {QStringLiteral("talvorn.statisticsPreferences")}},
        {ConfigurationSection::favorites,
         QStringLiteral("favorites"),
         QStringLiteral("Folder Favorites"),
         {QStringLiteral("talvorn.finderFavorites.v1")}},
        {ConfigurationSection::workspaces,
         QStringLiteral("workspaces"),
         QStringLiteral("Window Workspaces"),
         {QStringLiteral("talvorn.windowWorkspaces.v1")}},
        {ConfigurationSection::utilities,
         QStringLiteral("utilities"),
         QStringLiteral("Text, Rename & Disk Preferences"),
         {QStringLiteral("talvorn.rename.options.v1"), QStringLiteral("talvorn.textActions.transform.v1"),
          QStringLiteral("talvorn.diskSpace.metric")}},
        {ConfigurationSection::profiles, QStringLiteral("profiles"),
         QStringLiteral("TALVORN Profiles"), {QStringLiteral("talvorn.profiles.v1")}},
    }};
    return table;
}

// Expects a declared case: the index is not range-checked, so a number cast to the enum from
// elsewhere must be checked first.
const SectionRow& rowOf(ConfigurationSection section) {
    return sectionTable()[static_cast<size_t>(section)];
}

} // namespace

std::span<const ConfigurationSection> allConfigurationSections() {
    // Built once and kept for the life of the program, which is what lets the returned span stay
    // valid after the call.
    static const std::array<ConfigurationSection, 12> sections = [] {
        std::array<ConfigurationSection, 12> result{};
        for (size_t index = 0; index < result.size(); ++index)
            result[index] = sectionTable()[index].section;
        return result;
    }();
    return sections;
}

QString configurationSectionName(ConfigurationSection section) {
    return rowOf(section).name;
}

bool isLentSection(ConfigurationSection section) {
    // The switch has no default, so a compiler that warns about unhandled cases points here when
    // the enum grows. A value outside the enum falls through to false.
    switch (section) {
    case ConfigurationSection::windows:
    case ConfigurationSection::switcher:
    case ConfigurationSection::awake:
    case ConfigurationSection::rules:
    case ConfigurationSection::battery:
    case ConfigurationSection::chargeProfiles:
    case ConfigurationSection::fanProfiles:
    case ConfigurationSection::statistics:
    case ConfigurationSection::favorites:
    case ConfigurationSection::workspaces:
    case ConfigurationSection::utilities:
    case ConfigurationSection::profiles:
        return true;
    }
    return false;
}

// The first section in table order wins; no key stands in two rows, so the order does not affect
// the result. For example, "talvorn.diskSpace.metric" gives utilities.
std::optional<ConfigurationSection> lentSectionOfKey(const QString& key) {
    for (ConfigurationSection section : allConfigurationSections())
        if (isLentSection(section) && configurationSectionKeys(section).contains(key))
            return section;
    return std::nullopt;
}

std::optional<ConfigurationSection> configurationSectionFromName(const QString& name) {
    for (const SectionRow& row : sectionTable())
        if (name == row.name)
            return row.section;
    return std::nullopt;
}

QString configurationSectionTitle(ConfigurationSection section) {
    return rowOf(section).title;
}

QStringList configurationSectionKeys(ConfigurationSection section) {
    return rowOf(section).keys;
}

// The twelve rows yield 15 distinct keys, since windows has two and utilities three.
const QSet<QString>& transferableKeys() {
    static const QSet<QString> keys = [] {
        QSet<QString> all;
        for (ConfigurationSection section : allConfigurationSections())
            for (const QString& key : configurationSectionKeys(section))
                all.insert(key);
        return all;
    }();
    return keys;
}

// Limits range from 4096 bytes for small preferences to 4194304 for workspaces. A key not listed
// here gets 131072, as "talvorn.keepAwakeRules" does, and so does a key of no section: a limit
// coming back is no sign that the key is transferable.
qint64 storedByteLimit(const QString& key) {
    static const QHash<QString, qint64> limits{
        {QStringLiteral("talvorn.battery.preferences"), 4096},
        {QStringLiteral("talvorn.statisticsPreferences"), 4096},
        {QStringLiteral("talvorn.rename.options.v1"), 8192},
        {QStringLiteral("talvorn.keepAwakePreferences"), 16384},
        {QStringLiteral("talvorn.battery.chargeProfiles"), 65536},
        {QStringLiteral("talvorn.finderFavorites.v1"), 2097152},
        {QStringLiteral("talvorn.windowWorkspaces.v1"), 4194304},
    };
    return limits.value(key, 131072);
}

} // namespace talvorn
