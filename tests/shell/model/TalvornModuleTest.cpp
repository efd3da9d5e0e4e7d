/*
 * Pins the fixed facts about modules: codes, order, texts, capabilities, starting templates and
 * the text forms of the state enums. Lookups from text are exact and give no value for anything
 * else, and each listed value must survive the trip to text and back. The codes are also what the
 * settings store writes, so a changed code would make a saved module unknown and silently skipped.
 * The order matters too, because other tests index lists built from it.
 */
#include "TALVORN/vocabulary/TalvornModule.h"

#include "TALVORN/vocabulary/MonitoringState.h"
#include "tests/support/TestSupport.h"

#include <QSet>

namespace talvorn {
namespace {

TEST(TalvornModuleTest, CodesAreExactAndCaseSensitive) {
    EXPECT_EQ(moduleFromCode(QStringLiteral("BAT")), TalvornModule::battery);
    // Near misses: other case, the full word, empty text and a trailing space. The lookup neither
    // trims nor folds case.
    for (const QString& other : {QStringLiteral("bat"), QStringLiteral("Battery"), QStringLiteral(""),
                                 QStringLiteral("BAT "), QStringLiteral("battery")})
        EXPECT_EQ(moduleFromCode(other), std::nullopt) << other.toStdString();

    // Codes must be unique, since a shared one could lead back to only one of its modules.
    QSet<QString> codes;
    for (const TalvornModule module : allModules()) {
        const QString code = moduleCode(module);
        EXPECT_FALSE(codes.contains(code));
        codes.insert(code);
        EXPECT_EQ(moduleFromCode(code), module);
    }
}

TEST(TalvornModuleTest, FixedOrderAndIdentity) {
    const auto modules = allModules();
    // The count is unsigned here because this container's size is. The QSet in the capability test
    // returns a signed size and is compared with a plain 29.
    ASSERT_EQ(modules.size(), 29u);
    QStringList codes;
    for (const TalvornModule module : modules)
        codes.append(moduleCode(module));
    // The whole list in order, so adding, removing or moving a module means changing it here as
    // well. Codes need not resemble the enum names: archives is ZIP.
    EXPECT_EQ(codes, (QStringList{"BAT",       "AWAKE",     "SWITCH",    "WIN",        "STAT",     "FAN",
                                  "TEXT",      "APPS",      "UNINSTALL", "FILERULES",  "FINDER",   "SHELF",
                                  "RENAME",    "TEXTTOOLS", "DISKSPACE", "DUPLICATES", "DISPLAYS", "OCR",
                                  "MODELDATA", "TASKS",     "AUDIO",     "PDF",        "IMAGES",   "VIDEOS",
                                  "SHOTS",     "CLIP",      "CAMERA",    "RECORD",     "ZIP"}));

    EXPECT_EQ(moduleTitle(TalvornModule::favorites), QStringLiteral("Folder Favorites"));
    EXPECT_EQ(moduleSymbol(TalvornModule::statistics), QStringLiteral("chart.xyaxis.line"));
    EXPECT_EQ(moduleSummary(TalvornModule::screenRecording),
              QStringLiteral("Record a display or window with the sound you choose, then save an MP4."));
    EXPECT_EQ(moduleTitle(TalvornModule::textActions), QStringLiteral("Text Actions"));
    EXPECT_EQ(moduleSymbol(TalvornModule::archives), QStringLiteral("archivebox"));
}

TEST(TalvornModuleTest, EveryModuleHasItsOwnCapability) {
    QSet<ModuleCapability> seen;
    for (const TalvornModule module : allModules()) {
        const ModuleCapability capability = moduleCapability(module);
        EXPECT_FALSE(seen.contains(capability)) << moduleCode(module).toStdString();
        seen.insert(capability);
    }
    // No capability was seen twice, so 29 modules use 29 different ones. The full capability list
    // below has the same length, which leaves none without a module.
    EXPECT_EQ(seen.size(), 29);
    EXPECT_EQ(moduleCapability(TalvornModule::battery), ModuleCapability::readOnlyBatteryData);
    EXPECT_EQ(moduleCapability(TalvornModule::ocr), ModuleCapability::opticalCharacterRecognition);

    const auto capabilities = allModuleCapabilities();
    ASSERT_EQ(capabilities.size(), 29u);
    // Capabilities have an order of their own: fan control leads here, while the battery leads the
    // modules.
    EXPECT_EQ(capabilities.front(), ModuleCapability::fanControl);
    EXPECT_EQ(capabilities.back(), ModuleCapability::systemMetrics);
    for (const ModuleCapability capability : capabilities)
        EXPECT_EQ(capabilityFromString(toString(capability)), capability);
    EXPECT_EQ(capabilityFromString(QStringLiteral("FanControl")), std::nullopt);
}

TEST(TalvornModuleTest, InitialTemplates) {
    for (const TalvornModule module : allModules()) {
        const ModuleTemplate withFans = initialState(module, true);
        EXPECT_EQ(withFans.capability, moduleCapability(module));
        // No module starts out verified. With fan support reported, all of them await validation.
        EXPECT_EQ(withFans.support, ModuleSupportState::pendingValidation)
            << moduleCode(module).toStdString();
        // Only these two modules start with a permission still to be given.
        const bool windowModule = module == TalvornModule::switcher || module == TalvornModule::windows;
        EXPECT_EQ(withFans.permission,
                  windowModule ? ModulePermissionState::required : ModulePermissionState::notRequired);
        // The second argument matters for the fans alone. The other modules must give the same
        // template either way.
        if (module != TalvornModule::fans) {
            EXPECT_EQ(initialState(module, false), withFans);
        }
    }
    EXPECT_EQ(initialState(TalvornModule::fans, false).support, ModuleSupportState::unsupported);
}

TEST(TalvornModuleTest, StateEnumsUseCaseNames) {
    EXPECT_EQ(toString(ModuleSupportState::pendingValidation), QStringLiteral("pendingValidation"));
    EXPECT_EQ(toString(ModulePermissionState::notRequired), QStringLiteral("notRequired"));
    EXPECT_EQ(toString(ModuleRuntimeState::blocked), QStringLiteral("blocked"));
    EXPECT_EQ(toString(MonitoringState::noBattery), QStringLiteral("noBattery"));

    // These loops walk whatever the lists contain, so a state left out of a list would go
    // unnoticed here. The counts further down catch that.
    for (const auto state : allSupportStates())
        EXPECT_EQ(supportStateFromString(toString(state)), state);
    for (const auto state : allPermissionStates())
        EXPECT_EQ(permissionStateFromString(toString(state)), state);
    for (const auto state : allRuntimeStates())
        EXPECT_EQ(runtimeStateFromString(toString(state)), state);
    for (const auto state : allMonitoringStates())
        EXPECT_EQ(monitoringStateFromString(toString(state)), state);

    EXPECT_EQ(allSupportStates().size(), 3u);
    EXPECT_EQ(allPermissionStates().size(), 4u);
    EXPECT_EQ(allRuntimeStates().size(), 5u);
    EXPECT_EQ(allMonitoringStates().size(), 6u);
    // Like module codes, state names match by exact case, and empty text is no state.
    EXPECT_EQ(runtimeStateFromString(QStringLiteral("Ready")), std::nullopt);
    EXPECT_EQ(monitoringStateFromString(QStringLiteral("")), std::nullopt);
}

} // namespace
} // namespace talvorn
