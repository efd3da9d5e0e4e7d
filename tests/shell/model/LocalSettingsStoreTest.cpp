/*
 * Checks the settings store from both sides of a fake defaults object: raw values are planted and
 * read through the store, or saved through the store and inspected raw. For modules, shortcuts,
 * window behavior and battery data the same rule holds: a value that cannot be read yields the
 * default or empty result, the read leaves it in place, and the next valid save copies it to a key
 * ending in .recovery before replacing it. A save that is given an invalid value leaves the stored
 * one as it was.
 */
#include "TALVORN/shell/model/LocalSettingsStore.h"

#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace talvorn {
namespace {

using ShortcutMap = QMap<WindowArrangement, KeyboardShortcut>;

// Stored as the number 7, while control alone is 4, as the round trip test shows.
const ShortcutModifiers controlOptionCommand(ShortcutModifiers::command | ShortcutModifiers::option |
                                             ShortcutModifiers::control);

class LocalSettingsStoreTest : public ::testing::Test {
protected:
    // Must be declared before the store, whose initializer uses it. Both hold the same object, so
    // a value planted here is visible to the store at once.
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    LocalSettingsStore store = LocalSettingsStore::standard(defaults);

    // A missing key comes back as an invalid QVariant, so a comparison with an expected value
    // fails plainly and no empty optional is dereferenced.
    QVariant stored(const QString& key) const { return defaults->value(key).value_or(QVariant()); }

