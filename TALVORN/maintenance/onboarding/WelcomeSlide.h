#pragma once

#include "TALVORN/maintenance/onboarding/OnboardingSlide.h"

#include <functional>

namespace talvorn {

class KitText;

// The first slide: what TALVORN is and where its tools live.
class WelcomeSlide final : public OnboardingSlide {
    Q_OBJECT

public:
    explicit WelcomeSlide(const OnboardingDependencies& dependencies, QWidget* parent = nullptr);

    void refresh() override;
    // The card that says where the quick controls are: the tray's icon, or the window's menu where
    // this desktop shows no tray.
    QWidget* quickControlsCard() const { return m_quickControls; }
    KitText* subtitle() const { return m_subtitle; }

private:
    std::function<bool()> m_trayShown;
    KitText* m_subtitle = nullptr;
    QWidget* m_quickControls = nullptr;
    KitText* m_quickControlsTitle = nullptr;
    KitText* m_quickControlsText = nullptr;
};

} // namespace talvorn
