#pragma once

#include "TALVORN/vocabulary/SettingsSection.h"

#include <memory>

namespace talvorn {

// The statistics settings ("statistics") as the settings transfer moves them: without histories,
// notifications, sensors or network interfaces, which belong to one computer.
std::shared_ptr<const SettingsSection> statisticsSettingsSection();

} // namespace talvorn
