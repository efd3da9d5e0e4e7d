#pragma once

#include "TALVORN/vocabulary/SettingsSection.h"

#include <QList>
#include <memory>

namespace talvorn {

// The window settings and shortcuts ("windows") and the window switcher ("switcher") as the settings
// transfer moves them.
QList<std::shared_ptr<const SettingsSection>> windowsSettingsSections();

} // namespace talvorn
