#pragma once

#include "platform/focus/DoNotDisturb.h"
#include "platform/libraries/GSettingsBoolean.h"

namespace talvorn::platform {

// GNOME's setting: banners are shown unless org.gnome.desktop.notifications' "show-banners" is off.
// Without GIO, or without the schema, the setting can't be read.
class DoNotDisturbGSettings final : public DoNotDisturb {
public:
    DoNotDisturbGSettings();

    std::optional<bool> isOn() const override;

private:
    GSettingsBoolean m_showBanners;
};

} // namespace talvorn::platform
