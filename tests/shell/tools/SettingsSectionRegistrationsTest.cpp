// The shell lends the settings transfer every tool's section at launch, whatever modules are on.
#include "TALVORN/shell/tools/SettingsSectionRegistrations.h"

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
    QSet<ConfigurationSection> lent;
    for (ConfigurationSection section : allConfigurationSections()) {
        if (!isLentSection(section))
            continue;
        lent.insert(section);
        const auto registered = settingssections::find(configurationSectionName(section));
        ASSERT_TRUE(registered) << configurationSectionName(section).toStdString();
        EXPECT_EQ(registered->key(), configurationSectionName(section));
    }
    ASSERT_EQ(lent.size(), 11);

    // This computer's settings as they stand, through every lent section and back: each section writes
    // its own keys and nothing else, and the file reads back equal.
    const auto exported = ConfigurationExporter::fromDefaults(defaults, lent);
    ASSERT_OK(exported);
    const auto bytes = PortableConfiguration::encoded(*exported);
    ASSERT_OK(bytes);
    const auto back = PortableConfiguration::decode(*bytes);
    ASSERT_OK(back);
    EXPECT_EQ(*back, *exported);
    const auto changes = ConfigurationMutation::importChanges(*back, ConfigurationMappings{});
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
