#pragma once

#include "TALVORN/vocabulary/SettingsSection.h"

#include <QList>
#include <memory>

namespace talvorn {

// Keep Awake's settings and shortcuts ("awake"), the battery settings ("battery"), the charge profiles
// ("chargeProfiles") and the fan profiles ("fanProfiles") as the settings transfer moves them.
QList<std::shared_ptr<const SettingsSection>> powerSettingsSections();

} // namespace talvorn
