#include "platform/focus/DoNotDisturbGSettings.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

// GIO's memory backend, so the user's own settings are never read: banners show by default, so Do Not
// Disturb reads as off.
TEST(DoNotDisturbGSettings, TheDesktopsDefaultReadsAsOff) {
    qputenv("GSETTINGS_BACKEND", "memory");
    if (!QFileInfo::exists(QStringLiteral("/usr/share/glib-2.0/schemas/org.gnome.desktop.notifications.gschema.xml")))
        GTEST_SKIP() << "GNOME's notification settings are not installed (gsettings-desktop-schemas).";
    const DoNotDisturbGSettings focus;
    EXPECT_EQ(focus.isOn(), std::optional(false));
}

} // namespace
} // namespace talvorn::platform
