/*
 * Tests the shared settings file from end to end: exporting from stored defaults, encoding,
 * decoding, validating, filtering and reading from disk. Most tests store values in a fake
 * defaults store or build a PortableConfiguration through the lent-section helpers, alter one
 * thing, and check the exact error kind, field or message. Export tests check both what is
 * stripped on the way out and which stored values end the export. Decode and validate tests then
 * check that a file breaking the same rules is refused on the way in.
 */
#include "TALVORN/maintenance/transfer/ConfigurationExporter.h"
#include "TALVORN/maintenance/transfer/ConfigurationFileWorker.h"
#include "TALVORN/maintenance/transfer/PortableConfiguration.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleConfiguration.h"

#include "platform/testing/FakeDefaults.h"
#include "tests/maintenance/transfer/LentSections.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <sys/stat.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>

namespace talvorn {
namespace {

using Kind = ConfigurationTransferError::Kind;
using Section = ConfigurationSection;
using testing::editLent;
using testing::lentRecord;
using testing::setLent;

// Built from the program's own section list, so a section added there joins the full export
// without a change here.
QSet<Section> every() {
    QSet<Section> all;
    for (Section section : allConfigurationSections())
        all.insert(section);
    return all;
}

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The code and the label are set independently, so a test can pair a key code with a label that
// the portable form does not use.
KeyboardShortcut shortcut(quint32 keyCode, const QString& label, quint64 modifiers = 7) {
    KeyboardShortcut made;
    made.keyCode = keyCode;
    made.keyLabel = label;
    made.modifiers = ShortcutModifiers{modifiers};
    return made;
}

// GoogleTest builds a new fixture for each test, so values stored in `defaults` by one test do not
// reach another.
class PortableConfigurationTest : public ::testing::Test {
protected:
    platform::FakeDefaults defaults;

    // A failed export is recorded as a test failure but does not stop the test. The caller then
    // gets an empty configuration, so a later lookup of a section finds nothing.
    PortableConfiguration exported(const QSet<Section>& sections = every()) {
        auto record = ConfigurationExporter::fromDefaults(defaults, sections);
        EXPECT_OK(record);
        return record ? *record : PortableConfiguration{};
    }

