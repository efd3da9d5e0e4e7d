#pragma once

#include "TALVORN/maintenance/onboarding/OnboardingDependencies.h"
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
// The preset's modules that can run here (`ModuleDirectory::worksHere`). The tour offers, turns on and
// counts no others.
QSet<TalvornModule> onboardingPresetModules(OnboardingPreset preset, const ModuleDirectory& modules);
// Whether choosing the preset also turns the notch island on.
bool onboardingPresetTurnsOnNotch(OnboardingPreset preset);

// A switch of a tool's own inside a module (Clipboard's history): a preset that turns the module on
// turns it on too, since the module alone leaves the tool off.
struct OnboardingPresetFeature {
    TalvornModule module;
    OnboardingFeature feature;
};

// What the summary's lines depend on beyond the modules: each line says only what this machine does.
struct OnboardingPresetFacts {
    // Windows snap when dragged to an edge (the Windows page's switch).
    bool edgeSnapping = false;
    // A sound server answers, or is still being asked, so devices can be followed.
    bool soundServer = true;
};

// What runs in the background now for the preset's modules, one line each in a fixed order: a line
// only for a module that is on, and whose own switch among `features` is on.
QStringList onboardingPresetBackgroundSummary(OnboardingPreset preset, const ModuleDirectory& modules,
                                              std::span<const OnboardingPresetFeature> features = {},
                                              const OnboardingPresetFacts& facts = {});
// "Turned on: 12 tools. In the background:", counting the preset's modules that are on now; where
// none of them runs in the background (`background` false), the heading says so instead of leading in to
// an empty list.
QString onboardingPresetSummaryHeading(OnboardingPreset preset, const ModuleDirectory& modules, bool background = true);

// Switches on, in module order, every module of the preset that can run here and is off, with its
// own switch among `features`, then the notch island unless the preset leaves it alone. Nothing is
// ever switched off. Main thread.
void chooseOnboardingPreset(OnboardingPreset preset, ModuleDirectory& modules,
                            const std::function<void(bool)>& setNotchEnabled,
                            std::span<const OnboardingPresetFeature> features = {});

} // namespace talvorn
