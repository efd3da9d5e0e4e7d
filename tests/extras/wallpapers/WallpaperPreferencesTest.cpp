/*
 * Pins down how wallpaper preferences survive storage and what happens when the stored record is
 * bad. Records go through encoded() into a fake defaults store and come back through load(), which
 * gives the defaults when the data is not a JSON object or the record breaks a limit. A single
 * field that does not read is replaced alone, which decoded() shows. The remaining tests cover
 * colour text and the collections built from a record, two fixed ones followed by the added
 * folders.
 */
#include "TALVORN/extras/wallpapers/WallpaperPreferences.h"

#include "platform/testing/FakeDefaults.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// One slash and bytes - 1 letters of one UTF-8 byte each, so the path is absolute and exactly that
// long; bytes must be at least 1.
QString pathOfBytes(qsizetype bytes) {
    return QStringLiteral("/") + QString(bytes - 1, u'a');
}

TEST(WallpaperPreferencesTest, nothingStoredOrUnreadableGivesTheDefaultsAndTheTwoFixedCollections) {
    platform::FakeDefaults defaults;
    const WallpaperPreferences none = WallpaperPreferences::load(defaults);
    EXPECT_EQ(none, WallpaperPreferences{});
    EXPECT_EQ(none.color, QStringLiteral("#000000"));
    EXPECT_EQ(none.interval, WallpaperInterval::hour);
    EXPECT_EQ(none.rotationCollection, QStringLiteral("favorites"));
    EXPECT_TRUE(none.sameOnAllDisplays && none.shuffle && !none.rotates && !none.followsAppearance);
    const QList<WallpaperCollection> collections = wallpaperCollections(none);
    ASSERT_EQ(collections.size(), 2);
    EXPECT_EQ(collections[0], (WallpaperCollection{QStringLiteral("favorites"), QStringLiteral("Favorites"),
                                                    WallpaperCollection::Kind::favorites, {}}));
    EXPECT_EQ(collections[1].name, QStringLiteral("System"));
    EXPECT_EQ(collections[1].folders, systemWallpaperFolders());

    // The last two are well-formed JSON but not objects, so they hold no fields to read.
    for (const QByteArray& unreadable : {QByteArray("not json"), QByteArray("[1, 2]"), QByteArray("\"text\"")}) {
        ASSERT_TRUE(defaults.setValue(WallpaperPreferences::storageKey, unreadable).has_value());
        EXPECT_EQ(WallpaperPreferences::load(defaults), WallpaperPreferences{}) << unreadable.constData();
        // load() does not write the defaults back over data it could not read.
        EXPECT_EQ(defaults.value(WallpaperPreferences::storageKey), QVariant(unreadable)) << "left as it was";
    }
}

TEST(WallpaperPreferencesTest, aRecordRoundTripsAndAFieldThatDoesNotReadFallsBackAlone) {
    WallpaperPreferences chosen;
    chosen.folders = {QStringLiteral("/home/me/Pictures/Walls")};
    chosen.favorites = {QStringLiteral("/home/me/Pictures/Walls/a.jpg")};
    chosen.recent = {QStringLiteral("/home/me/Pictures/Walls/b.jpg")};
    chosen.fit = WallpaperFit::center;
    chosen.color = QStringLiteral("#1A2B3C");
    chosen.sameOnAllDisplays = false;
    chosen.rotates = true;
    chosen.interval = WallpaperInterval::day;
    chosen.rotationCollection = QStringLiteral("/home/me/Pictures/Walls");
    chosen.shuffle = false;
    chosen.followsAppearance = true;
    // Quotes, spaces and a dollar sign must come back unchanged, so the text has to be escaped for
    // JSON and not expanded.
    chosen.light = QStringLiteral("/home/me/Pictures/Walls/day \"1\" $HOME.jpg");
    const QByteArray data = chosen.encoded();
    EXPECT_FALSE(data.contains("\"dark\"")) << "an absent picture writes no key";
    platform::FakeDefaults defaults;
    ASSERT_TRUE(defaults.setValue(WallpaperPreferences::storageKey, data).has_value());
    EXPECT_EQ(WallpaperPreferences::load(defaults), chosen);

    // Each field on its own: a wrong type or an unknown value takes that field's default only.
    struct Case {
        const char* json;
        std::function<bool(const WallpaperPreferences&)> holds;
    };
    // 45 matches no interval, so the hour stands, while 180.0 counts as 180 and gives three hours.
    // Names are matched with their case, so "Fit" reads as the default fill. One bad element drops
    // its whole list: ["/a", 3] leaves folders empty, and favorites still keeps "/b".
    const std::vector<Case> cases{
        {R"({"interval": 45, "rotates": true})", [](const auto& p) { return p.interval == WallpaperInterval::hour && p.rotates; }},
        {R"({"interval": 180.0})", [](const auto& p) { return p.interval == WallpaperInterval::threeHours; }},
        {R"({"fit": 2, "shuffle": false})", [](const auto& p) { return p.fit == WallpaperFit::fill && !p.shuffle; }},
        {R"({"fit": "Fit"})", [](const auto& p) { return p.fit == WallpaperFit::fill; }},
        {R"({"fit": "stretch"})", [](const auto& p) { return p.fit == WallpaperFit::stretch; }},
        {R"({"folders": ["/a", 3], "favorites": ["/b"]})",
         [](const auto& p) { return p.folders.isEmpty() && p.favorites == QStringList{QStringLiteral("/b")}; }},
        {R"({"rotates": "yes", "light": null, "dark": "/d.png", "unknown": 1})",
         [](const auto& p) { return !p.rotates && !p.light && p.dark == QStringLiteral("/d.png"); }},
    };
    for (const Case& c : cases) {
        const auto read = WallpaperPreferences::decoded(QByteArray(c.json));
        ASSERT_TRUE(read.has_value()) << c.json;
        EXPECT_TRUE(c.holds(*read)) << c.json;
    }
}

