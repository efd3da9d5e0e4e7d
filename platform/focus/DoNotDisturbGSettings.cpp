/*
 * Turns the banner setting into Do Not Disturb by inverting it: banners shown means off, hidden
 * means on, unreadable stays none.
 */
#include "platform/focus/DoNotDisturbGSettings.h"

namespace talvorn::platform {

DoNotDisturbGSettings::DoNotDisturbGSettings()
    : m_showBanners("org.gnome.desktop.notifications", "show-banners", QStringLiteral("the desktop's Do Not Disturb")) {}

std::optional<bool> DoNotDisturbGSettings::isOn() const {
    const std::optional<bool> shows = m_showBanners.read();
    if (!shows)
        return std::nullopt;
    return !*shows;
}

} // namespace talvorn::platform
