// The shell lends the settings transfer every tool's section at launch, whatever modules are on.
#include "TALVORN/shell/tools/SettingsSectionRegistrations.h"

#include "TALVORN/automation/profiles/TalvornProfile.h"
#include "TALVORN/maintenance/transfer/ConfigurationExporter.h"
#include "TALVORN/maintenance/transfer/ConfigurationMappings.h"
#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "TALVORN/maintenance/transfer/ConfigurationSection.h"
#include "TALVORN/maintenance/transfer/PortableConfiguration.h"
#include "TALVORN/vocabulary/SettingsSection.h"

#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <algorithm>

namespace talvorn {
namespace {

TEST(SettingsSectionRegistrationsTest, EveryLentSectionIsRegisteredUnderItsNameAndWritesOnlyItsKeys) {
    registerSettingsSections();
    platform::FakeDefaults defaults;
    // A saved profile, so that the file carries one for the import to merge back.
    TalvornProfile profile;
    profile.name = QStringLiteral("Focus");
    profile.keepAwake = true;
    ASSERT_OK(defaults.setValue(TalvornProfileLibrary::key,
                                *TalvornProfileLibrary{TalvornProfileLibrary::currentVersion, {profile}}.encode()));
    QSet<ConfigurationSection> lent;
    for (ConfigurationSection section : allConfigurationSections()) {
        if (!isLentSection(section))
            continue;
        lent.insert(section);
        const auto registered = settingssections::find(configurationSectionName(section));
        ASSERT_TRUE(registered) << configurationSectionName(section).toStdString();
        EXPECT_EQ(registered->key(), configurationSectionName(section));
    }
    ASSERT_EQ(lent.size(), 12);

    // This computer's settings as they stand, through every lent section and back: each section writes
    // its own keys and nothing else, and the file reads back equal.
    const auto exported = ConfigurationExporter::fromDefaults(defaults, lent);
    ASSERT_OK(exported);
    const auto bytes = PortableConfiguration::encoded(*exported);
    ASSERT_OK(bytes);
    const auto back = PortableConfiguration::decode(*bytes);
    ASSERT_OK(back);
    EXPECT_EQ(*back, *exported);
    // The profiles merge into the ones saved here, which the import is handed as the review read them.
    ConfigurationMappings mappings;
    const auto profiles = settingssections::find(configurationSectionName(ConfigurationSection::profiles));
    ASSERT_TRUE(profiles);
    mappings.profiles = SettingsProfileChoices::reset(profiles->namedProfiles(back->lent.value(ConfigurationSection::profiles)));
    const SettingsImportContext context;
    const auto changes = ConfigurationMutation::importChanges(*back, mappings, &context);
    ASSERT_OK(changes);
    QStringList written;
    for (const ConfigurationMutation& change : *changes)
        written.append(change.key);
    QStringList listed;
    for (ConfigurationSection section : lent)
        listed.append(configurationSectionKeys(section));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(written, listed);
}

} // namespace
} // namespace talvorn
