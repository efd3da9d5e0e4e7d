/*
 * Checks how a portable configuration becomes a list of changes to this computer's settings.
 * Records are exported from in-memory defaults, sections are replaced with prepared samples where
 * needed, and mappings supply what does not travel, such as devices, applications, windows and
 * folders. The resulting changes are decoded with the feature's own readers to show that the
 * stored form can be read back. Missing or unsuitable mappings must stop the import with an error
 * that says what is needed.
 */
#include "TALVORN/files/favorites/FavoritesSettingsSection.h"
#include "TALVORN/files/favorites/FolderFavoritesArchive.h"
#include "TALVORN/maintenance/transfer/ConfigurationExporter.h"
#include "TALVORN/maintenance/transfer/ConfigurationMappings.h"
#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleConfiguration.h"
#include "TALVORN/windows/workspaces/WindowWorkspace.h"
#include "TALVORN/windows/workspaces/WorkspacesSettingsSection.h"

#include "tests/maintenance/transfer/ConfigurationFixtures.h"
#include "tests/maintenance/transfer/ProfileTransferFixtures.h"

#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>

namespace talvorn {
namespace {

using Kind = ConfigurationTransferError::Kind;
using Section = ConfigurationSection;
using Trigger = PortableAwakeRule::Trigger;

// Exports from defaults in which nothing has been stored, so the record has the chosen sections
// without any user data. Tests then lend it the entries they need. A failed export is recorded as
// a test failure and an empty record is returned.
PortableConfiguration shared(const QSet<Section>& sections) {
    platform::FakeDefaults defaults;
    auto record = ConfigurationExporter::fromDefaults(defaults, sections);
    EXPECT_OK(record);
    return record ? *record : PortableConfiguration{};
}

// Fills in the one detail that the schedule and application triggers need. For system conditions
// the caller has to add the mode and the predicates.
PortableAwakeRule portableRule(Trigger trigger) {
    PortableAwakeRule rule;
    rule.id = QUuid::createUuid();
    rule.trigger = trigger;
    if (trigger == Trigger::schedule)
        rule.schedule = KeepAwakeSchedule{};
    if (trigger == Trigger::application)
        rule.applicationBundleID = QStringLiteral("org.gnome.TextEditor");
    return rule;
}

// Picks the stored rule set out of the changes and decodes it with the reader of the rules
// feature. The results are unwrapped unchecked, so the change must hold a value and valid JSON.
KeepAwakeRuleConfiguration storedRules(const ConfigurationMutation::List& changes) {
    for (const ConfigurationMutation& change : changes)
        if (change.key == QLatin1String("talvorn.keepAwakeRules"))
            return *KeepAwakeRuleConfiguration::fromJson(
                QJsonDocument::fromJson(std::get<QByteArray>(change.value->payload)).object());
    ADD_FAILURE() << "no rule set among the changes";
    return {};
}

// The first workspace an import of `record` stores, or why it stores none.
std::expected<WindowWorkspace, ConfigurationTransferError> importedWorkspace(const PortableConfiguration& record,
                                                                              const ConfigurationMappings& mappings) {
    // A refused import is passed on as an error, which lets one helper serve both the successful
    // and the refused cases.
    const auto changes = ConfigurationMutation::importChanges(record, mappings);
    if (!changes)
        return std::unexpected(changes.error());
    for (const ConfigurationMutation& change : *changes)
        if (change.key == QLatin1String("talvorn.windowWorkspaces.v1")) {
            // The workspaces are stored as an object with an array inside it, and the array must
            // have at least one entry for first() to be valid.
            const QJsonDocument stored = QJsonDocument::fromJson(std::get<QByteArray>(change.value->payload));
            return *WindowWorkspace::fromJson(stored.object().value(QStringLiteral("workspaces")).toArray().first());
        }
    ADD_FAILURE() << "no workspaces among the changes";
    return std::unexpected(ConfigurationTransferError::invalid());
}

// None of these sections has entries that refer to something on this computer, since the export
// came from empty defaults. That is why empty mappings are enough.
TEST(ConfigurationImportTest, AnImportReplacesTheChosenSectionsKeysInKeyOrderAndPassesTheCheck) {
    const PortableConfiguration record = shared({Section::windows, Section::switcher, Section::awake, Section::battery,
                                                 Section::chargeProfiles, Section::fanProfiles, Section::statistics,
                                                 Section::utilities, Section::rules, Section::favorites,
                                                 Section::workspaces});
    const auto changes = ConfigurationMutation::importChanges(record, {});
    ASSERT_OK(changes);
    // The produced list must pass the check that is also applied to changes from elsewhere, so
    // that the import and the check cannot drift apart.
    EXPECT_OK(ConfigurationMutation::validateChanges(*changes));
    QStringList keys;
    for (const ConfigurationMutation& change : *changes)
        keys.append(change.key);
    QStringList sorted = keys;
    sorted.sort();
    EXPECT_EQ(keys, sorted) << "keys in ascending order";
    EXPECT_EQ(keys.size(), 14) << "every key of the eleven sections";
    // Two keys with a common prefix show the order within one group: "chargeProfiles" comes before
    // "preferences".
    EXPECT_LT(keys.indexOf(QStringLiteral("talvorn.battery.chargeProfiles")),
              keys.indexOf(QStringLiteral("talvorn.battery.preferences")));

    // Even an empty list of profiles has to be merged with what is saved here. Without a context
    // that list is unknown, and storing the result could drop the user's own profiles.
    EXPECT_EQ(ConfigurationMutation::importChanges(shared({Section::profiles}), {}).error().kind, Kind::needsMapping)
        << "profiles have nothing to map onto without this computer's saved profiles";
}

// A profile leaves one computer without its name or device and arrives merged into the other's saved
// profiles under the device chosen there, in the form the profiles feature reads back.
TEST(ConfigurationImportTest, SavedProfilesTravelWithoutNamesAndArriveMergedOnTheChosenDevice) {
    using namespace testing;
    // Profile and device share the word "Desk", so a single search of the encoded record can show
    // that neither name left the computer.
    const TalvornProfile speakers = savedProfile(QStringLiteral("Desk speakers"),
                                                 AudioPreferredDevice{QStringLiteral("alsa.desk"), QStringLiteral("Desk")});
    platform::FakeDefaults there;
    ASSERT_OK(there.setValue(TalvornProfileLibrary::key, storedLibrary({speakers})));
    const auto exported = ConfigurationExporter::fromDefaults(there, {Section::profiles});
    ASSERT_OK(exported);
    const auto travelling = lentRecord<QList<PortableProfile>>(*exported);
    ASSERT_EQ(travelling, (QList<PortableProfile>{portableProfileOf(speakers)}));
    EXPECT_FALSE(PortableConfiguration::encoded(*exported)->contains("Desk")) << "no name, no device";

    ConfigurationMappings mappings;
    // The choices start from the reviewed profiles with no device picked, which is the state the
    // first attempt below must refuse.
    mappings.profiles = ProfileImportChoices::reset(reviewedProfiles(*travelling));
    // Deliberately has the name that the first imported profile would be given, to force a clash.
    const TalvornProfile local = savedProfile(QStringLiteral("Imported Profile 1"));
    // The context describes the receiving computer: the values it has stored and the audio devices
    // it has now.
    const SettingsImportContext context{
        {{TalvornProfileLibrary::key, storedLibrary({local})}},
        QList<SettingsAudioDevice>{
            settingsAudioDevice(audioDevice(3, QStringLiteral("usb.headset"), QStringLiteral("Headset"), true, true))}};
    EXPECT_EQ(ConfigurationMutation::importChanges(*exported, mappings, &context).error().kind, Kind::profileNeedsDevice)
        << "a used route without a choice";

    // The identifier matches a device in the context but the name is out of date. The merged
    // profile must take "Headset" from the context, not "Old" from the choice.
    mappings.profiles.outputs.insert(speakers.id, SettingsAudioDevice{QStringLiteral("usb.headset"), QStringLiteral("Old")});
    const auto changes = ConfigurationMutation::importChanges(*exported, mappings, &context);
    ASSERT_OK(changes);
    // All profiles live under one key, so merging yields a single change that holds both the saved
    // and the imported one.
    ASSERT_EQ(changes->size(), 1);
    EXPECT_EQ(changes->first().key, TalvornProfileLibrary::key);
    EXPECT_OK(ConfigurationMutation::validateChanges(*changes));
    const auto library = TalvornProfileLibrary::decode(std::get<QByteArray>(changes->first().value->payload));
    ASSERT_OK(library);
    ASSERT_EQ(library->profiles.size(), 2);
    EXPECT_EQ(library->profiles[0], local) << "the saved profile stays first and unchanged";
    // The imported profile keeps the id it had on the other computer, although its name and device
    // are new.
    EXPECT_EQ(library->profiles[1].id, speakers.id);
    EXPECT_EQ(library->profiles[1].name, QStringLiteral("Imported Profile 1 (2)")) << "the name was taken";
    EXPECT_EQ(library->profiles[1].output, (AudioPreferredDevice{QStringLiteral("usb.headset"), QStringLiteral("Headset")}))
        << "named as this computer names the device now";
}

// Checks stored data on both ways through: as a change to be applied and as a value to be
// exported.
TEST(ConfigurationImportTest, AStoredProfilesValueIsCheckedByTheProfilesOwnReader) {
    using namespace testing;
    EXPECT_OK(ConfigurationMutation::validateChanges(
        {change(TalvornProfileLibrary::key, ConfigurationValue{storedLibrary({savedProfile(QStringLiteral("A"))})})}));
    // In turn, a profile whose id is not valid, a version other than 1, and JSON that is not an
    // object.
    for (const char* refused : {R"({"version":1,"profiles":[{"id":"x"}]})", R"({"version":2,"profiles":[]})", "[]"})
        EXPECT_FALSE(ConfigurationMutation::validateChanges({change(TalvornProfileLibrary::key, dataValue(refused))}))
            << refused;

    platform::FakeDefaults damaged;
    // The profiles list is missing. The export must stop here, because treating this as an empty
    // library would hide the damage from the user.
    ASSERT_OK(damaged.setValue(TalvornProfileLibrary::key, QByteArray("{\"version\":1}")));
    const auto exported = ConfigurationExporter::fromDefaults(damaged, {Section::profiles});
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error().message,
              QStringLiteral("TALVORN Profiles could not be read. Resolve its recovery state before exporting it."));
}

// Imported rules must not start acting by themselves, so the whole set is paused and each rule is
// switched off too. Names do not travel; the place in the list supplies them.
TEST(ConfigurationImportTest, ImportedRulesArriveNamedByPlaceOffAndPaused) {
    PortableConfiguration record = shared({Section::rules});
    PortableAwakeRule conditions = portableRule(Trigger::systemConditions);
    conditions.mode = AwakeSystemConditions::Mode::all;
    conditions.predicates = QList<PortableAwakePredicate>{
        PortableAwakePredicate{QUuid::createUuid(), AwakePredicateKind::externalPower, 50, true, std::nullopt}};
    // The schedule comes first and the conditions second, which is the order behind "Rule 1" and
    // "Rule 2".
    testing::setLent(record, QList<PortableAwakeRule>{portableRule(Trigger::schedule), conditions});
    const auto changes = ConfigurationMutation::importChanges(record, {});
    ASSERT_OK(changes);
    const KeepAwakeRuleConfiguration rules = storedRules(*changes);
    EXPECT_TRUE(rules.isPaused);
    ASSERT_EQ(rules.rules.size(), 2);
    EXPECT_EQ(rules.rules[0].name, QStringLiteral("Rule 1"));
    EXPECT_EQ(rules.rules[1].name, QStringLiteral("Rule 2"));
    EXPECT_FALSE(rules.rules[0].isEnabled || rules.rules[1].isEnabled);
    // std::get throws if the trigger became another kind, so this line also checks that the second
    // rule kept its conditions.
    const auto& local = std::get<AwakeSystemConditions>(rules.rules[1].trigger.value);
    EXPECT_EQ(local.predicates.at(0).value, QString()) << "external power needs no value";

    // A network interface needs a value from this computer.
    conditions.predicates = QList<PortableAwakePredicate>{
        PortableAwakePredicate{QUuid::createUuid(), AwakePredicateKind::networkInterface, 50, true, std::nullopt}};
    testing::setLent(record, QList<PortableAwakeRule>{conditions});
    EXPECT_EQ(ConfigurationMutation::importChanges(record, {}).error().kind, Kind::needsMapping);
    ConfigurationMappings mappings;
    // A rule can have several predicates, so the value is filed under the rule's id and the
    // predicate's id together.
    mappings.predicateValues.insert(ConfigurationMappings::joinedKey(conditions.id, conditions.predicates->at(0).id),
                                    QStringLiteral("eth0"));
    EXPECT_OK(ConfigurationMutation::importChanges(record, mappings));

    // An application rule takes only the application mapped with its own identifier.
    const PortableAwakeRule application = portableRule(Trigger::application);
    testing::setLent(record, QList<PortableAwakeRule>{application});
    mappings.applications.insert(application.id,
                                 SettingsApplicationChoice{QStringLiteral("org.gnome.gedit"),
                                                           QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/org.gnome.gedit.desktop")),
                                                           QStringLiteral("Text Editor")});
    // The rule was made for org.gnome.TextEditor and the mapping offers org.gnome.gedit. A
    // different application must not be put in its place, even though the user chose it.
    EXPECT_EQ(ConfigurationMutation::importChanges(record, mappings).error().kind, Kind::needsMapping);
    // Only the identifier is corrected; the path still names the other application's desktop file.
    // The import therefore judges the match by the identifier.
    mappings.applications[application.id].bundleID = QStringLiteral("org.gnome.TextEditor");
    EXPECT_OK(ConfigurationMutation::importChanges(record, mappings));
}

// A workspace travels without its real windows and displays. Each of its windows is matched to an
// open one, and each display name to a display here.
TEST(ConfigurationImportTest, WorkspaceWindowsComeFromTheMappedOpenWindowsAndDisplays) {
    PortableConfiguration record = shared({Section::workspaces});
    const auto window = [](const QString& display) {
        return PortableWorkspaceWindow{QUuid::createUuid(), QStringLiteral("org.gnome.Terminal"), display,
                                       NormalizedWindowRegion{0, 0, 0.5, 0.5}};
    };
    // The window for display-2 is listed first on purpose, so that the order of the windows
    // differs from the order of the displays.
    PortableWorkspace workspace{QUuid::createUuid(), {window(QStringLiteral("display-2")), window(QStringLiteral("display-1"))}};
    testing::setLent(record, QList<PortableWorkspace>{workspace});

    ConfigurationMappings mappings;
    SettingsOpenWindow first;
    first.bundleID = QStringLiteral("org.gnome.Terminal");
    first.windowID = 11;
    first.processID = 1;
    first.title = QStringLiteral("~");
    // Copies everything but the window number, so the two open windows can be told apart by that
    // number alone.
    SettingsOpenWindow second = first;
    second.windowID = 12;
    mappings.windows.insert(ConfigurationMappings::joinedKey(workspace.id, workspace.windows[0].id), first);
    // Both workspace windows point to open window 11 here, which has to be refused: one window
    // cannot stand in two places.
    mappings.windows.insert(ConfigurationMappings::joinedKey(workspace.id, workspace.windows[1].id), first);
    mappings.displays.insert(QStringLiteral("display-2"), QStringLiteral("display-7"));
    mappings.displays.insert(QStringLiteral("display-1"), QStringLiteral("display-3"));
    EXPECT_EQ(importedWorkspace(record, mappings).error().kind, Kind::needsMapping) << "one open window twice";

    // Inserting under the same key replaces the earlier choice, so the second workspace window now
    // has open window 12.
    mappings.windows.insert(ConfigurationMappings::joinedKey(workspace.id, workspace.windows[1].id), second);
    const auto local = importedWorkspace(record, mappings);
    ASSERT_OK(local);
    EXPECT_EQ(local->name, QStringLiteral("Workspace 1"));
    // The displays come out as 3 and 7 although the windows name them as 7 and 3. The result is in
    // ascending order and not in window order.
    EXPECT_EQ(local->displayIdentities, (QStringList{QStringLiteral("display-3"), QStringLiteral("display-7")}));
    // The windows themselves keep the record's order, so the second one has the second choice.
    EXPECT_EQ(local->windows[1].windowID, 12u);

    // The prefix is right but no number follows it. The mapped name has to be checked for its
    // form, not just for being present.
    mappings.displays.insert(QStringLiteral("display-1"), QStringLiteral("display-"));
    EXPECT_EQ(importedWorkspace(record, mappings).error().kind, Kind::needsMapping) << "a display that is no display";
}

// A saved folder travels with an id and a kind but no path, so without a chosen folder there is
// nothing to store.
TEST(ConfigurationImportTest, SavedFoldersNeedAFolderOfThisComputer) {
    PortableConfiguration record = shared({Section::favorites});
    testing::setLent(record, QList<PortableFavorite>{PortableFavorite{QUuid::createUuid(), SavedFolderKind::favorite}});
    EXPECT_EQ(ConfigurationMutation::importChanges(record, {}).error().kind, Kind::needsMapping);
}

// A folder reference the folders made, with an inode past what a JSON number holds exactly.
class OneFolder final : public FolderAccessing {
public:
    // The bytes start with zero and end with 0xff, which is not valid UTF-8, so handling them as
    // text would damage them. The inode is 2^60 + 1; a double holds whole numbers exactly up to
    // 2^53 and would round it to 2^60.
    SavedFolderReference made{QByteArray::fromHex("00626f6f6b6d61726bff"), QStringLiteral("/srv/Projects"),
                              FolderIdentity{QStringLiteral("volume-1"), (quint64(1) << 60) + 1, 1'700'000'001, 999}};
    // Stays empty until resolve() is called, so comparing it with the reference that was made also
    // proves that the call took place.
    std::optional<SavedFolderReference> resolved;

    // Answers the same reference for any path, so a test knows exactly which bytes and numbers
    // must come back.
    std::expected<SavedFolderReference, FolderFavoritesError> makeReference(const QString&, std::stop_token) override {
        return made;
    }
    // Records what it was given before answering, which lets the test compare the reference after
    // its round trip.
    std::expected<QString, FolderFavoritesError> resolve(const SavedFolderReference& reference, std::stop_token) override {
        resolved = reference;
        return reference.lastKnownPath;
    }
};

// The reference goes into a choice, through the import into the stored archive, and back to the
// folders for confirmation. Each stage could lose a byte or round a number, so the ends are
// compared in full.
TEST(ConfigurationImportTest, AChosenFolderIsStoredAndConfirmedExactlyAsTheFoldersMadeIt) {
    const auto folders = std::make_shared<OneFolder>();
    const auto access = settingsFolderAccess(folders);
    ASSERT_TRUE(access);
    // The choice carries the reference in encoded form together with the path to show. The
    // settings side has no need to look inside it.
    const auto choice = access->choose(QStringLiteral("/srv/Projects"));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->lastKnownPath, QStringLiteral("/srv/Projects"));

    PortableConfiguration record = shared({Section::favorites});
    const PortableFavorite favorite{QUuid::createUuid(), SavedFolderKind::project};
    testing::setLent(record, QList<PortableFavorite>{favorite});
    ConfigurationMappings mappings;
    mappings.folders.insert(favorite.id, *choice);
    const auto changes = ConfigurationMutation::importChanges(record, mappings);
    ASSERT_OK(changes);
    // The folders are stored under one key as a whole archive, so one chosen folder gives one
    // change.
    ASSERT_EQ(changes->size(), 1);
    const auto archive = FolderFavoritesArchive::decode(std::get<QByteArray>(changes->first().value->payload));
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->folders.size(), 1);
    EXPECT_EQ(archive->folders[0].name, QStringLiteral("Folder 1"));
    EXPECT_EQ(archive->folders[0].kind, SavedFolderKind::project);
    // Compares the whole reference, including the awkward bytes and the large inode set up in
    // OneFolder.
    EXPECT_EQ(archive->folders[0].reference, folders->made);

    EXPECT_TRUE(access->confirm(*choice));
    EXPECT_EQ(folders->resolved, folders->made) << "the folders check the very reference they made";
    // The path is the right one but the reference cannot be decoded. Confirmation must rest on the
    // reference, so a matching path is not enough.
    EXPECT_FALSE(access->confirm(SettingsFolderChoice{QStringLiteral("/srv/Projects"), "not a reference"}));
}

} // namespace
} // namespace talvorn
