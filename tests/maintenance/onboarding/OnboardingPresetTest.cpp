#include "TALVORN/maintenance/onboarding/OnboardingPreset.h"
#include "tests/maintenance/onboarding/OnboardingFixture.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using M = TalvornModule;

TEST(OnboardingPreset, QuietSwitchesExactlyItsThreeModulesInModuleOrderAndLeavesTheNotch) {
    RecordingModules modules;
    QList<bool> notch;
    chooseOnboardingPreset(OnboardingPreset::quiet, modules, [&](bool on) { notch.append(on); });
    const QList<std::pair<TalvornModule, bool>> expected{{M::battery, true}, {M::awake, true}, {M::audioDevices, true}};
    EXPECT_EQ(modules.switches, expected);
    EXPECT_TRUE(notch.isEmpty());
}

TEST(OnboardingPreset, EverythingSwitchesOnAllButFanControlAndTheNotch) {
    RecordingModules modules;
    QList<bool> notch;
    chooseOnboardingPreset(OnboardingPreset::everything, modules, [&](bool on) { notch.append(on); });
    EXPECT_EQ(modules.switches.size(), 28);
    EXPECT_FALSE(modules.isOn(M::fans));
    EXPECT_EQ(notch, QList<bool>{true});
    EXPECT_EQ(onboardingPresetSummaryHeading(OnboardingPreset::everything),
              QStringLiteral("Turned on: 28 tools. In the background:"));
}

TEST(OnboardingPreset, NeverTouchesAModuleThatIsAlreadyOnAndNeverSwitchesOff) {
    RecordingModules modules;
    modules.turnOn(M::clipboard);
    modules.makeAbsent(M::ocr);
    chooseOnboardingPreset(OnboardingPreset::essentials, modules, {});
    EXPECT_EQ(modules.switches.size(), 11);
    for (const auto& [module, on] : modules.switches) {
        EXPECT_NE(module, M::clipboard);
        EXPECT_TRUE(on);
    }
    modules.switches.clear();
    chooseOnboardingPreset(OnboardingPreset::essentials, modules, {});
    chooseOnboardingPreset(OnboardingPreset::quiet, modules, {});
    EXPECT_EQ(modules.switches.size(), 1) << "only the module the model has no state for is asked again";
}

TEST(OnboardingPreset, SummariesListTheBackgroundWorkInTheirFixedOrder) {
    const QStringList all = onboardingPresetBackgroundSummary(OnboardingPreset::developers);
    ASSERT_EQ(all.size(), 7);
    EXPECT_EQ(all.first(), QStringLiteral("Clipboard history reads each new copy (not what's already there)"));
    EXPECT_EQ(all.last(), QStringLiteral("Sound devices are followed as they connect"));
    EXPECT_EQ(onboardingPresetBackgroundSummary(OnboardingPreset::everything), all);
    EXPECT_EQ(onboardingPresetBackgroundSummary(OnboardingPreset::quiet), (QStringList{all[3], all[6]}));
    EXPECT_EQ(onboardingPresetBackgroundSummary(OnboardingPreset::essentials),
              (QStringList{all[0], all[1], all[2], all[3], all[6]}));
    EXPECT_EQ(onboardingPresetModules(OnboardingPreset::developers).size(), 16);
    EXPECT_EQ(onboardingPresetModules(OnboardingPreset::essentials).size(), 12);
}

} // namespace
} // namespace talvorn
