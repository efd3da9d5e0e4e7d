#pragma once

#include "TALVORN/vocabulary/SettingsSection.h"

#include <QHash>
#include <QString>
#include <QUuid>

namespace talvorn {

// The user's choices that attach a shared settings file to this computer: the application of each
// imported application rule, the folder of each imported saved folder, this computer's display for
// each display the file names, the open window for each workspace window, the local value of each
// condition that names something of this computer, and which imported profiles are saved and how.
// Keys that join two records are their upper-case UUIDs with "/" between.
struct ConfigurationMappings {
    QHash<QUuid, SettingsApplicationChoice> applications;
    QHash<QUuid, SettingsFolderChoice> folders;
    QHash<QString, QString> displays;
    QHash<QString, SettingsOpenWindow> windows;
    QHash<QString, QString> predicateValues;
    SettingsProfileChoices profiles;

    static QString joinedKey(const QUuid& first, const QUuid& second);
    // The choices as the sections take them, with what the records merge into here (none: not read).
    SettingsSectionChoices sectionChoices(const SettingsImportContext* context) const;
};

} // namespace talvorn
