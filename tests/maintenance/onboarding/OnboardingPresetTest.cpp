/*
 * Checks what choosing an onboarding preset switches on and how the summary describes the result.
 * chooseOnboardingPreset() acts on a RecordingModules, whose log shows each switch in order, and
 * reports the notch through a callback. The summary functions then read the state those calls left
 * behind, so the order of choosing and asking matters. Modules that have a switch of their own,
 * such as the clipboard with its history, are passed in as features.
 */
#include "TALVORN/maintenance/onboarding/OnboardingPreset.h"
#include "tests/maintenance/onboarding/OnboardingFixture.h"

#include <array>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using M = TalvornModule;

TEST(OnboardingPreset, QuietSwitchesExactlyItsThreeModulesInModuleOrderAndLeavesTheNotch) {
    RecordingModules modules;
    QList<bool> notch;
    chooseOnboardingPreset(OnboardingPreset::quiet, modules, [&](bool on) { notch.append(on); });
    // The log is compared as an ordered list, so an extra, missing or repeated switch fails as
    // well as a wrong order.
    const QList<std::pair<TalvornModule, bool>> expected{{M::battery, true}, {M::awake, true}, {M::audioDevices, true}};
    EXPECT_EQ(modules.switches, expected);
    EXPECT_TRUE(notch.isEmpty());
}

TEST(OnboardingPreset, EverythingSwitchesOnAllThatCanRunHereButFanControlAndCountsOnlyThose) {
    RecordingModules modules;
    // The two ways of being unavailable differ: an unsupported module still has a state that says
    // so, while an absent one has no state at all.
    modules.makeUnsupported(M::camera);
    modules.makeAbsent(M::ocr);
    QList<bool> notch;
    chooseOnboardingPreset(OnboardingPreset::everything, modules, [&](bool on) { notch.append(on); });
    // The log, the module list and the heading must agree on 26, so a module that is left out is
    // not counted either.
    EXPECT_EQ(modules.switches.size(), 26);
    EXPECT_FALSE(modules.isOn(M::fans));
    EXPECT_FALSE(modules.isOn(M::camera)) << "a module that can't run here is not offered";
    EXPECT_EQ(notch, QList<bool>{true});
    EXPECT_EQ(onboardingPresetModules(OnboardingPreset::everything, modules).size(), 26);
    EXPECT_EQ(onboardingPresetSummaryHeading(OnboardingPreset::everything, modules),
              QStringLiteral("Turned on: 26 tools. In the background:"));
}

TEST(OnboardingPreset, AModulesOwnSwitchIsTurnedOnWithItAndTheSummaryNamesOnlyWhatIsOn) {
    RecordingModules modules;
    RecordedSwitch history;
    const std::array features{OnboardingPresetFeature{M::clipboard, history.feature()}};
    // The summary follows what is on, not what the preset would turn on, so it is empty before the
    // choice.
    EXPECT_TRUE(onboardingPresetBackgroundSummary(OnboardingPreset::developers, modules, features).isEmpty())
        << "nothing is on yet";
    EXPECT_EQ(onboardingPresetSummaryHeading(OnboardingPreset::developers, modules),
              QStringLiteral("Turned on: 0 tools. In the background:"));

    // The empty notch callback shows that a caller may leave it out.
    chooseOnboardingPreset(OnboardingPreset::quiet, modules, {}, features);
    EXPECT_TRUE(history.calls.isEmpty()) << "quiet has no clipboard";
    chooseOnboardingPreset(OnboardingPreset::developers, modules, {}, features);
    EXPECT_EQ(history.calls, QList<bool>{true});
    const QStringList all = onboardingPresetBackgroundSummary(OnboardingPreset::developers, modules, features);
    ASSERT_EQ(all.size(), 7);
    EXPECT_EQ(all.first(), QStringLiteral("Clipboard history reads each new copy (not what's already there)"));
    EXPECT_EQ(all.last(), QStringLiteral("Sound devices are followed as they connect"));
    // Quiet keeps two of the seven lines, for the battery and the sound devices. Awake is also in
    // the set but adds no line.
    EXPECT_EQ(onboardingPresetBackgroundSummary(OnboardingPreset::quiet, modules, features), (QStringList{all[3], all[6]}));

    // A history that would not start (its switch does nothing) is not named, though the module is on.
    RecordingModules stuck;
    // This switch reads false whatever it is told, so the clipboard line, all[0], has to be
    // missing below although the module itself is on.
    const std::array refused{OnboardingPresetFeature{M::clipboard, {[] { return false; }, [](bool) {}}}};
    chooseOnboardingPreset(OnboardingPreset::essentials, stuck, {}, refused);
    EXPECT_TRUE(stuck.isOn(M::clipboard));
    EXPECT_EQ(onboardingPresetBackgroundSummary(OnboardingPreset::essentials, stuck, refused),
              (QStringList{all[1], all[2], all[3], all[6]}));
    // Without a module directory the full sets are counted, whatever the machine can run.
    EXPECT_EQ(onboardingPresetModules(OnboardingPreset::developers).size(), 16);
    EXPECT_EQ(onboardingPresetModules(OnboardingPreset::essentials).size(), 12);
}