TEST(WallpaperPreferencesTest, anInvalidRecordIsRefusedWholeAtItsLimits) {
    // Each case starts from a default record, so its one change decides the answer.
    const auto validWith = [](const std::function<void(WallpaperPreferences&)>& change) {
        WallpaperPreferences record;
        change(record);
        return record.isValid();
    };
    EXPECT_TRUE(validWith([](auto&) {}));
    EXPECT_TRUE(validWith([](auto& p) { p.favorites = {pathOfBytes(4096)}; }));
    EXPECT_FALSE(validWith([](auto& p) { p.favorites = {pathOfBytes(4097)}; }));
    // Bytes, not characters: 2,048 two-byte letters are 4,096 bytes.
    EXPECT_TRUE(validWith([](auto& p) { p.recent = {QStringLiteral("/") + QString(2047, QChar(0xE9)) + u'a'}; }));
    // One slash and 2,048 two-byte letters make 4,097 bytes, one over, although the path has only
    // 2,049 characters. The accepted path before it is 1 + 4,094 + 1 = 4,096 bytes.
    EXPECT_FALSE(validWith([](auto& p) { p.recent = {QStringLiteral("/") + QString(2048, QChar(0xE9))}; }));
    EXPECT_FALSE(validWith([](auto& p) { p.favorites = {QStringLiteral("relative/picture.jpg")}; }));
    // Thirty recent pictures pass and 31 fail; 33 folders or 501 favorites fail too. The lists
    // repeat a single path, so a duplicate alone does not make a record invalid.
    EXPECT_FALSE(validWith([](auto& p) { p.recent = QStringList(31, QStringLiteral("/p.jpg")); }));
    EXPECT_TRUE(validWith([](auto& p) { p.recent = QStringList(30, QStringLiteral("/p.jpg")); }));
    EXPECT_FALSE(validWith([](auto& p) { p.folders = QStringList(33, QStringLiteral("/f")); }));
    EXPECT_FALSE(validWith([](auto& p) { p.favorites = QStringList(501, QStringLiteral("/p.jpg")); }));
    EXPECT_FALSE(validWith([](auto& p) { p.color = QStringLiteral("#12345"); }));
    // Space around the digits and a missing # are both accepted.
    EXPECT_TRUE(validWith([](auto& p) { p.color = QStringLiteral(" \t1a2b3c "); }));
    EXPECT_FALSE(validWith([](auto& p) { p.color = QStringLiteral("#12345G"); }));
    // A record stays valid when its rotation collection matches none of its folders.
    EXPECT_TRUE(validWith([](auto& p) { p.rotationCollection = QStringLiteral("gone"); }));

    // A stored record with 31 recent pictures is not adopted at all.
    WallpaperPreferences stored;
    // The stretch fit is valid and differs from the default, so a load that kept the good fields
    // would show up here.
    stored.fit = WallpaperFit::stretch;
    stored.recent = QStringList(31, QStringLiteral("/p.jpg"));
    platform::FakeDefaults defaults;
    ASSERT_TRUE(defaults.setValue(WallpaperPreferences::storageKey, stored.encoded()).has_value());
    EXPECT_EQ(WallpaperPreferences::load(defaults), WallpaperPreferences{});
}

TEST(WallpaperPreferencesTest, coloursReadAsSixHexDigitsAndAreWrittenInUpperCase) {
    EXPECT_EQ(wallpaperColor(QStringLiteral("#FF8000")), QColor(255, 128, 0));
    EXPECT_EQ(wallpaperColor(QStringLiteral("##ff8000")), QColor(255, 128, 0)) << "every # is dropped";
    // With the # dropped, both of these are six characters long, so it is the space and the x that
    // make them fail, not the length.
    EXPECT_FALSE(wallpaperColor(QStringLiteral("#ff 800")).has_value());
    EXPECT_FALSE(wallpaperColor(QStringLiteral("0xff80")).has_value());
    // Each channel takes two digits, so small values are padded: 10, 171 and 255 give 0A, AB and
    // FF.
    EXPECT_EQ(wallpaperColorText(QColor(10, 171, 255)), QStringLiteral("#0AABFF"));
}

TEST(WallpaperPreferencesTest, addedFoldersBecomeCollectionsNamedByTheirFolderInTheirOrder) {
    WallpaperPreferences record;
    record.folders = {QStringLiteral("/home/me/Pictures/Mountains/"), QStringLiteral("/srv/art")};
    const QList<WallpaperCollection> collections = wallpaperCollections(record);
    ASSERT_EQ(collections.size(), 4);
    // The trailing slash stays in the stored path, but the name is still the last folder,
    // Mountains.
    EXPECT_EQ(collections[2], (WallpaperCollection{QStringLiteral("/home/me/Pictures/Mountains/"), QStringLiteral("Mountains"),
                                                    WallpaperCollection::Kind::folder,
                                                    {QStringLiteral("/home/me/Pictures/Mountains/")}}));
    EXPECT_EQ(collections[3].name, QStringLiteral("art"));
}

} // namespace
} // namespace talvorn
