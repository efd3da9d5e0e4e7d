#pragma once

#include "TALVORN/maintenance/onboarding/OnboardingPreset.h"
#include "TALVORN/maintenance/onboarding/OnboardingSlide.h"

#include <QMap>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace talvorn {

class KitText;

// The second slide: four sets of tools, each switched on by pressing its card, and what the chosen
// set does in the background. The choice lives as long as the slide.
class PresetSlide final : public OnboardingSlide {
    Q_OBJECT

public:
    explicit PresetSlide(const OnboardingDependencies& dependencies, QWidget* parent = nullptr);

    std::optional<OnboardingPreset> chosen() const { return m_chosen; }
    void choose(OnboardingPreset preset);
    QAbstractButton* card(OnboardingPreset preset) const { return m_cards.value(preset); }
    QWidget* summary() const { return m_summary; }
    KitText* summaryHeading() const { return m_heading; }
    QStringList summaryLines() const;

private:
    std::optional<OnboardingPreset> m_chosen;
    QMap<OnboardingPreset, QAbstractButton*> m_cards;
    QWidget* m_summary;
    KitText* m_heading;
    QVBoxLayout* m_lines;
};

} // namespace talvorn