// Each line says what this machine does: snapping only while it is on, sound only with a server.
TEST(OnboardingPreset, TheSummarySaysWhatThisMachineDoes) {
    // Every row makes the same choice on new modules; the facts handed to the summary are the only
    // thing that differs.
    struct Row {
        const char* what;
        OnboardingPresetFacts facts;
        QString windows;
        bool sound;
    };
    const QString keys = QStringLiteral("Window shortcuts listen for their keys");
    const QString snap = QStringLiteral("Window shortcuts listen for their keys, and windows snap when dragged to an edge");
    const Row rows[] = {
        {"snapping off", {.edgeSnapping = false, .soundServer = true}, keys, true},
        {"snapping on", {.edgeSnapping = true, .soundServer = true}, snap, true},
        {"no sound server", {.edgeSnapping = false, .soundServer = false}, keys, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RecordingModules modules;
        chooseOnboardingPreset(OnboardingPreset::essentials, modules, {});
        const QStringList lines = onboardingPresetBackgroundSummary(OnboardingPreset::essentials, modules, {}, row.facts);
        EXPECT_TRUE(lines.contains(row.windows)) << lines.join(u'|').toStdString();
        // QStringList::contains() compares whole lines, so the short sentence is not found inside
        // the longer one that begins with the same words.
        EXPECT_FALSE(lines.contains(row.windows == keys ? snap : keys));
        EXPECT_EQ(lines.contains(QStringLiteral("Sound devices are followed as they connect")), row.sound);
    }
}

TEST(OnboardingPreset, NeverTouchesAModuleThatIsAlreadyOnAndNeverSwitchesOff) {
    RecordingModules modules;
    // turnOn() sets the state without logging it, so the log holds only what the preset asked for.
    modules.turnOn(M::clipboard);
    modules.makeAbsent(M::ocr);
    chooseOnboardingPreset(OnboardingPreset::essentials, modules, {});
    // Essentials has 12 modules; one is on already and one has no state, which leaves 12 − 2 = 10.
    EXPECT_EQ(modules.switches.size(), 10) << "neither the one on nor the one the model has no state for";
    for (const auto& [module, on] : modules.switches) {
        EXPECT_NE(module, M::clipboard);
        EXPECT_NE(module, M::ocr);
        EXPECT_TRUE(on);
    }
    // Only the log is emptied; the modules stay on. Quiet's three modules are part of essentials,
    // so neither choice finds anything left to switch.
    modules.switches.clear();
    chooseOnboardingPreset(OnboardingPreset::essentials, modules, {});
    chooseOnboardingPreset(OnboardingPreset::quiet, modules, {});
    EXPECT_TRUE(modules.switches.isEmpty()) << "everything offered is on already";
}

} // namespace
} // namespace talvorn
