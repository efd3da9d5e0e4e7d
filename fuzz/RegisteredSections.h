#pragma once

// The sections the tools lend the settings transfer, registered before the first input as the shell
// registers them at launch, so the decoders under test read every section a file may hold.
#include "TALVORN/shell/tools/SettingsSectionRegistrations.h"

namespace talvorn::fuzz {

inline const bool lentSectionsRegistered = (registerSettingsSections(), true);

} // namespace talvorn::fuzz
