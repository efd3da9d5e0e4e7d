#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace talvorn {

// The parts of the settings a user moves together. Stored as the case name.
enum class ConfigurationSection {
    windows,
    switcher,
    awake,
    rules,
    battery,
    chargeProfiles,
    fanProfiles,
    statistics,
    favorites,
    workspaces,
    utilities,
    profiles,
};

// Every section, in the fixed order of every listing.
std::span<const ConfigurationSection> allConfigurationSections();

QString configurationSectionName(ConfigurationSection section);

// Exact, case-sensitive case name; nothing for any other text.
std::optional<ConfigurationSection> configurationSectionFromName(const QString& name);

// Whether the section's records are read, checked and written by the section its tool registers under
// the section's name (see SettingsSection), with the user's choices for what they name here; every
// section is, so a file's sections are all read alike.
bool isLentSection(ConfigurationSection section);
// The lent section whose keys hold `key`; nothing for a key of no section.
std::optional<ConfigurationSection> lentSectionOfKey(const QString& key);

// The title a user chooses the section by; messages that name a section use it.
QString configurationSectionTitle(ConfigurationSection section);

// The defaults keys a section covers, in their fixed order.
QStringList configurationSectionKeys(ConfigurationSection section);

// The union of every section's keys: the only keys the transfer ever reads, writes or accepts.
const QSet<QString>& transferableKeys();

// The largest stored value of a transferable key, in bytes (that size itself is accepted).
qint64 storedByteLimit(const QString& key);

} // namespace talvorn
