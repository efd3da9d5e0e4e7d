#pragma once

#include "TALVORN/vocabulary/SettingsSection.h"

#include <memory>

namespace talvorn {

// The saved profiles ("profiles") as the settings transfer moves them: each profile's duration, its
// keep-awake choices and which routes it switches, without its name or any device. An import merges
// the profiles the user takes into the ones saved here, each added under an "Imported Profile" name or
// in place of its saved namesake, on the devices of this computer chosen for its routes; nothing is
// imported before the saved profiles were read.
std::shared_ptr<const SettingsSection> profilesSettingsSection();

} // namespace talvorn
