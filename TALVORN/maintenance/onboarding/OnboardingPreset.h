#pragma once

#include "TALVORN/vocabulary/TalvornModule.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>

namespace talvorn {

class ModuleDirectory;

// The sets of tools the tour offers to switch on at once, in the order of their cards.
enum class OnboardingPreset {
    essentials,
    developers,
    quiet,
    everything,
};

std::span<const OnboardingPreset> allOnboardingPresets();
QString onboardingPresetTitle(OnboardingPreset preset);
QString onboardingPresetText(OnboardingPreset preset);
QString onboardingPresetSymbol(OnboardingPreset preset);
QSet<TalvornModule> onboardingPresetModules(OnboardingPreset preset);
// Whether choosing the preset also turns the notch island on.
bool onboardingPresetTurnsOnNotch(OnboardingPreset preset);
// What the preset's tools do in the background, one line each, in a fixed order.
QStringList onboardingPresetBackgroundSummary(OnboardingPreset preset);
// "Turned on: 12 tools. In the background:"
QString onboardingPresetSummaryHeading(OnboardingPreset preset);

// Switches on, in module order, every module of the preset that is off, then the notch island unless
// the preset leaves it alone. Nothing is ever switched off. Main thread.
void chooseOnboardingPreset(OnboardingPreset preset, ModuleDirectory& modules,
                            const std::function<void(bool)>& setNotchEnabled);

} // namespace talvorn
