#pragma once

#include "TALVORN/automation/profiles/TalvornProfile.h"
#include "TALVORN/devices/audio/AudioDeviceSnapshot.h"
#include "TALVORN/vocabulary/ConfigurationTransferError.h"
#include "TALVORN/maintenance/transfer/PortableProfile.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QUuid>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

// What a profile does, as the portable settings file carries it, from one of this computer's profiles.
PortableProfile portableProfileOf(const TalvornProfile& profile);

// The decision for one route of one imported profile: a device of this computer, or none (left alone).
using ProfileDeviceChoice = std::optional<AudioPreferredDevice>;

// The user's decisions about the profiles of an import file.
struct ProfileImportChoices {
    QSet<QUuid> selected;
    // Imported profiles that replace the local one of the same id; the others are added as new.
    QSet<QUuid> replacing;
    QHash<QUuid, ProfileDeviceChoice> outputs;
    QHash<QUuid, ProfileDeviceChoice> inputs;
    // The id an imported profile gets when it is added beside a local one of the same id; fixed when the
    // file is read, so every evaluation names a copy alike.
    QHash<QUuid, QUuid> copyIDs;

    friend bool operator==(const ProfileImportChoices&, const ProfileImportChoices&) = default;

    // Everything selected, nothing replacing, no device chosen, a fresh copy id for each.
    static ProfileImportChoices reset(const QList<PortableProfile>& imported);
    void setChoice(const ProfileDeviceChoice& choice, AudioDeviceRole role, const QUuid& profile);
};

// What the choices are applied to: this computer's saved profiles and its device reading.
struct ProfileImportContext {
    QList<TalvornProfile> local;
    // None when the devices could not be read.
    std::optional<AudioDeviceSnapshot> devices;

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
