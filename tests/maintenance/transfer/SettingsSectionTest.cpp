// The transfer reads, checks and writes a lent section only through the section its tool registered:
// a stand-in registered under the utilities' name is what an export, a file, an import and a stored
// value's check meet, and a section that would write another section's key is refused.
#include "TALVORN/maintenance/transfer/ConfigurationExporter.h"
#include "TALVORN/maintenance/transfer/ConfigurationMappings.h"
#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "TALVORN/maintenance/transfer/PortableConfiguration.h"
#include "TALVORN/vocabulary/SettingsSection.h"

#include "platform/testing/FakeDefaults.h"
#include "tests/maintenance/transfer/ConfigurationFixtures.h"
#include "tests/maintenance/transfer/LentSections.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn {
namespace {

using Error = ConfigurationTransferError;
using Section = ConfigurationSection;

const QString transformKey = QStringLiteral("talvorn.textActions.transform.v1");
const QString renameKey = QStringLiteral("talvorn.rename.options.v1");

// Exports {"made": <the stored transform>}, reads only a text "made", accepts it unless it says
// "refused", writes it back as the transform (and, when told to, the window switcher's key too).
class StandInSection final : public SettingsSection {
public:
    bool writesForeignKey = false;

    QString key() const override { return QStringLiteral("utilities"); }

    std::expected<QJsonValue, SettingsSectionSource::Unreadable>
    exported(const SettingsSectionSource& settings) const override {
        const auto stored = settings.text(transformKey);
        if (!stored)
            return std::unexpected(stored.error());
        return QJsonObject{{QStringLiteral("made"), stored->value_or(QStringLiteral("nothing"))}};
    }

    std::expected<QJsonValue, Error> decoded(const QJsonValue& value) const override {
        if (!value.toObject().value(QStringLiteral("made")).isString())
            return std::unexpected(Error::unreadableField(QStringLiteral("made")));
        return QJsonObject{{QStringLiteral("made"), value.toObject().value(QStringLiteral("made"))}};
    }

    std::expected<void, Error> accepted(const QJsonValue& value) const override {
        if (value.toObject().value(QStringLiteral("made")).toString() == QStringLiteral("refused"))
            return std::unexpected(Error::invalid());
        return {};
    }

    std::expected<QList<SettingsSectionChange>, Error> imported(const QJsonValue& value) const override {
        QList<SettingsSectionChange> changes{{transformKey, value.toObject().value(QStringLiteral("made")).toString()}};
        if (writesForeignKey)
            changes.append({QStringLiteral("talvorn.windowSwitcher.v1"), QByteArray("{}")});
        return changes;
    }

    std::expected<void, Error> checkStored(const QString& key, const QByteArray&) const override {
        if (key == renameKey)
            return std::unexpected(Error::system(QStringLiteral("The stand-in refused the stored value.")));
        return {};
    }
};

class SettingsSectionTest : public ::testing::Test {
protected:
    std::shared_ptr<StandInSection> standIn = std::make_shared<StandInSection>();
    platform::FakeDefaults defaults;

    void SetUp() override { settingssections::add(standIn); }
    // The tool's own section again, for the tests that run after this one in the same program.
    void TearDown() override { settingssections::add(utilitiesSettingsSection()); }
};

TEST_F(SettingsSectionTest, ALentSectionIsExportedReadCheckedAndImportedByItsRegisteredSection) {
    ASSERT_OK(defaults.setValue(transformKey, QStringLiteral("joinLines")));
    const auto record = ConfigurationExporter::fromDefaults(defaults, {Section::utilities});
    ASSERT_OK(record);
    const QJsonObject made{{QStringLiteral("made"), QStringLiteral("joinLines")}};
    EXPECT_EQ(record->lent.value(Section::utilities), made);

    const auto bytes = PortableConfiguration::encoded(*record);
    ASSERT_OK(bytes);
    const auto back = PortableConfiguration::decode(*bytes);
    ASSERT_OK(back);
    EXPECT_EQ(*back, *record);

    const auto changes = ConfigurationMutation::importChanges(*back, ConfigurationMappings{});
    ASSERT_OK(changes);
    EXPECT_EQ(*changes, (ConfigurationMutation::List{{transformKey, ConfigurationValue{QStringLiteral("joinLines")}}}));

    // The section's reader names the field that does not read, under the section's name.
    QJsonObject file = record->toJson();
    file.insert(QStringLiteral("utilities"), QJsonObject{{QStringLiteral("made"), 7}});
    const auto unreadable = PortableConfiguration::decode(QJsonDocument(file).toJson());
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().field, QStringLiteral("utilities.made"));

    // Its rule refuses the file, and the check of a stored value is its own.
    PortableConfiguration refused = *record;
    refused.lent.insert(Section::utilities, QJsonObject{{QStringLiteral("made"), QStringLiteral("refused")}});
    EXPECT_EQ(PortableConfiguration::validate(refused).error().kind, Error::Kind::invalid);
    const auto stored = ConfigurationMutation::validateChanges({testing::change(renameKey, testing::dataValue("{}"))});
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().message, QStringLiteral("The stand-in refused the stored value."));
}

TEST_F(SettingsSectionTest, ASectionThatWouldWriteAnotherSectionsKeyIsRefused) {
    standIn->writesForeignKey = true;
    PortableConfiguration record;
    record.lent.insert(Section::utilities, QJsonObject{{QStringLiteral("made"), QStringLiteral("plain")}});
    const auto changes = ConfigurationMutation::importChanges(record, ConfigurationMappings{});
    ASSERT_FALSE(changes);
    EXPECT_EQ(changes.error().kind, Error::Kind::invalid) << "nothing of another section is written";
}

} // namespace
} // namespace talvorn
