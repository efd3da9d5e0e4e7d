#pragma once

#include "platform/appearance/Appearance.h"

namespace talvorn::platform {

// Appearance for tests: starts light with standard contrast (or as given) and changes only when told.
class FakeAppearance final : public Appearance {
public:
    explicit FakeAppearance(AppearanceState initial = {});

    AppearanceState current() const override;

    // Replaces the state and notifies the handlers when it differs, as a desktop change would.
    void setState(const AppearanceState& state);
    void setColorScheme(ColorScheme scheme);
    void setIncreasedContrast(bool on);
    void setReduceMotion(bool on);
    void setReduceTransparency(bool on);

private:
    AppearanceState m_state;
};

} // namespace talvorn::platform
