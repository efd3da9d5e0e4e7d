#pragma once

#include "platform/focus/DoNotDisturb.h"

#include <memory>

namespace talvorn::platform {

// GNOME's setting: banners are shown unless org.gnome.desktop.notifications' "show-banners" is off.
// GIO is opened on first use; without it, or without the schema, the setting can't be read.
class DoNotDisturbGSettings final : public DoNotDisturb {
public:
    DoNotDisturbGSettings();
    ~DoNotDisturbGSettings() override;

    std::optional<bool> isOn() const override;

private:
    struct Settings;
    std::unique_ptr<Settings> m_settings;
};

} // namespace talvorn::platform
