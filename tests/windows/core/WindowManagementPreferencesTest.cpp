/*
 * Pins down the defaults, the validity limits and the JSON form of WindowManagementPreferences. A
 * table applies one change at a time to a default value and asks isValid. The other tests look up
 * the selected region and pass values through toJson, fromJson and their byte-level counterparts.
 * Decoding and validity are asked about separately, and the region and shortcut helpers supply
 * values that are valid unless a test spoils one part.
 */
#include "TALVORN/vocabulary/WindowManagementPreferences.h"

#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <functional>
#include <limits>

namespace talvorn {
namespace {

// Each call draws a new UUID, so regions appended in a loop never clash by id. A test that needs
// the same id twice, or needs to select the region, must keep the returned value. The rectangle
// ends at 0.85 across and 0.9 down, inside the unit square.
SavedWindowRegion region(const QString& name = QStringLiteral("Custom Region")) {
    return SavedWindowRegion{QUuid::createUuid(), name, std::nullopt,
                             NormalizedWindowRegion{0.15, 0.1, 0.7, 0.8}};
}

// The modifiers arrive as raw bits, so a case can also pass a bit that isValid has to refuse.
KeyboardShortcut shortcut(quint32 keyCode, const QString& label, quint64 modifiers) {
    return KeyboardShortcut{keyCode, label, ShortcutModifiers(modifiers)};
}

// The table in ValidityLimits builds on this: if the defaults were not valid, a case expecting
// false would prove nothing about its own change.
TEST(WindowManagementPreferencesTest, DefaultsAreValid) {
    const WindowManagementPreferences preferences;
    EXPECT_EQ(preferences.gap, 0);
    EXPECT_FALSE(preferences.cyclesRepeatedHalves);
    EXPECT_EQ(preferences.snapModifier, SnapModifier::none);
    EXPECT_EQ(preferences.snapThreshold, 20);
    EXPECT_FALSE(preferences.bottomEdgeThirds);
    EXPECT_FALSE(preferences.snapToCustomRegions || preferences.restoresSizeOnDrag ||
                 preferences.showsShortcutHints);
    EXPECT_TRUE(preferences.excludedBundleIDs.isEmpty());
    EXPECT_TRUE(preferences.regions.isEmpty());
    EXPECT_FALSE(preferences.selectedRegionID);
    EXPECT_TRUE(preferences.isValid());
}

// Where a limit is inclusive, the table tries the last accepted value and one just beyond it, as
// with a gap of 64 and 64.000001. NaN needs its own case because it compares false with both
// bounds, so a test for "below 0 or above 64" would let it through. Negative zero equals zero and
// stays valid. The name of 78 letters and 3 spaces counts as 81 characters, so trailing spaces are
// not trimmed before counting.
TEST(WindowManagementPreferencesTest, ValidityLimits) {
    using Change = std::function<void(WindowManagementPreferences&)>;
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Change change;
        bool valid;
    } cases[] = {
        {"gap 64", [](auto& p) { p.gap = 64; }, true},
        {"gap 64.000001", [](auto& p) { p.gap = 64.000001; }, false},
        {"gap -0", [](auto& p) { p.gap = -0.0; }, true},
        {"gap -1", [](auto& p) { p.gap = -1; }, false},
        {"gap NaN", [](auto& p) { p.gap = std::numeric_limits<double>::quiet_NaN(); }, false},
        {"gap infinite", [=](auto& p) { p.gap = inf; }, false},
        {"threshold 4", [](auto& p) { p.snapThreshold = 4; }, true},
        {"threshold 64", [](auto& p) { p.snapThreshold = 64; }, true},
        {"threshold 3.99", [](auto& p) { p.snapThreshold = 3.99; }, false},
        {"threshold 64.5", [](auto& p) { p.snapThreshold = 64.5; }, false},
        {"256 excluded",
         [](auto& p) {
             // The numbers are all different, so each insert adds an entry and the set ends at
             // exactly 256, the largest size accepted.
             for (int i = 0; i < 256; ++i)
                 p.excludedBundleIDs.insert(QString::number(i));
         },
         true},
        {"257 excluded",
         [](auto& p) {
             // Running from 0 to 256 gives one distinct identifier more than the limit; each of
             // them is acceptable by itself.
             for (int i = 0; i < 257; ++i)
                 p.excludedBundleIDs.insert(QString::number(i));
         },
         false},
        {"empty identifier", [](auto& p) { p.excludedBundleIDs.insert(QString()); }, false},
        {"identifier of 255", [](auto& p) { p.excludedBundleIDs.insert(QString(255, u'a')); }, true},
        {"identifier of 256", [](auto& p) { p.excludedBundleIDs.insert(QString(256, u'a')); }, false},
        {"32 regions",
         [](auto& p) {
             // This relies on region() giving a new id each time; with a shared id the list would
             // be refused as duplicates long before the limit of 32 matters.
             for (int i = 0; i < 32; ++i)
                 p.regions.append(region());
         },
         true},
        {"33 regions",
         [](auto& p) {
             // The ids are distinct here too, which leaves the count as the only reason for
             // refusal.
             for (int i = 0; i < 33; ++i)
                 p.regions.append(region());
         },
         false},
        {"blank name", [](auto& p) { p.regions.append(region(QStringLiteral("   \n"))); }, false},
        {"80 letters", [](auto& p) { p.regions.append(region(QString(80, u'x'))); }, true},
        {"78 letters and 3 spaces",
         [](auto& p) { p.regions.append(region(QString(78, u'x') + QStringLiteral("   "))); }, false},
        // Eighty accented letters, each a letter and a combining mark: 160 code units, 80 characters.
        {"80 composed letters",
         [](auto& p) {
             // A check by QString::size() would see 160 and refuse this name, so the limit has to
             // count a letter with its combining mark as one.
             p.regions.append(region(QString(80, u'e').replace(u'e', QStringLiteral("e\u0301"))));
         },
         true},
        {"region too wide",
         [](auto& p) {
             auto r = region();
             // Left edge plus width is 1.000002, so the region passes the right edge by two
             // millionths. A tolerance for rounding has to be smaller than that.
             r.region = {0.5, 0, 0.500002, 1};
             p.regions.append(r);
         },
         false},
        {"shift-only shortcut",
         [](auto& p) {
             auto r = region();
             // Key code and label are the same as in the next case, so the refusal comes from
             // having bit 8 as the only modifier.
             r.shortcut = shortcut(1, QStringLiteral("S"), 8);
             p.regions.append(r);
         },
         false},
        {"command shortcut",
         [](auto& p) {
             auto r = region();
             // Swapping bit 8 for bit 1 is the whole difference from the case above, and it makes
             // the shortcut valid.
             r.shortcut = shortcut(1, QStringLiteral("S"), 1);
             p.regions.append(r);
         },
         true},
        {"modifier bit 16",
         [](auto& p) {
             auto r = region();
             // The value is 17. Bit 1 alone is accepted, so the added bit 16 must cause a refusal
             // and may not be masked away silently.
             r.shortcut = shortcut(1, QStringLiteral("S"), 16 | 1);
             p.regions.append(r);
         },
         false},
        {"key code 127",
         [](auto& p) {
             auto r = region();
             // 127 is the highest key code accepted; the next case goes one past it.
             r.shortcut = shortcut(127, QStringLiteral("S"), 1);
             p.regions.append(r);
         },
         true},
        {"key code 128",
         [](auto& p) {
             auto r = region();
             r.shortcut = shortcut(128, QStringLiteral("S"), 1);
             p.regions.append(r);
         },
         false},
        {"label of 33",
         [](auto& p) {
             auto r = region();
             // Both this label and the empty one below are refused, while the single letter used
             // elsewhere passes, so the length is bounded at both ends.
             r.shortcut = shortcut(1, QString(33, u'L'), 1);
             p.regions.append(r);
         },
         false},
        {"empty label",
         [](auto& p) {
             auto r = region();
             r.shortcut = shortcut(1, QString(), 1);
             p.regions.append(r);
         },
         false},
        {"duplicate ids",
         [](auto& p) {
             // The region is kept in a variable so that both entries carry one id; two calls of
             // region() would give two ids and a valid list.
             const auto r = region();
             p.regions.append(r);
             p.regions.append(r);
         },
         false},
        {"selected region exists",
         [](auto& p) {
             // The id has to come from the very region that was appended, hence the local copy.
             const auto r = region();
             p.regions.append(r);
             p.selectedRegionID = r.id;
         },
         true},
        {"selected region missing",
         [](auto& p) {
             p.regions.append(region());
             // A newly drawn UUID matches no region, and a selection that points nowhere makes the
             // whole value invalid.
             p.selectedRegionID = QUuid::createUuid();
         },
         false},
    };
    // Each case gets its own default value, so changes never add up from one case to the next. The
    // case name is printed on failure because the lambda itself says nothing.
    for (const auto& c : cases) {
        WindowManagementPreferences preferences;
        c.change(preferences);
        EXPECT_EQ(preferences.isValid(), c.valid) << c.name;
    }
}

// No selection and a selection without a matching region both give nullopt, so a caller can't tell
// them apart by the result. Choosing the second entry shows that the match goes by id and not by
// position.
TEST(WindowManagementPreferencesTest, SelectedRegionIsTheFirstWithThatIdentifier) {
    WindowManagementPreferences preferences;
    const SavedWindowRegion first = region(QStringLiteral("First"));
    const SavedWindowRegion second = region(QStringLiteral("Second"));
    preferences.regions = {first, second};
    EXPECT_EQ(preferences.selectedRegion(), std::nullopt);
    preferences.selectedRegionID = second.id;
    EXPECT_EQ(preferences.selectedRegion(), second);
    preferences.selectedRegionID = QUuid::createUuid();
    EXPECT_EQ(preferences.selectedRegion(), std::nullopt);
}

TEST(WindowManagementPreferencesTest, JsonLeavesOutAbsentOptionalsAndRoundTrips) {
    const WindowManagementPreferences defaults;
    const QJsonObject plain = defaults.toJson();
    const QStringList keys = plain.keys();
    // Compared as sets, so the order of keys doesn't matter. The three flags snapToCustomRegions,
    // restoresSizeOnDrag and showsShortcutHints, and the selected id, have no key in the JSON of a
    // default value.
    EXPECT_EQ(QSet<QString>(keys.cbegin(), keys.cend()),
              (QSet<QString>{"gap", "cyclesRepeatedHalves", "snapModifier", "snapThreshold",
                             "bottomEdgeThirds", "excludedBundleIDs", "regions"}));
    EXPECT_EQ(plain.value("snapModifier").toString(), QStringLiteral("none"));

    WindowManagementPreferences full;
    full.gap = 8;
    full.cyclesRepeatedHalves = true;
    full.snapModifier = SnapModifier::option;
    full.snapThreshold = 12.5;
    full.bottomEdgeThirds = true;
    full.snapToCustomRegions = true;
    // The false values are set explicitly and must survive as well, since the value read back is
    // compared with this one as a whole.
    full.restoresSizeOnDrag = false;
    full.showsShortcutHints = false;
    full.excludedBundleIDs = {QStringLiteral("org.gnome.Terminal"), QStringLiteral("firefox")};
    SavedWindowRegion withKeys = region(QStringLiteral("Editor"));
    // Two modifier bits together, 5 in all, show that a combination is kept and not just a single
    // bit.
    withKeys.shortcut = shortcut(18, QStringLiteral("1"), 1 | 4);
    full.regions = {withKeys, region(QStringLiteral("Notes"))};
    full.selectedRegionID = withKeys.id;

    const QJsonObject json = full.toJson();
    // Ids are written in upper case without braces. The reader refuses braces but takes lower
    // case, as the tests below show.
    EXPECT_EQ(json.value("selectedRegionID").toString(),
              withKeys.id.toString(QUuid::WithoutBraces).toUpper());
    // The second region has no shortcut, so its key must be left out rather than written as null.
    EXPECT_FALSE(json.value("regions").toArray().at(1).toObject().contains("shortcut"));
    // The identifiers were given in the other order. Writing them sorted keeps the output the same
    // for equal sets, whatever order the set yields.
    EXPECT_EQ(json.value("excludedBundleIDs").toArray(), (QJsonArray{"firefox", "org.gnome.Terminal"}));

    const auto back = WindowManagementPreferences::fromJsonData(full.toJsonData());
    ASSERT_OK(back);
    EXPECT_EQ(*back, full);
}

TEST(WindowManagementPreferencesTest, ReadIsStrictAboutRequiredKeys) {
    const QJsonObject good = WindowManagementPreferences{}.toJson();
    // Each required key is tried both absent and null, and either must fail the read instead of
    // falling back to a default. The copies start from the good object each time, so just one key
    // is wrong.
    for (const char* key : {"gap", "cyclesRepeatedHalves", "snapModifier", "snapThreshold",
                            "bottomEdgeThirds", "excludedBundleIDs", "regions"}) {
        QJsonObject missing = good;
        missing.remove(QString::fromLatin1(key));
        EXPECT_FALSE(WindowManagementPreferences::fromJson(missing)) << key;
        QJsonObject null = good;
        null.insert(QString::fromLatin1(key), QJsonValue::Null);
        EXPECT_FALSE(WindowManagementPreferences::fromJson(null)) << key;
    }

    QJsonObject unknownModifier = good;
    // A modifier text that isn't recognised is an error; it is not read as none.
    unknownModifier.insert("snapModifier", "Option");
    EXPECT_FALSE(WindowManagementPreferences::fromJson(unknownModifier));

    QJsonObject numberFlag = good;
    // The number 1 does not pass for true: flags must be JSON booleans.
    numberFlag.insert("bottomEdgeThirds", 1);
    EXPECT_FALSE(WindowManagementPreferences::fromJson(numberFlag));

    QJsonObject wrongOptional = good;
    // An optional key may be absent or null, but once it holds a value the type has to fit.
    wrongOptional.insert("showsShortcutHints", "yes");
    EXPECT_FALSE(WindowManagementPreferences::fromJson(wrongOptional));

    QJsonObject bracedID = good;
    // QUuid::toString() adds braces by default, which is all that is wrong with this id.
    bracedID.insert("selectedRegionID", QUuid::createUuid().toString());
    EXPECT_FALSE(WindowManagementPreferences::fromJson(bracedID));

    QJsonObject numberInExclusions = good;
    // One number among the texts fails the whole read; it is not skipped or turned into text.
    numberInExclusions.insert("excludedBundleIDs", QJsonArray{"a", 2});
    EXPECT_FALSE(WindowManagementPreferences::fromJson(numberInExclusions));

    QJsonObject regionWithoutName = good;
    QJsonObject regionObject = region().toJson();
    // The rest of the region stays intact, so the missing name alone has to fail the read of the
    // whole object.
    regionObject.remove("name");
    regionWithoutName.insert("regions", QJsonArray{regionObject});
    EXPECT_FALSE(WindowManagementPreferences::fromJson(regionWithoutName));
}

TEST(WindowManagementPreferencesTest, ReadAcceptsMissingOrNullOptionalsAndIgnoresUnknownKeys) {
    QJsonObject object = WindowManagementPreferences{}.toJson();
    object.insert("restoresSizeOnDrag", QJsonValue::Null);
    object.insert("somethingNewer", 3);
    // The same lower case text goes into the region and into the selection. Both must parse to the
    // same id, or the lookup further down would find nothing.
    const QString lowerID = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    QJsonObject regionObject = region().toJson();
    regionObject.insert("id", lowerID);
    regionObject.insert("shortcut", QJsonValue::Null);
    object.insert("regions", QJsonArray{regionObject});
    object.insert("selectedRegionID", lowerID);

    const auto preferences = WindowManagementPreferences::fromJson(object);
    ASSERT_OK(preferences);
    // This key was never written, while restoresSizeOnDrag was written as null; both have to read
    // as unset.
    EXPECT_FALSE(preferences->showsShortcutHints);
    EXPECT_FALSE(preferences->restoresSizeOnDrag);
    ASSERT_EQ(preferences->regions.size(), 1);
    EXPECT_FALSE(preferences->regions.front().shortcut);
    EXPECT_EQ(preferences->selectedRegion(), preferences->regions.front());
    EXPECT_TRUE(preferences->isValid());
}

// Three stages can fail: the bytes are not JSON, the top level is not an object, or required keys
// are missing. The last one must also carry a message.
TEST(WindowManagementPreferencesTest, UndecodableDataIsAnError) {
    EXPECT_FALSE(WindowManagementPreferences::fromJsonData("{not json"));
    EXPECT_FALSE(WindowManagementPreferences::fromJsonData("[]"));
    const auto error = WindowManagementPreferences::fromJsonData("{}");
    ASSERT_FALSE(error);
    EXPECT_FALSE(error.error().message.isEmpty());
}

} // namespace
} // namespace talvorn
