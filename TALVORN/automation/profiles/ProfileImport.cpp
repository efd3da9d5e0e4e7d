/*
 * Turns the profiles of a shared settings file into a new profile library for this computer, and
 * gives the short forms shown in the review. mapProfiles keeps the selected profiles, binds each
 * route to a local device by the user's choice, then replaces a local profile or adds a new one
 * under a free name. It works on a copy of the local list and returns at the first problem, so a
 * caller gets either a complete library that passed its checks or an error.
 */
#include "TALVORN/automation/profiles/ProfileImport.h"

#include <algorithm>

namespace talvorn {

// Only whether an output or input is set goes across, not which device.
PortableProfile portableProfileOf(const TalvornProfile& profile) {
    return {profile.id, profile.maximumMinutes, profile.output.has_value(), profile.input.has_value(), profile.keepAwake,
            profile.keepDisplayAwake};
}

SettingsSectionProfile reviewedProfile(const PortableProfile& profile) {
    return {profile.id, profile.summary(), profile.usesOutput, profile.usesInput};
}

QList<SettingsSectionProfile> reviewedProfiles(const QList<PortableProfile>& profiles) {
    QList<SettingsSectionProfile> reviewed;
    for (const PortableProfile& profile : profiles)
        reviewed.append(reviewedProfile(profile));
    return reviewed;
}

QString ProfileImportContext::uniqueImportedName(int position, QSet<QString>& namesInUse) {
    // If "Imported Profile 2" is taken, k starts at 2 and gives "Imported Profile 2 (2)", then
    // "Imported Profile 2 (3)", until one is free.
    const QString base = QStringLiteral("Imported Profile %1").arg(position);
    QString candidate = base;
    for (int k = 2; namesInUse.contains(candidate.toLower()); ++k)
        candidate = QStringLiteral("%1 (%2)").arg(base).arg(k);
    namesInUse.insert(candidate.toLower());
    return candidate;
}

std::expected<TalvornProfileLibrary, ConfigurationTransferError>
ProfileImportContext::mapProfiles(const QList<PortableProfile>& imported, const ProfileImportChoices& choices,
                                  const std::function<QUuid()>& newID) const {
    QList<PortableProfile> kept;
    // File order is kept, and a selected id that the file does not carry is ignored.
    for (const PortableProfile& profile : imported) {
        if (choices.selected.contains(profile.id))
            kept.push_back(profile);
    }
    if (kept.isEmpty())
        return std::unexpected(ConfigurationTransferError::profilesNeedSelection());
    if (std::ranges::any_of(kept, [](const PortableProfile& p) { return !p.isValid(); }))
        return std::unexpected(ConfigurationTransferError::invalid());

    QList<TalvornProfile> working = local;
    QSet<QString> namesInUse;
    for (const TalvornProfile& profile : local)
        namesInUse.insert(profile.name.toLower());

    for (const PortableProfile& source : kept) {
        TalvornProfile profile;
        profile.id = source.id;
        profile.name.clear();
        profile.maximumMinutes = source.maximumMinutes;
        profile.keepAwake = source.keepAwake;
        profile.keepDisplayAwake = source.keepDisplayAwake;
        for (const AudioDeviceRole role : {AudioDeviceRole::output, AudioDeviceRole::input}) {
            if (!(role == AudioDeviceRole::output ? source.usesOutput : source.usesInput))
                continue;
            // A missing entry means the user has not decided yet, which is an error. An entry that
            // holds none is a decision to leave the route alone.
            const QHash<QUuid, ProfileDeviceChoice>& table = role == AudioDeviceRole::output ? choices.outputs : choices.inputs;
            const auto choice = table.constFind(source.id);
            if (choice == table.cend())
                return std::unexpected(ConfigurationTransferError::profileNeedsDevice());
            if (!*choice)
                continue;
            if (!devices)
                return std::unexpected(ConfigurationTransferError::profileNeedsDevice());
            // Exactly one local device must carry the uid. The count is tested first, so `found`
            // is not read when it is the end of the list.
            const auto carrying = std::ranges::count(*devices, (*choice)->uid, &SettingsAudioDevice::uid);
            const auto found = std::ranges::find(*devices, (*choice)->uid, &SettingsAudioDevice::uid);
            if (carrying != 1 || !found->serves(role == AudioDeviceRole::input ? SettingsAudioRole::input
                                                                                : SettingsAudioRole::output))
                return std::unexpected(ConfigurationTransferError::profileNeedsDevice());
            // The name this computer gives the device now, not the one stored with the choice.
            (role == AudioDeviceRole::output ? profile.output : profile.input) = AudioPreferredDevice{found->uid, found->name};
        }
        // Reached, for example, when a profile changes only the output and the user chose to leave
        // the output alone.
        if (!profile.usesAudio() && !profile.keepAwake)
            return std::unexpected(ConfigurationTransferError::profileEmpty());

        // Searches `working`, not `local`, so a profile added earlier in this loop counts as the
        // same id too.
        const auto same = std::ranges::find(working, source.id, &TalvornProfile::id);
        if (same != working.end() && choices.replacing.contains(source.id)) {
            // A replaced profile keeps its local name and its place in the list; only what it does
            // comes from the file.
            profile.name = same->name;
            *same = profile;
            continue;
        }
        if (same != working.end()) {
            // A copy needs an id of its own: the one fixed in the choices if there is one, else a
            // new one. An id already in the list is refused instead of being tried again.
            profile.id = choices.copyIDs.value(source.id, QUuid());
            if (profile.id.isNull())
                profile.id = newID();
            if (std::ranges::find(working, profile.id, &TalvornProfile::id) != working.end())
                return std::unexpected(ConfigurationTransferError::invalid());
        }
        // The number counts places in the whole file, not among the selected ones: if only the
        // third of three profiles is selected, it becomes "Imported Profile 3".
        const int position = int(std::ranges::find(imported, source) - imported.begin()) + 1;
        profile.name = uniqueImportedName(position, namesInUse);
        working.push_back(profile);
    }
    // The limit is tested on the finished list, since a replacement does not make it longer.
    if (working.size() > TalvornProfileLibrary::maxProfiles)
        return std::unexpected(ConfigurationTransferError::profileLimit());
    const TalvornProfileLibrary library{TalvornProfileLibrary::currentVersion, working};
    if (!library.isValid())
        return std::unexpected(ConfigurationTransferError::invalid());
    return library;
}

} // namespace talvorn
