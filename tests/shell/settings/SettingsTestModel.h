#pragma once

#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "platform/testing/FakeLaunchAtLogin.h"
#include "platform/testing/FakePermissions.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"

#include <QWidget>

namespace talvorn::testing {

// The scenes' model on fakes, with the permissions and launch at login that the settings tabs read.
struct SettingsTestModel : SceneTestModel {
    // `configure` adds facilities to the platform before the model is built.
    explicit SettingsTestModel(std::optional<SafeModeReason> safeMode = std::nullopt,
                               const QVariantMap& saved = {},
                               const std::function<void(platform::Platform&)>& configure = {})
        : SceneTestModel(std::move(safeMode), saved, configure) {
        auto permissionsFake = std::make_unique<platform::FakePermissions>();
        permissions = permissionsFake.get();
        platform.permissions = std::move(permissionsFake);
        auto loginFake = std::make_unique<platform::FakeLaunchAtLogin>();
        launchAtLogin = loginFake.get();
        platform.launchAtLogin = std::move(loginFake);
    }

    platform::FakePermissions* permissions = nullptr;
    platform::FakeLaunchAtLogin* launchAtLogin = nullptr;
};

// Writes <name>-light.png and <name>-dark.png of a shown widget, leaving it light.
inline void shootLightAndDark(QWidget& widget, const QString& name) {
    platform::AppearanceState dark;
    dark.colorScheme = platform::ColorScheme::dark;
    KitEnvironment::setAppearance(&widget, dark);
    writeShot(widget, name + QStringLiteral("-dark"));
    KitEnvironment::setAppearance(&widget, platform::AppearanceState{});
    writeShot(widget, name + QStringLiteral("-light"));
}

} // namespace talvorn::testing
