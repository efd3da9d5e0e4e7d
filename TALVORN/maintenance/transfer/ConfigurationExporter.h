#pragma once

#include "TALVORN/maintenance/transfer/ConfigurationSection.h"
#include "TALVORN/vocabulary/ConfigurationTransferError.h"
#include "TALVORN/maintenance/transfer/PortableConfiguration.h"

#include <QSet>
#include <expected>

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

// Turns this computer's settings into the portable settings file: each chosen section read within its
// key's size limit, decoded as the feature's record, held to that feature's own rule, and stripped of
// what belongs to this computer (names, folders, devices, sensors, interfaces, histories and their
// notifications, window titles and numbers). Keeps no state; main thread, since it reads the settings.
class ConfigurationExporter final {
public:
    // The first chosen section that cannot be read (wrong kind, over its limit, undecodable, refused by
    // its feature, or not portable) ends the export with `unreadableSection` and its title; the finished
    // record must then pass the file's acceptance test (`unsupported` with nothing chosen). Also known
    // as PortableConfiguration.fromDefaults.
    static std::expected<PortableConfiguration, ConfigurationTransferError>
    fromDefaults(const platform::Defaults& defaults, const QSet<ConfigurationSection>& sections);
};

} // namespace talvorn
