#pragma once

#include "TALVORN/maintenance/onboarding/OnboardingSlide.h"

namespace talvorn {

class AccessTrust;
class FeatureSwitch;
class KitText;

// The third slide: the notch island, window snapping and clipboard history, each with its scene and
// its switch. While it is on screen it follows the session's window access and hands each change to
// the window modules' permission.
class EssentialsSlide final : public OnboardingSlide {
    Q_OBJECT

public:
    explicit EssentialsSlide(const OnboardingDependencies& dependencies, QWidget* parent = nullptr);

    void refresh() override;

    FeatureSwitch* notchSwitch() const { return m_notch; }
    FeatureSwitch* windowsSwitch() const { return m_windows; }
    FeatureSwitch* clipboardSwitch() const { return m_clipboard; }
    QWidget* accessPrompt() const { return m_accessPrompt; }
    KitText* notchText() const { return m_notchText; }
    KitText* windowsText() const { return m_windowsText; }
    AccessTrust& access() const { return *m_access; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool windowsOn() const;

    AccessTrust* m_access;
    FeatureSwitch* m_notch;
    FeatureSwitch* m_windows;
    FeatureSwitch* m_clipboard;
    QWidget* m_accessPrompt;
    KitText* m_notchText;
    KitText* m_windowsText;
};

} // namespace talvorn