    // An empty string means that the export succeeded, which is why callers test isEmpty() for
    // acceptance and compare text for a refusal.
    QString refusal(const QSet<Section>& sections) {
        const auto record = ConfigurationExporter::fromDefaults(defaults, sections);
        return record ? QString() : record.error().message;
    }
};

TEST_F(PortableConfigurationTest, AnExportOfEverySectionReadsBackEqualAndIsAccepted) {
    const PortableConfiguration record = exported();
    // A section added to or taken out of the full list changes this count, and the golden file at
    // the end of this suite has to follow.
    EXPECT_EQ(record.sections().size(), 12);
    const auto bytes = PortableConfiguration::encoded(record);
    ASSERT_OK(bytes);
    EXPECT_TRUE(bytes->contains("\n    ")) << "the file is indented for people";
    const auto back = PortableConfiguration::decode(*bytes);
    ASSERT_OK(back);
    // Equality covers the whole record, so a field that is written but not read back, or the
    // reverse, shows up here.
    EXPECT_EQ(*back, record);

    const auto charge = lentRecord<ChargeProfileLibrary>(record);
    ASSERT_TRUE(charge);
    ASSERT_EQ(charge->profiles.size(), 1);
    EXPECT_EQ(charge->profiles[0].name, QStringLiteral("Charge Profile 1"));
    // The selected ID has to point at a profile in the same library, here the single default one.
    EXPECT_EQ(charge->selectedID, charge->profiles[0].id);
    EXPECT_EQ(lentRecord<QList<PortableAwakeRule>>(record), QList<PortableAwakeRule>{}) << "no stored rules still lists the section";
    const auto statistics = lentRecord<StatisticsPreferences>(record);
    // `advanced` is checked before the next line dereferences it.
    ASSERT_TRUE(statistics && statistics->advanced);
    EXPECT_FALSE(statistics->advanced->recordsHistory);
    // Asking for no sections is an error of its own and does not give an empty file.
    EXPECT_EQ(ConfigurationExporter::fromDefaults(defaults, {}).error().kind, Kind::unsupported);
}

// Stores personal or machine-bound values first, then checks that the export drops them, resets
// them or gives them neutral names.
TEST_F(PortableConfigurationTest, TheExportLeavesOutWhatBelongsToThisComputer) {
    WindowManagementPreferences behaviour;
    // One identifier is well formed and the other contains a space. The export keeps the first and
    // drops the second without failing.
    behaviour.excludedBundleIDs = {QStringLiteral("org.gnome.Nautilus"), QStringLiteral("has space.app")};
    // Region names are replaced by their place in the list, counted from 1: "My desk" at index 0
    // becomes "Region 1" and "Right" at index 1 becomes "Region 2". The label of the first
    // shortcut is a control character, so the export derives "Key 7" from key code 7 instead.
    behaviour.regions = {SavedWindowRegion{QUuid::createUuid(), QStringLiteral("My desk"),
                                           shortcut(7, QStringLiteral("\u0007")), NormalizedWindowRegion{0, 0, 0.5, 0.5}},
                         SavedWindowRegion{QUuid::createUuid(), QStringLiteral("Right"), std::nullopt,
                                           NormalizedWindowRegion{0.5, 0, 0.5, 1}}};
    // Shows that the stored record is acceptable as it stands, so the differences checked below
    // come from the export and not from a failed read.
    ASSERT_TRUE(behaviour.isValid());
    ASSERT_OK(defaults.setValue(QStringLiteral("talvorn.windowBehavior"), behaviour.toJsonData()));
    BatteryPreferences battery;
    battery.recordsHistory = true;
    battery.notifications = true;
    ASSERT_OK(defaults.setValue(QStringLiteral("talvorn.battery.preferences"), compact(battery.toJson())));
    StatisticsPreferences statistics;
    statistics.networkInterface = QStringLiteral("eth0");
    ASSERT_OK(defaults.setValue(QStringLiteral("talvorn.statisticsPreferences"), compact(statistics.toJson())));

    // Just the three sections with stored values are requested, which keeps the others out of the
    // result.
    const PortableConfiguration record = exported({Section::windows, Section::battery, Section::statistics});
    const auto windows = lentRecord<WindowConfiguration>(record);
    ASSERT_TRUE(windows);
    EXPECT_EQ(windows->behavior.excludedBundleIDs, QSet<QString>{QStringLiteral("org.gnome.Nautilus")});
    EXPECT_EQ(windows->behavior.regions[0].name, QStringLiteral("Region 1"));
    EXPECT_EQ(windows->behavior.regions[1].name, QStringLiteral("Region 2"));
    EXPECT_EQ(windows->behavior.regions[0].shortcut->keyLabel, QStringLiteral("Key 7"));
    EXPECT_EQ(windows->shortcuts.size(), 5) << "no stored shortcuts export the built-in table";
    EXPECT_FALSE(lentRecord<BatteryPreferences>(record)->recordsHistory);
    EXPECT_FALSE(lentRecord<BatteryPreferences>(record)->notifications);
    EXPECT_EQ(lentRecord<StatisticsPreferences>(record)->networkInterface, QString());
}

// A stored value that cannot be exported faithfully ends the whole export, and the message opens
// with the title of the section concerned. Keys are not removed between steps, so later steps see
// what earlier ones stored.
TEST_F(PortableConfigurationTest, AnUnreadableSectionEndsTheExportWithItsTitle) {
    ASSERT_OK(defaults.setValue(QStringLiteral("talvorn.windowSwitcher.v1"), QByteArray(131'073, ' ')));
    EXPECT_EQ(refusal({Section::switcher}),
              QStringLiteral("Window Switcher could not be read. Resolve its recovery state before exporting it."));

    KeepAwakePreferences awake;
    // 51 is refused and 50 is exported unchanged below, which fixes the upper bound of this
    // percentage at 50 inclusive.
    awake.lowBatteryPercentage = 51;
    ASSERT_OK(defaults.setValue(QStringLiteral("talvorn.keepAwakePreferences"), compact(awake.toJson())));
    EXPECT_EQ(refusal({Section::awake}),
              QStringLiteral("Keep Awake Settings & Shortcuts could not be read. Resolve its recovery state before "
                             "exporting it."));
    awake.lowBatteryPercentage = 50;
    ASSERT_OK(defaults.setValue(QStringLiteral("talvorn.keepAwakePreferences"), compact(awake.toJson())));
    EXPECT_EQ(lentRecord<KeepAwakePreferences>(exported({Section::awake}))->lowBatteryPercentage, 50);

    BatteryPreferences battery;
    battery.lowPercentage = 70;
    ASSERT_OK(defaults.setValue(QStringLiteral("talvorn.battery.preferences"), compact(battery.toJson())));
    // Keep Awake holds the accepted value 50 by now, so of the two requested sections only Battery
    // can cause the refusal. section(' ', 0, 1) keeps the first two words of the message, enough
    // to see which title it names.
    EXPECT_EQ(refusal({Section::battery, Section::awake}).section(QLatin1Char(' '), 0, 1),
              QStringLiteral("Battery Settings")) << "a value the feature would correct is not exported corrected";

    KeepAwakeRuleConfiguration rules;
    // The rule has a name but no application is set, and that is enough to refuse the whole
    // section.
    KeepAwakeRule noApplication;
    noApplication.name = QStringLiteral("Editor");
    rules.rules = {noApplication};
    ASSERT_OK(defaults.setValue(QStringLiteral("talvorn.keepAwakeRules"), compact(rules.toJson())));
    EXPECT_TRUE(refusal({Section::rules}).startsWith(QStringLiteral("Keep Awake Rules could not be read.")));

    // Stores a bool under one of the keys behind the utilities section, so the refusal carries the
    // title of that combined section.
    ASSERT_OK(defaults.setValue(QStringLiteral("talvorn.textActions.transform.v1"), true));
    EXPECT_TRUE(refusal({Section::utilities}).startsWith(QStringLiteral("Text, Rename & Disk Preferences")));
}

// Runs one check over many storage keys: with nothing stored the section exports, and with
// unreadable bytes it ends the export instead of falling back to defaults.
TEST_F(PortableConfigurationTest, AStoredRecordItsOwnReaderRefusesEndsTheExport) {
    const struct {
        const char* key;
        Section section;
    } stored[] = {{"talvorn.windowSwitcher.v1", Section::switcher},       {"talvorn.keepAwakePreferences", Section::awake},
                  {"talvorn.keepAwakeRules", Section::rules},             {"talvorn.battery.preferences", Section::battery},
                  {"talvorn.battery.chargeProfiles", Section::chargeProfiles}, {"talvorn.fanProfiles.v1", Section::fanProfiles},
                  {"talvorn.statisticsPreferences", Section::statistics}, {"talvorn.finderFavorites.v1", Section::favorites},
                  {"talvorn.rename.options.v1", Section::utilities}};
    // The export is tried before anything is stored, so the refusals that follow can only come
    // from the bytes under this key.
    for (const auto& each : stored) {
        SCOPED_TRACE(each.key);
        ASSERT_TRUE(refusal({each.section}).isEmpty()) << "nothing stored exports the feature's defaults";
        // A JSON list where every reader wants an object, then bytes that are no JSON at all.
        for (const QByteArray& bytes : {QByteArray("[1,2]"), QByteArray("\x01\x02 not a record")}) {
            ASSERT_OK(defaults.setValue(QString::fromLatin1(each.key), bytes));
            EXPECT_TRUE(refusal({each.section}).contains(QStringLiteral("could not be read"))) << bytes.constData();
        }
        // Clears the key so that the next entry starts from an empty store again.
        ASSERT_OK(defaults.remove(QString::fromLatin1(each.key)));
    }
}

// Checks the file header and the size limit at their exact edges, using one small valid file as
// the base for each variation.
TEST_F(PortableConfigurationTest, TheReaderHoldsTheFormatVersionDateAndSizeLimits) {
    PortableConfiguration header;
    // An empty rule list is enough to make a file acceptable, because the section counts as
    // present. Removing the "rules" key therefore yields the "no section" case below.
    testing::setLent(header, QList<PortableAwakeRule>{});
    const QByteArray valid = *PortableConfiguration::encoded(header);
    const auto read = [](const QByteArray& bytes) { return PortableConfiguration::decode(bytes); };

    // JSON allows trailing whitespace, so padding changes the size and nothing else. A file of
    // exactly byteLimit bytes is read, and one more space makes it too large.
    QByteArray padded = valid;
    padded.append(QByteArray(PortableConfiguration::byteLimit - valid.size(), ' '));
    EXPECT_OK(read(padded));
    EXPECT_EQ(read(padded + ' ').error().kind, Kind::tooLarge);

    // Returns the valid file with one key changed. Undefined removes the key, while Null is
    // written as a real JSON null, which the "windows null" case needs.
    const auto changed = [&](const QString& key, const QJsonValue& value) {
        QJsonObject object = header.toJson();
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        return compact(object);
    };
    // No refusal means that the file must be accepted.
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<Kind> refusal;
    };
    // A missing or wrongly typed header field, like broken JSON, gives `system`, while a field
    // that reads but holds an unsupported value gives `unsupported`. createdAt counts seconds from
    // the start of 2001 UTC: the last second of 9999 is 253,402,300,799 in Unix time, and less the
    // 978,307,200 seconds from 1970 to 2001 that is 252,423,993,599. One second more is refused.
    // "windows null" is accepted because the rules section is still there.
    const QList<Case> cases{
        {"format with a space", changed(QStringLiteral("format"), QStringLiteral("app.talvorn.shared-configuration ")),
         Kind::unsupported},
        {"format in capitals", changed(QStringLiteral("format"), QStringLiteral("APP.TALVORN.SHARED-CONFIGURATION")),
         Kind::unsupported},
        {"version 0", changed(QStringLiteral("version"), 0), Kind::unsupported},
        {"version 2", changed(QStringLiteral("version"), 2), Kind::unsupported},
        {"no version", changed(QStringLiteral("version"), QJsonValue::Undefined), Kind::system},
        {"version as text", changed(QStringLiteral("version"), QStringLiteral("1")), Kind::system},
        {"the last second of 9999", changed(QStringLiteral("createdAt"), 252'423'993'599.0), std::nullopt},
        {"the year 10000", changed(QStringLiteral("createdAt"), 252'423'993'600.0), Kind::unsupported},
        {"the first second of year 1", changed(QStringLiteral("createdAt"), -63'113'904'000.0), std::nullopt},
        {"no section", changed(QStringLiteral("rules"), QJsonValue::Undefined), Kind::unsupported},
        {"windows null", changed(QStringLiteral("windows"), QJsonValue::Null), std::nullopt},
        {"an unknown key", changed(QStringLiteral("comment"), QStringLiteral("hi")), std::nullopt},
        {"not JSON", QByteArray("{\"format\":"), Kind::system},
    };
    for (const Case& each : cases) {
        const auto result = read(each.bytes);
        if (each.refusal)
            EXPECT_TRUE(!result && result.error().kind == *each.refusal) << each.name;
        else
            EXPECT_OK(result) << each.name;
    }
}

// A decoding error has to say where in the file the trouble is. Object keys are joined by dots and
// list places count from 1, so the JSON path favorites, 0, kind is reported as
// "favorites[1].kind".
TEST_F(PortableConfigurationTest, AFieldThatDoesNotReadIsNamedByItsPlaceInTheFile) {
    PortableConfiguration record;
    // Each list gets a single record, so index 0 in the edits below reaches an existing element.
    testing::setLent(record, QList<PortableFavorite>{PortableFavorite{QUuid::createUuid(), SavedFolderKind::project}});
    testing::setLent(record, QList<PortableProfile>{PortableProfile{QUuid::createUuid(), 60, true}});
    PortableAwakeRule rule;
    rule.id = QUuid::createUuid();
    rule.trigger = PortableAwakeRule::Trigger::systemConditions;
    rule.mode = AwakeSystemConditions::Mode::all;
    rule.predicates = QList<PortableAwakePredicate>{
        PortableAwakePredicate{QUuid::createUuid(), AwakePredicateKind::externalPower, 0, true, std::nullopt}};
    testing::setLent(record, QList<PortableAwakeRule>{rule});
    setLent(record, QList<PortableWorkspace>{PortableWorkspace{
        QUuid::createUuid(),
        {PortableWorkspaceWindow{QUuid::createUuid(), QStringLiteral("org.example.Editor"), QStringLiteral("display-1"),
                                 NormalizedWindowRegion{0, 0, 0.5, 1}}}}});
    setLent(record, PortableUtilityPreferences{});
    const QJsonObject file = record.toJson();
    // Changes one value at a path of object keys and list places; a null value removes the key.
    const auto edited = [&file](const QStringList& path, const QJsonValue& value) {
        // Rebuilds the values along the path from the inside out, because Qt's JSON containers are
        // values and changing a copy leaves its parent as it was. For favorites, 0, kind, depth 0
        // takes the object, depth 1 the list and depth 2 sets the key. It is a std::function so
        // that the lambda can call itself by name.
        const std::function<QJsonValue(const QJsonValue&, qsizetype)> change = [&](const QJsonValue& at, qsizetype depth) {
            const QString step = path.at(depth);
            const bool last = depth + 1 == path.size();
            if (at.isArray()) {
                QJsonArray list = at.toArray();
                // Inside a list the step is an index counted from 0, written as text. The place
                // must already exist.
                const int index = step.toInt();
                list[index] = last ? value : change(list.at(index), depth + 1);
                return QJsonValue(list);
            }
            QJsonObject object = at.toObject();
            // Null removes a key only in an object. As the last step in a list it would be stored
            // as a null element.
            if (last && value.isNull())
                object.remove(step);
            else
                object.insert(step, last ? value : change(object.value(step), depth + 1));
            return QJsonValue(object);
        };
        return compact(change(file, 0).toObject());
    };
    // Has an id, a name and a device but no maximumMinutes, so that is the field the error names
    // when this object stands in for a portable profile.
    const QJsonObject localProfile{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                   {QStringLiteral("name"), QStringLiteral("Deep work")},
                                   {QStringLiteral("outputDeviceUID"), QStringLiteral("alsa_output.usb-headset")}};
    struct Case {
        const char* what;
        QByteArray bytes;
        QString field;
    };
    // The cases cover a missing key, a text of no known kind, a wrong type inside nested lists,
    // and a wrong type for a whole section. In the last case there is no element to point at, so
    // the field is just "favorites".
    const QList<Case> cases{
        {"no format", edited({QStringLiteral("format")}, QJsonValue::Null), QStringLiteral("format")},
        {"a saved folder with its path in place of its kind",
         edited({QStringLiteral("favorites"), QStringLiteral("0"), QStringLiteral("kind")}, QStringLiteral("/home/ann/Work")),
         QStringLiteral("favorites[1].kind")},
        {"this computer's own profile record", edited({QStringLiteral("profiles"), QStringLiteral("0")}, localProfile),
         QStringLiteral("profiles[1].maximumMinutes")},
        {"a window with a title and no display",
         edited({QStringLiteral("workspaces"), QStringLiteral("0"), QStringLiteral("windows"), QStringLiteral("0"),
                 QStringLiteral("displayIdentity")},
                QJsonValue::Null),
         QStringLiteral("workspaces[1].windows[1].displayIdentity")},
        {"a condition's flag as text",
         edited({QStringLiteral("rules"), QStringLiteral("0"), QStringLiteral("predicates"), QStringLiteral("0"),
                 QStringLiteral("flag")},
                QStringLiteral("yes")),
         QStringLiteral("rules[1].predicates[1].flag")},
        {"numbering as a number", edited({QStringLiteral("utilities"), QStringLiteral("numbering")}, 2),
         QStringLiteral("utilities.numbering")},
        {"saved folders that are no list", edited({QStringLiteral("favorites")}, QJsonObject{}), QStringLiteral("favorites")},
    };
    for (const Case& each : cases) {
        const auto read = PortableConfiguration::decode(each.bytes);
        ASSERT_FALSE(read) << each.what;
        // The kind is the same for each of these cases, so the field is what tells a caller which
        // value to look at.
        EXPECT_EQ(read.error().kind, Kind::system) << each.what;
        EXPECT_EQ(read.error().field, each.field) << each.what;
        // The message shown to people must carry the same path, in curly quotation marks.
        EXPECT_TRUE(read.error().message.contains(QStringLiteral("“") + each.field + QStringLiteral("”")))
            << each.what << ": " << read.error().message.toStdString();
    }
    // A private value beside the fields a record reads is left behind, never carried in.
    PortableConfiguration folders;
    // Copies a single section over, so the file decoded below depends on the favorites alone.
    folders.lent.insert(Section::favorites, record.lent.value(Section::favorites));
    QJsonObject withPath = folders.toJson();
    QJsonArray list = withPath.value(QStringLiteral("favorites")).toArray();
    QJsonObject first = list.at(0).toObject();
    first.insert(QStringLiteral("path"), QStringLiteral("/home/ann/Work"));
    // `first` and `list` are copies, so each has to be put back into its parent before the added
    // key appears in the file.
    list[0] = first;
    withPath.insert(QStringLiteral("favorites"), list);
    const auto read = PortableConfiguration::decode(compact(withPath));
    ASSERT_OK(read);
    // Equality with the untouched record shows that the extra "path" key neither fails the read
    // nor changes its result.
    EXPECT_EQ(testing::lentRecord<QList<PortableFavorite>>(*read), testing::lentRecord<QList<PortableFavorite>>(record));
}

// The reading side applies the writer's rules as well: a file holding something the export would
// have stripped or renamed is refused as invalid, not quietly corrected.
TEST_F(PortableConfigurationTest, AFileCarryingWhatTheWriterRemovesIsRefused) {
    // The full default export is accepted as it stands, as the first test shows, so a single
    // change is what turns each case below into a refusal.
    PortableConfiguration record = exported();
    WindowManagementPreferences behaviour;
    // The first name fits its place, but the second region is called "Region 3" where its place
    // calls for "Region 2".
    behaviour.regions = {SavedWindowRegion{QUuid::createUuid(), QStringLiteral("Region 1"), std::nullopt,
                                           NormalizedWindowRegion{0, 0, 0.5, 0.5}},
                         SavedWindowRegion{QUuid::createUuid(), QStringLiteral("Region 3"), std::nullopt,
                                           NormalizedWindowRegion{0.5, 0, 0.5, 0.5}}};
    // Each change edits the configuration in place through the typed helpers, which do not
    // validate, so refused values can be put in.
    struct Case {
        const char* name;
        std::function<void(PortableConfiguration&)> change;
    };
    // The profile cases differ in which rule they meet: the first leaves out the third value and
    // so does nothing, while the second sets it and is over the limit on minutes instead.
    const QList<Case> cases{
        {"a region named out of its place",
         [&](auto& r) { editLent<WindowConfiguration>(r, [&](auto& windows) { windows.behavior = behaviour; }); }},
        {"a charge profile label in lower case",
         [](auto& r) {
             // Only the case of the letters differs from the exported "Charge Profile 1", so the
             // label is compared exactly.
             editLent<ChargeProfileLibrary>(
                 r, [](auto& library) { library.profiles[0].name = QStringLiteral("charge profile 1"); });
         }},
        {"an excluded identifier with a space",
         [](auto& r) {
             editLent<SwitcherPreferences>(
                 r, [](auto& switcher) { switcher.excludedBundleIDs = {QStringLiteral("has space.app")}; });
         }},
        {"a shortcut label not in its portable form",
         [](auto& r) {
             editLent<WindowConfiguration>(r, [](auto& windows) {
                 windows.shortcuts.insert(QStringLiteral("center"), shortcut(49, QStringLiteral("space")));
             });
         }},
        {"battery history recorded",
         [](auto& r) { editLent<BatteryPreferences>(r, [](auto& battery) { battery.recordsHistory = true; }); }},
        {"a network interface",
         [](auto& r) {
             editLent<StatisticsPreferences>(
                 r, [](auto& statistics) { statistics.networkInterface = QStringLiteral("eth0"); });
         }},
        {"statistics history recorded",
         [](auto& r) {
             // Relies on the default export having `advanced` filled in, which the first test
             // asserts.
             editLent<StatisticsPreferences>(r, [](auto& statistics) { statistics.advanced->recordsHistory = true; });
         }},
        {"a profile that does nothing",
         [](auto& r) { testing::setLent(r, QList<PortableProfile>{PortableProfile{QUuid::createUuid(), 60}}); }},
        {"a profile of 721 minutes",
         [](auto& r) { testing::setLent(r, QList<PortableProfile>{PortableProfile{QUuid::createUuid(), 721, true}}); }},
        {"33 rules",
         [](auto& r) {
             QList<PortableAwakeRule> rules;
             // Each rule gets its own ID, so the list does not contain duplicates on top of its
             // length.
             for (int i = 0; i < 33; ++i) {
                 PortableAwakeRule rule;
                 rule.id = QUuid::createUuid();
                 rules.append(rule);
             }
             testing::setLent(r, rules);
         }},
    };
    for (const Case& each : cases) {
        // Works on a copy, so one case's change does not leak into the next.
        PortableConfiguration changed = record;
        each.change(changed);
        const auto validated = PortableConfiguration::validate(changed);
        EXPECT_TRUE(!validated && validated.error().kind == Kind::invalid) << each.name;
        // Encoding applies the same check, so a refused configuration cannot be turned into a file
        // either.
        EXPECT_FALSE(PortableConfiguration::encoded(changed)) << each.name << ": nothing is written";
    }
}

// Sections are reported in the order of the fixed list, whichever was added first, and filtering
// can only take sections away.
TEST_F(PortableConfigurationTest, SectionsAreListedAndFilteredInTheirFixedOrder) {
    PortableConfiguration record;
    record.lent = exported({Section::windows}).lent;
    testing::setLent(record, QList<PortableProfile>{});
    EXPECT_EQ(record.sections(), (QList<Section>{Section::windows, Section::profiles}));
    const PortableConfiguration none = record.filtered({});
    EXPECT_TRUE(none.sections().isEmpty());
    // A configuration without sections can exist in memory but cannot be written.
    EXPECT_EQ(PortableConfiguration::encoded(none).error().kind, Kind::unsupported);
    // Rules are requested but the record has none, so the result holds profiles alone and no empty
    // rules section is made up.
    EXPECT_EQ(record.filtered({Section::profiles, Section::rules}).sections(), QList<Section>{Section::profiles});
}

// Compares the encoded bytes with a stored file, so a change to key names, defaults, order or
// indentation shows up even when it still reads back correctly.
TEST_F(PortableConfigurationTest, TheDefaultExportKeepsItsGoldenForm) {
    PortableConfiguration record = exported();
    // The creation time and the profile ID are pinned because they would otherwise differ from the
    // golden file. The extra 250 ms are a quarter of a second, which a double holds exactly.
    record.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'250LL, Qt::UTC);
    const QUuid fixed = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    editLent<ChargeProfileLibrary>(record, [&](auto& library) {
        // The selection has to move with the ID, or it would point at a profile that is no longer
        // in the library.
        library.profiles[0].id = fixed;
        library.selectedID = fixed;
    });
    const auto bytes = PortableConfiguration::encoded(record);
    ASSERT_OK(bytes);
    // TALVORN_TRANSFER_GOLDEN must be defined by the build as a string literal, since it is joined
    // to the file name at compile time.
    const QString path = QStringLiteral(TALVORN_TRANSFER_GOLDEN "/portable-defaults.json");
    // With this variable set, the test rewrites the golden file and returns without comparing, so
    // run it again without the variable to check the result.
    if (qEnvironmentVariableIsSet("TALVORN_UPDATE_GOLDEN")) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(*bytes);
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(*bytes, file.readAll()) << "every section in its default form, as another computer reads it";
}

// Covers the disk side of reading: the same size limit applied to a real file, and refusals for an
// empty file, a FIFO and a missing path.
TEST_F(PortableConfigurationTest, ASharedFileIsReadWithinItsLimitAndOnlyWhenItIsARegularFile) {
    const QString folder = testing::temporaryFolder();
    PortableConfiguration header;
    testing::setLent(header, QList<PortableAwakeRule>{});
    QByteArray bytes = *PortableConfiguration::encoded(header);
    // Pads the valid file to exactly byteLimit bytes, so the single space added for "over.json" is
    // what crosses the limit.
    bytes.append(QByteArray(PortableConfiguration::byteLimit - bytes.size(), ' '));
    // The QFile is destroyed when the lambda returns, which flushes and closes it, so the content
    // is complete before readShared opens the path.
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    EXPECT_OK(ConfigurationFileWorker::readShared(write(QStringLiteral("limit.json"), bytes)));
    const auto over = ConfigurationFileWorker::readShared(write(QStringLiteral("over.json"), bytes + ' '));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, Kind::tooLarge);
    // The whole sentence is compared, so changing the limit or the wording means changing this
    // text too.
    EXPECT_EQ(over.error().message,
              QStringLiteral("The configuration exceeds the supported size limit of 1 MiB. Nothing was changed."));
    EXPECT_FALSE(ConfigurationFileWorker::readShared(write(QStringLiteral("empty.json"), {})));
    const QString fifo = folder + QStringLiteral("/pipe.json");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
    // reader that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(ConfigurationFileWorker::readShared(fifo)) << "a FIFO is refused at once, never waited on";
    EXPECT_FALSE(ConfigurationFileWorker::readShared(folder + QStringLiteral("/missing.json")));
}

} // namespace
} // namespace talvorn
