#pragma once

#include "TALVORN/automation/profiles/PortableProfile.h"
#include "TALVORN/automation/profiles/TalvornProfile.h"
#include "TALVORN/vocabulary/ConfigurationTransferError.h"
#include "TALVORN/vocabulary/SettingsSection.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

// What a profile does, as the portable settings file carries it, from one of this computer's profiles.
PortableProfile portableProfileOf(const TalvornProfile& profile);

// A profile of a shared file as the review shows it and the choices are keyed by.
SettingsSectionProfile reviewedProfile(const PortableProfile& profile);
QList<SettingsSectionProfile> reviewedProfiles(const QList<PortableProfile>& profiles);

// The decision for one route of one imported profile: a device of this computer, or none (left alone).
using ProfileDeviceChoice = SettingsDeviceChoice;

// The user's decisions about the profiles of an import file.
using ProfileImportChoices = SettingsProfileChoices;

// What the choices are applied to: this computer's saved profiles and its device reading.
struct ProfileImportContext {
    QList<TalvornProfile> local;
    // None when the devices could not be read.
    std::optional<QList<SettingsAudioDevice>> devices;

    // The whole new library the import stores, or why the choices do not make one yet; nothing changes
    // either way. `newID` gives identifiers where a copy has none fixed.
    std::expected<TalvornProfileLibrary, ConfigurationTransferError>
    mapProfiles(const QList<PortableProfile>& imported, const ProfileImportChoices& choices,
                const std::function<QUuid()>& newID = [] { return QUuid::createUuid(); }) const;
    // "Imported Profile N", or with " (k)" from 2 while the name is taken in any letter case; the name
    // is then taken in `namesInUse` (lower-cased).
    static QString uniqueImportedName(int position, QSet<QString>& namesInUse);
};

} // namespace talvorn
