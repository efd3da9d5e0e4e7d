/*
 * Moves the saved profiles through the settings transfer as JSON. Export decodes the stored
 * library and reduces each profile to its portable form. Import first checks the incoming list on
 * its own, then merges it with the library found in the review's context and returns the encoded
 * result as a change. Nothing here writes to a store, and the section keeps no state between
 * calls.
 */
#include "TALVORN/automation/profiles/ProfilesSettingsSection.h"

#include "TALVORN/automation/profiles/PortableProfile.h"
#include "TALVORN/automation/profiles/ProfileImport.h"
#include "TALVORN/automation/profiles/TalvornProfile.h"
#include "TALVORN/vocabulary/PortableRecordList.h"

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;
using Unreadable = SettingsSectionSource::Unreadable;

// Limits the incoming list alone and equals TalvornProfileLibrary::maxProfiles. Raised by itself,
// it would accept lists that no stored library can hold.
constexpr qsizetype mostProfiles = 32;

// The profiles saved when the review read them: none stored is none; nothing when the data does not
// decode.
std::optional<QList<TalvornProfile>> savedLibrary(const SettingsImportContext& context) {
    const auto stored = context.saved.constFind(TalvornProfileLibrary::key);
    if (stored == context.saved.cend())
        return QList<TalvornProfile>{};
    const auto library = TalvornProfileLibrary::decode(*stored);
    if (!library)
        return std::nullopt;
    return library->profiles;
}

class ProfilesSection final : public SettingsSection {
public:
    QString key() const override { return QStringLiteral("profiles"); }

    std::expected<QJsonValue, Unreadable> exported(const SettingsSectionSource& settings) const override {
        // The decoder hands back an optional, so the sentence explaining a failed decode is
        // dropped here; checkStored is the path that keeps it.
        const auto stored = settingssections::storedRecord(
            settings, TalvornProfileLibrary::key, TalvornProfileLibrary{},
            [](const QByteArray& data) -> std::optional<TalvornProfileLibrary> {
                auto library = TalvornProfileLibrary::decode(data);
                if (!library)
                    return std::nullopt;
                return *std::move(library);
            });
        if (!stored)
            return std::unexpected(stored.error());
        QList<PortableProfile> profiles;
        for (const TalvornProfile& profile : stored->profiles)
            profiles.append(portableProfileOf(profile));
        return portable::arrayOf(profiles);
    }

    std::expected<QJsonValue, Error> decoded(const QJsonValue& value) const override {
        return portable::relisted<PortableProfile>(value);
    }

    std::expected<void, Error> accepted(const QJsonValue& value) const override {
        return portable::acceptedList<PortableProfile>(value, mostProfiles,
                                                       [](const PortableProfile& profile) { return profile.isValid(); });
    }

    // Profiles merge into the saved ones, which only the review reads.
    std::expected<QList<SettingsSectionChange>, Error> imported(const QJsonValue&) const override {
        return std::unexpected(Error::needsMapping());
    }

    std::expected<QList<SettingsSectionChange>, Error>
    importedWith(const QJsonValue& value, const SettingsSectionChoices& choices) const override {
        // The change returned below replaces the whole stored library. Merging without the saved
        // profiles would therefore lose them, so a missing context is refused just as in
        // imported().
        if (!choices.context)
            return std::unexpected(Error::needsMapping());
        const auto profiles = portable::listOf<PortableProfile>(value);
        if (!profiles)
            return std::unexpected(profiles.error());
        // A saved library that does not decode stops the import; taking it for an empty one would
        // overwrite it with the imported profiles alone.
        const auto local = savedLibrary(*choices.context);
        if (!local)
            return std::unexpected(Error::invalid());
        const ProfileImportContext merging{*local, choices.context->audioDevices};
        const auto library = merging.mapProfiles(*profiles, choices.profiles);
        if (!library)
            return std::unexpected(library.error());
        // Encoding checks the merged library as a whole, which accepted() could not do: 20 saved
        // profiles and 13 added ones each pass alone, but a library of 33 is refused here.
        const auto data = library->encode();
        if (!data)
            return std::unexpected(Error::invalid());
        return QList<SettingsSectionChange>{{TalvornProfileLibrary::key, *data}};
    }

    std::expected<void, Error> checkStored(const QString& key, const QByteArray& data) const override {
        // Data under another key is not this section's to judge, so it passes unchecked.
        if (key != TalvornProfileLibrary::key)
            return {};
        const auto library = TalvornProfileLibrary::decode(data);
        if (!library)
            return std::unexpected(Error::system(library.error().message));
        return {};
    }

    QList<SettingsSectionProfile> namedProfiles(const QJsonValue& value) const override {
        // The return type has no room for an error, so a list that cannot be read names no
        // profiles.
        const auto profiles = portable::listOf<PortableProfile>(value);
        return profiles ? reviewedProfiles(*profiles) : QList<SettingsSectionProfile>{};
    }

    std::expected<QList<SettingsSavedProfile>, Unreadable>
    savedProfiles(const SettingsImportContext& context) const override {
        const auto local = savedLibrary(context);
        // Unreadable data is reported as such, so that it is not mistaken for having no saved
        // profiles.
        if (!local)
            return std::unexpected(Unreadable{});
        QList<SettingsSavedProfile> saved;
        for (const TalvornProfile& profile : *local)
            saved.append({profile.id, profile.name});
        return saved;
    }
};

} // namespace

std::shared_ptr<const SettingsSection> profilesSettingsSection() {
    // Built on the first call and shared by all later ones, which works because the section has no
    // fields to change.
    static const auto section = std::make_shared<const ProfilesSection>();
    return section;
}

} // namespace talvorn