    // Builds the stored form, a flat array of name, shortcut, name, shortcut, so count pairs make
    // 2 * count elements. The index wraps at 80: with count 81 the last i is 80, and 80 % 80 = 0
    // repeats the first arrangement's name.
    static QByteArray shortcutPairs(int count, const QJsonObject& shortcut) {
        QJsonArray pairs;
        for (int i = 0; i < count; ++i) {
            pairs.append(rawValue(allWindowArrangements()[static_cast<std::size_t>(i % 80)]));
            pairs.append(shortcut);
        }
        return QJsonDocument(pairs).toJson(QJsonDocument::Compact);
    }
};

TEST_F(LocalSettingsStoreTest, StandardKeys) {
    EXPECT_EQ(store.enabledModulesKey(), QStringLiteral("talvorn.enabledModules"));
    EXPECT_EQ(store.windowShortcutsKey(), QStringLiteral("talvorn.windowShortcuts"));
    EXPECT_EQ(store.edgeSnappingKey(), QStringLiteral("talvorn.edgeSnappingEnabled"));
    EXPECT_EQ(store.defaults(), defaults);
}

TEST_F(LocalSettingsStoreTest, EnabledModulesSkipUnknownCodesAndSaveSorted) {
    EXPECT_TRUE(store.enabledModules().isEmpty());
    // An absent key is a successful read of an empty set, not an error.
    EXPECT_OK(store.readEnabledModules());

    // Codes match by exact case, so "win" is skipped just like the unknown code, and neither
    // spoils the rest of the list.
    defaults->setValue("talvorn.enabledModules", QStringList{"WIN", "BAT", "NOT-A-MODULE", "win"});
    const QSet<TalvornModule> modules = store.enabledModules();
    EXPECT_EQ(modules, (QSet<TalvornModule>{TalvornModule::windows, TalvornModule::battery}));

    store.saveEnabledModules(modules);
    EXPECT_EQ(stored("talvorn.enabledModules"), QVariant(QVariantList{"BAT", "WIN"}));
    // A list with unknown codes still counts as readable, so the save sets nothing aside.
    EXPECT_FALSE(defaults->value("talvorn.enabledModules.recovery"));

    // A QSet has no order of its own, so the order of the stored list comes from the save.
    store.saveEnabledModules({TalvornModule::archives, TalvornModule::awake, TalvornModule::clipboard});
    EXPECT_EQ(stored("talvorn.enabledModules"), QVariant(QVariantList{"AWAKE", "CLIP", "ZIP"}));
}

TEST_F(LocalSettingsStoreTest, UnreadableEnabledModulesAreReportedAndKeptAside) {
    // An element that is not text makes the whole list unreadable, unlike an unknown code, which
    // is merely dropped. The valid "WIN" beside it is not returned either.
    const QVariantList withNumber{"WIN", qint64(3)};
    defaults->setValue("talvorn.enabledModules", withNumber);
    EXPECT_TRUE(store.enabledModules().isEmpty());
    const auto read = store.readEnabledModules();
    ASSERT_FALSE(read);
    EXPECT_FALSE(read.error().message.isEmpty());
    EXPECT_EQ(stored("talvorn.enabledModules"), QVariant(withNumber)) << "a read never changes the value";

    store.saveEnabledModules({TalvornModule::shelf});
    EXPECT_EQ(stored("talvorn.enabledModules.recovery"), QVariant(withNumber));
    EXPECT_EQ(stored("talvorn.enabledModules"), QVariant(QVariantList{"SHELF"}));

    defaults->setValue("talvorn.enabledModules", QStringLiteral("WIN"));
    EXPECT_FALSE(store.readEnabledModules()) << "a text is not a list";
}

TEST_F(LocalSettingsStoreTest, WindowShortcutsRoundTripAsAlternatingArray) {
    // With nothing stored the built-in shortcuts apply. This differs from a stored empty map,
    // which further down reads back as empty.
    EXPECT_EQ(store.windowShortcuts(), defaultWindowShortcuts());

    const ShortcutMap shortcuts{
        {WindowArrangement::topHalf, {126, QStringLiteral("↑"), controlOptionCommand}},
        {WindowArrangement::gridNinth22,
         {87, QStringLiteral("5"), ShortcutModifiers(ShortcutModifiers::control)}},
    };
    store.saveWindowShortcuts(shortcuts);
    const QJsonDocument document = QJsonDocument::fromJson(defaults->data("talvorn.windowShortcuts").value());
    ASSERT_TRUE(document.isArray());
    // Names and shortcuts alternate in one flat array. topHalf comes first although gridNinth22
    // would lead alphabetically, so the array is not sorted by name.
    EXPECT_EQ(document.array(),
              (QJsonArray{"topHalf", QJsonObject{{"keyCode", 126}, {"keyLabel", "↑"}, {"modifiers", 7}},
                          "gridNinth22", QJsonObject{{"keyCode", 87}, {"keyLabel", "5"}, {"modifiers", 4}}}));
    EXPECT_EQ(store.windowShortcuts(), shortcuts);

    store.saveWindowShortcuts({});
    EXPECT_EQ(store.windowShortcuts(), ShortcutMap{}) << "an empty map is a valid choice";
}

TEST_F(LocalSettingsStoreTest, UnusableStoredShortcutsReadAsDefaultsAndStayUntouched) {
    const QJsonObject good{{"keyCode", 123}, {"keyLabel", "←"}, {"modifiers", 7}};
    // Each row takes an otherwise usable value just past a rule: more than 80 pairs, shift as the
    // sole modifier, a label over 32 characters, a key code over 127, or a modifier bit beyond the
    // four known ones (23 = 7 + 16). The oversized row is valid JSON followed by spaces, which
    // JSON permits, so its length alone disqualifies it. The "[]" row is refused because it is a
    // string and not a byte array.
    const struct {
        const char* name;
        QVariant value;
    } cases[] = {
        {"81 entries", shortcutPairs(81, good)},
        {"shift alone", shortcutPairs(1, QJsonObject{{"keyCode", 123}, {"keyLabel", "←"}, {"modifiers", 8}})},
        {"label of 33",
         shortcutPairs(1, QJsonObject{{"keyCode", 123}, {"keyLabel", QString(33, u'x')}, {"modifiers", 7}})},
        {"key code 128",
         shortcutPairs(1, QJsonObject{{"keyCode", 128}, {"keyLabel", "←"}, {"modifiers", 7}})},
        {"modifier bit 16",
         shortcutPairs(1, QJsonObject{{"keyCode", 123}, {"keyLabel", "←"}, {"modifiers", 23}})},
        {"unknown arrangement", QByteArray(R"(["LeftHalf",{"keyCode":123,"keyLabel":"x","modifiers":7}])")},
        {"odd length", QByteArray(R"(["leftHalf"])")},
        {"an object", QByteArray(R"({"leftHalf":{"keyCode":123,"keyLabel":"x","modifiers":7}})")},
        {"not JSON", QByteArray("not json")},
        {"text, not data", QStringLiteral("[]")},
        {"over the limit", QByteArray(R"(["leftHalf",{"keyCode":123,"keyLabel":"x","modifiers":7}])") +
                               QByteArray(131'072, ' ')},
    };
    for (const auto& c : cases) {
        defaults->setValue("talvorn.windowShortcuts", c.value);
        EXPECT_EQ(store.windowShortcuts(), defaultWindowShortcuts()) << c.name;
        EXPECT_EQ(stored("talvorn.windowShortcuts"), c.value) << c.name;
    }

    // The first valid save keeps what could not be read under the recovery name.
    const QVariant unreadable = stored("talvorn.windowShortcuts");
    // The loop's last row is still stored at this point, so the oversized bytes are what must turn
    // up under the recovery key.
    store.saveWindowShortcuts({{WindowArrangement::center, {8, QStringLiteral("C"), controlOptionCommand}}});
    EXPECT_EQ(stored("talvorn.windowShortcuts.recovery"), unreadable);
    EXPECT_EQ(store.windowShortcuts().value(WindowArrangement::center).keyLabel, QStringLiteral("C"));
}

TEST_F(LocalSettingsStoreTest, StoredShortcutsAtTheLimitsStillRead) {
    // The accepted side of the limits: 80 pairs, key code 127, a 32 character label and all four
    // modifiers (7 + 8 = 15). With 80 pairs the index never wraps, so the names are distinct and
    // the map keeps 80 entries.
    defaults->setValue(
        "talvorn.windowShortcuts",
        shortcutPairs(80, QJsonObject{{"keyCode", 127}, {"keyLabel", QString(32, u'x')}, {"modifiers", 15}}));
    EXPECT_EQ(store.windowShortcuts().size(), 80);
}

TEST_F(LocalSettingsStoreTest, InvalidShortcutMapsAreNotSaved) {
    store.saveWindowShortcuts(
        {{WindowArrangement::leftHalf, {123, QStringLiteral("←"), controlOptionCommand}}});
    // A valid value has to be stored first, or there would be nothing to show that the refused
    // saves leave it alone.
    const QVariant before = stored("talvorn.windowShortcuts");
    // The same limits apply when saving as when reading. The last entry adds an empty label.
    const KeyboardShortcut invalid[] = {
        {123, QStringLiteral("←"), ShortcutModifiers(ShortcutModifiers::shift)},
        {123, QString(33, u'x'), controlOptionCommand},
        {128, QStringLiteral("←"), controlOptionCommand},
        {123, QString(), controlOptionCommand},
    };
    for (const KeyboardShortcut& shortcut : invalid) {
        store.saveWindowShortcuts(
            {{WindowArrangement::leftHalf, {123, QStringLiteral("←"), controlOptionCommand}},
             {WindowArrangement::rightHalf, shortcut}});
        EXPECT_EQ(stored("talvorn.windowShortcuts"), before);
    }
}

TEST_F(LocalSettingsStoreTest, WindowBehaviorReadsValidPreferencesOnly) {
    EXPECT_EQ(store.windowBehavior(), WindowManagementPreferences{});

    WindowManagementPreferences preferences;
    preferences.gap = 12;
    preferences.snapModifier = SnapModifier::control;
    store.saveWindowBehavior(preferences);
    EXPECT_EQ(store.windowBehavior(), preferences);

    WindowManagementPreferences invalid = preferences;
    // A gap of 12 is accepted and 65 is not, so the save is dropped and the earlier record
    // remains.
    invalid.gap = 65;
    store.saveWindowBehavior(invalid);
    EXPECT_EQ(store.windowBehavior(), preferences) << "an invalid record is not written";

    QJsonObject withoutHints = preferences.toJson();
    // This key is left out of the written record, yet the record read back equal above, so its
    // absence must stay acceptable. A missing gap, in contrast, makes the record unreadable.
    EXPECT_FALSE(withoutHints.contains("showsShortcutHints"));
    QJsonObject withoutGap = withoutHints;
    withoutGap.remove("gap");
    QJsonObject outOfLimits = withoutHints;
    outOfLimits.insert("gap", 100);
    for (const QVariant& value :
         {QVariant(QJsonDocument(withoutGap).toJson()), QVariant(QJsonDocument(outOfLimits).toJson()),
          QVariant(QByteArray("{")), QVariant(QByteArray(131'073, ' ')), QVariant(true)}) {
        defaults->setValue("talvorn.windowBehavior", value);
        EXPECT_EQ(store.windowBehavior(), WindowManagementPreferences{});
        EXPECT_EQ(stored("talvorn.windowBehavior"), value);
    }

    // The last value of the loop is a plain true, so the recovery key has to keep a value of any
    // stored type, not just bytes.
    const QVariant unreadable = stored("talvorn.windowBehavior");
    store.saveWindowBehavior(preferences);
    EXPECT_EQ(stored("talvorn.windowBehavior.recovery"), unreadable);
    EXPECT_EQ(store.windowBehavior(), preferences);
}

TEST_F(LocalSettingsStoreTest, BatteryDataUpToOneMebibyte) {
    EXPECT_EQ(store.batteryData("preferences"), std::nullopt);

    // 1,048,576 is 1024 * 1024, the largest size accepted. One byte more is refused, and the
    // refusal does not clear the older value.
    const QByteArray exact(1'048'576, 'a');
    store.setBatteryData(exact, "preferences");
    EXPECT_EQ(store.batteryData("preferences"), exact);
    EXPECT_EQ(stored("talvorn.battery.preferences"), QVariant(exact));

    store.setBatteryData(QByteArray(1'048'577, 'b'), "preferences");
    EXPECT_EQ(stored("talvorn.battery.preferences"), QVariant(exact)) << "the old value stays";

    defaults->setValue("talvorn.battery.chargeProfiles", QByteArray(1'048'577, 'c'));
    EXPECT_EQ(store.batteryData("chargeProfiles"), std::nullopt);
    store.setBatteryData("small", "chargeProfiles");
    // The size limit governs what is read and saved, not what is set aside: the oversized value
    // moves to the recovery key whole.
    EXPECT_EQ(defaults->data("talvorn.battery.chargeProfiles.recovery")->size(), 1'048'577);
    EXPECT_EQ(store.batteryData("chargeProfiles"), QByteArray("small"));
}

TEST_F(LocalSettingsStoreTest, ArchiveBookmarkAndFolderName) {
    EXPECT_EQ(store.statisticsArchiveBookmark(), std::nullopt);
    store.setStatisticsArchiveBookmark("reference", QStringLiteral("Statistics"));
    EXPECT_EQ(store.statisticsArchiveBookmark(), QByteArray("reference"));
    EXPECT_EQ(stored("talvorn.statisticsArchiveFolderName"), QVariant(QStringLiteral("Statistics")));

    // Saving without a name removes the stored one, so the name of the previous folder cannot
    // linger beside the new bookmark.
    store.setStatisticsArchiveBookmark("other", std::nullopt);
    EXPECT_EQ(store.statisticsArchiveBookmark(), QByteArray("other"));
    EXPECT_FALSE(defaults->value("talvorn.statisticsArchiveFolderName"));

    defaults->setValue("talvorn.statisticsArchiveBookmark", QByteArray(1'048'577, 'x'));
    EXPECT_EQ(store.statisticsArchiveBookmark(), std::nullopt);
}

TEST_F(LocalSettingsStoreTest, CopiesShareTheDefaults) {
    // A copy carries the same pointer to the defaults and no cached values, so a save through one
    // is seen by the other.
    LocalSettingsStore copy = store;
    copy.saveEnabledModules({TalvornModule::ocr});
    EXPECT_EQ(store.enabledModules(), QSet<TalvornModule>{TalvornModule::ocr});
}

} // namespace
} // namespace talvorn
