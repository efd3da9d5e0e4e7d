/*
 * Supplies the default answers of a section that names nothing on this computer, the starting
 * choices for imported profiles, and the process-wide registry of sections. add and find work on
 * one hash and take the same mutex. find hands out a shared pointer, so a section that add
 * replaces lives on while a caller still holds it.
 */
#include "TALVORN/vocabulary/SettingsSection.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <mutex>

namespace talvorn {

// The choices are dropped here, so a section that needs the user's answers must override this.
std::expected<QList<SettingsSectionChange>, ConfigurationTransferError>
SettingsSection::importedWith(const QJsonValue& value, const SettingsSectionChoices&) const {
    return imported(value);
}

QSet<QString> SettingsSection::namedApplications(const QJsonValue&) const {
    return {};
}

QList<SettingsSectionFolder> SettingsSection::namedFolders(const QJsonValue&) const {
    return {};
}

QList<SettingsSectionWindow> SettingsSection::namedWindows(const QJsonValue&) const {
    return {};
}

std::expected<QByteArray, ConfigurationTransferError> SettingsSection::restored(const QString&,
                                                                                const QByteArray& data) const {
    return data;
}

QList<SettingsSectionApplication> SettingsSection::namedApplicationChoices(const QJsonValue&) const {
    return {};
}

QList<SettingsSectionValue> SettingsSection::namedValues(const QJsonValue&) const {
    return {};
}

QList<SettingsSectionProfile> SettingsSection::namedProfiles(const QJsonValue&) const {
    return {};
}

// An empty list is a success; Unreadable is kept for stored data that does not decode.
std::expected<QList<SettingsSavedProfile>, SettingsSectionSource::Unreadable>
SettingsSection::savedProfiles(const SettingsImportContext&) const {
    return QList<SettingsSavedProfile>{};
}

// Copy identifiers are drawn anew on each call, so a second reset of the same profiles gives its
// copies other identifiers.
SettingsProfileChoices SettingsProfileChoices::reset(const QList<SettingsSectionProfile>& imported) {
    SettingsProfileChoices choices;
    for (const SettingsSectionProfile& profile : imported) {
        choices.selected.insert(profile.id);
        choices.copyIDs.insert(profile.id, QUuid::createUuid());
    }
    return choices;
}

// A choice of no device is stored as an entry too, replacing an earlier device for that profile.
void SettingsProfileChoices::setChoice(const SettingsDeviceChoice& choice, SettingsAudioRole role,
                                       const QUuid& profile) {
    (role == SettingsAudioRole::input ? inputs : outputs).insert(profile, choice);
}

namespace settingssections {

namespace {

struct Registry {
    std::mutex lock;
    QHash<QString, std::shared_ptr<const SettingsSection>> sections;
};

// The static is built on first use, and the language makes that safe when several threads arrive
// at once.
Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

std::optional<QJsonValue> storedJson(const QByteArray& data) {
    // Wrapped in an array, so that a stored text, number or Boolean reads as well as an object.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + data + ']', &error);
    // The size test refuses what the wrapping lets through: empty data becomes an array of 0
    // values, and "1,2" one of 2.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

void add(std::shared_ptr<const SettingsSection> section) {
    if (!section)
        return;
    Registry& sections = registry();
    const std::lock_guard guard(sections.lock);
    sections.sections.insert(section->key(), std::move(section));
}

std::shared_ptr<const SettingsSection> find(const QString& key) {
    Registry& sections = registry();
    const std::lock_guard guard(sections.lock);
    // The pointer is copied while the lock is held; an unknown key gives a null one.
    return sections.sections.value(key);
}

} // namespace settingssections

} // namespace talvorn
