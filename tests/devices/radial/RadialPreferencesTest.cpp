/*
 * Checks the stored record of the radial menu: how JSON is read into RadialPreferences, how it is
 * written back, and how a ring and a slice are picked from it. Reading is forgiving in steps. Text
 * that isn't a JSON object gives nullopt, a bad single setting falls back alone, and a bad step
 * inside a ring replaces the rings while the other settings stay. The small helpers build JSON for
 * slices and rings with fresh identifiers, so a test spells out just the part it is about.
 */
#include "TALVORN/devices/radial/RadialPreferences.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <numbers>

namespace talvorn {
namespace {

using namespace Qt::StringLiterals;

// Uses EXPECT and a default record instead of ASSERT, because gtest's ASSERT macros can't be used
// in a function that returns a value. A failed parse is therefore reported with its JSON and the
// caller goes on with defaults.
RadialPreferences read(const QByteArray& json) {
    const auto preferences = RadialPreferences::fromJson(json);
    EXPECT_TRUE(preferences.has_value()) << json.toStdString();
    return preferences.value_or(RadialPreferences{});
}

RadialPreferences readObject(const QJsonObject& object) {
    return read(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject sliceJson(const QString& title, const QJsonArray& actions = {}) {
    return QJsonObject{{u"id"_s, radialIdToJson(QUuid::createUuid())}, {u"title"_s, title}, {u"symbol"_s, u"app"_s}, {u"actions"_s, actions}};
}

// Without an app the appBundleID key is left out altogether, which is how the Everywhere ring is
// marked. Slices are titled by position, "Slice 0" upwards, so a test can tell which ones survive
// a cut. With 0 slices the items are an empty array, which some tests then replace.
QJsonObject menuJson(const std::optional<QString>& app, int slices) {
    QJsonArray items;
    for (int index = 0; index < slices; ++index)
        items.append(sliceJson(u"Slice %1"_s.arg(index)));
    QJsonObject menu{{u"id"_s, radialIdToJson(QUuid::createUuid())}, {u"items"_s, items}};
    if (app)
        menu.insert(u"appBundleID"_s, *app);
    return menu;
}

TEST(RadialPreferencesTest, EmptyObjectGivesTheDefaultRecord) {
    const RadialPreferences preferences = read("{}");
    EXPECT_FALSE(preferences.enabled);
    EXPECT_EQ(preferences.trigger, RadialTrigger::holdKey);
    EXPECT_EQ(preferences.holdKey, RadialHoldKey::rightOption);
    EXPECT_EQ(preferences.mouseButton, 2);
    EXPECT_EQ(preferences.shortcut, std::nullopt);
    EXPECT_EQ(preferences.size, RadialSize::medium);
    EXPECT_TRUE(preferences.showsLabels && preferences.atPointer && preferences.accentHover);
    EXPECT_FALSE(preferences.fastAnimation);
    ASSERT_EQ(preferences.menus.size(), 1);
    EXPECT_EQ(preferences.menus[0].appBundleID, std::nullopt);
    EXPECT_EQ(preferences.menus[0].items, RadialMenu::standardItems());
    // nullopt is kept for text that can't be read as an object at all. An empty object is valid
    // and means that every setting takes its default.
    EXPECT_EQ(RadialPreferences::fromJson("[]"), std::nullopt);
    EXPECT_EQ(RadialPreferences::fromJson("not json"), std::nullopt);
}

TEST(RadialPreferencesTest, StandardRingIsBuiltFromCommandsWithStableIdentifiers) {
    const std::vector<RadialItem>& ring = RadialMenu::standardItems();
    QStringList titles;
    for (const RadialItem& item : ring)
        titles << item.title;
    // The list runs clockwise from the top, so of eight slices index 2 points right and index 6
    // points left, which is where "Right" and "Left" stand. Moving an entry would break that
    // match.
    EXPECT_EQ(titles, (QStringList{u"Area"_s, u"Clipboard"_s, u"Right"_s, u"Play"_s, u"Fill"_s, u"Launcher"_s, u"Left"_s, u"Mic"_s}));
    // The default record and standardItems() have to agree on identifiers. Were they made anew for
    // each call, comparing a default ring with the standard one would fail.
    EXPECT_EQ(RadialPreferences{}.menus[0].items[4].id, ring[4].id);
    const RadialItem& fill = ring[4];
    EXPECT_EQ(fill.symbol, u"rectangle.inset.filled"_s);
    EXPECT_EQ(fill.children, std::nullopt);
    // An action is stored as an object whose one key names its kind, with the value nested under
    // "_0": here {"talvorn":{"_0":"maximize"}}. Records already saved depend on this shape.
    EXPECT_EQ(fill.toJson().value("actions"_L1).toArray(),
              (QJsonArray{QJsonObject{{u"talvorn"_s, QJsonObject{{u"_0"_s, u"maximize"_s}}}}}));
    EXPECT_EQ(RadialItem::fromCommand(RadialCommand::sleepDisplays).title, u"Displays Off"_s);
}

TEST(RadialPreferencesTest, EachSettingFallsBackOnItsOwn) {
    // Pairs one piece of JSON with a test of the whole record, so a row can look at two settings
    // at once.
    struct Case {
        const char* json;
        std::function<bool(const RadialPreferences&)> holds;
    };
    // A button number below 2 becomes 2 and one above 6 becomes 6, so 7 gives 6. The 1e300 row
    // makes sure that a number far too large for an int is limited as well. A value of the wrong
    // type gives the default, as do names in the wrong case such as "Shortcut" or "Large". A
    // shortcut without modifiers is dropped whole, not filled in.
    const Case cases[] = {
        {R"({"mouseButton":0})", [](const auto& p) { return p.mouseButton == 2; }},
        {R"({"mouseButton":1})", [](const auto& p) { return p.mouseButton == 2; }},
        {R"({"mouseButton":3})", [](const auto& p) { return p.mouseButton == 3; }},
        {R"({"mouseButton":4})", [](const auto& p) { return p.mouseButton == 4; }},
        {R"({"mouseButton":7})", [](const auto& p) { return p.mouseButton == 6; }},
        {R"({"mouseButton":1e300})", [](const auto& p) { return p.mouseButton == 6; }},
        {R"({"mouseButton":"4"})", [](const auto& p) { return p.mouseButton == 2; }},
        {R"({"holdKey":54})", [](const auto& p) { return p.holdKey == RadialHoldKey::rightCommand; }},
        {R"({"holdKey":58})", [](const auto& p) { return p.holdKey == RadialHoldKey::rightOption; }},
        {R"({"holdKey":"rightCommand"})", [](const auto& p) { return p.holdKey == RadialHoldKey::rightOption; }},
        {R"({"trigger":"Shortcut","size":"Large"})",
         [](const auto& p) { return p.trigger == RadialTrigger::holdKey && p.size == RadialSize::medium; }},
        {R"({"trigger":"mouseButton","size":"large"})",
         [](const auto& p) { return p.trigger == RadialTrigger::mouseButton && p.size == RadialSize::large; }},
        {R"({"enabled":"yes","showsLabels":false})", [](const auto& p) { return !p.enabled && !p.showsLabels; }},
        {R"({"shortcut":{"keyCode":40,"keyLabel":"K"}})", [](const auto& p) { return !p.shortcut; }},
        {R"({"shortcut":{"keyCode":40,"keyLabel":"K","modifiers":1}})",
         [](const auto& p) { return p.shortcut && p.shortcut->keyLabel == u"K"_s; }},
    };
    for (const Case& entry : cases)
        EXPECT_TRUE(entry.holds(read(entry.json))) << entry.json;
}

TEST(RadialPreferencesTest, OneBadStepAnywhereGivesTheDefaultRingsButKeepsTheSettings) {
    // The bad step is one object holding two kinds at once, typeText and shell. It sits in a child
    // slice, so the reader has to look below the top level to find it.
    QJsonObject child = sliceJson(u"Deep"_s, {QJsonObject{{u"typeText"_s, QJsonObject{{u"_0"_s, u"a"_s}}},
                                                          {u"shell"_s, QJsonObject{{u"_0"_s, u"b"_s}}}}});
    QJsonObject parent = sliceJson(u"Parent"_s);
    parent.insert(u"children"_s, QJsonArray{child});
    QJsonObject menu = menuJson(std::nullopt, 0);
    menu.insert(u"items"_s, QJsonArray{parent});
    const RadialPreferences preferences =
        readObject({{u"enabled"_s, true}, {u"trigger"_s, u"shortcut"_s}, {u"menus"_s, QJsonArray{menu}}});
    // The settings beside the rings come from the same JSON and have to survive, although the ring
    // that held the bad step is replaced whole by the standard one.
    EXPECT_TRUE(preferences.enabled);
    EXPECT_EQ(preferences.trigger, RadialTrigger::shortcut);
    ASSERT_EQ(preferences.menus.size(), 1);
    EXPECT_EQ(preferences.menus[0].items, RadialMenu::standardItems());
}

TEST(RadialPreferencesTest, ReadingGuaranteesAnEverywhereRingAndEightSlices) {
    // An empty list of menus differs from a missing one: it gives an Everywhere ring with no
    // slices, while a missing key gives the standard slices.
    const RadialPreferences none = readObject({{u"menus"_s, QJsonArray{}}});
    ASSERT_EQ(none.menus.size(), 1);
    EXPECT_EQ(none.menus[0].appBundleID, std::nullopt);
    EXPECT_TRUE(none.menus[0].items.empty());

    // Neither ring is for Everywhere, so an extra one is added after them and two rings become
    // three. The first ring is cut from ten slices to its first eight, which leaves "Slice 7" as
    // the last.
    const RadialPreferences apps =
        readObject({{u"menus"_s, QJsonArray{menuJson(u"org.gnome.Terminal"_s, 10), menuJson(u"firefox"_s, 1)}}});
    ASSERT_EQ(apps.menus.size(), 3);
    EXPECT_EQ(apps.menus[0].appBundleID, u"org.gnome.Terminal"_s);
    EXPECT_EQ(apps.menus[0].items.size(), 8u);
    EXPECT_EQ(apps.menus[0].items[7].title, u"Slice 7"_s);
    EXPECT_EQ(apps.menus[1].appBundleID, u"firefox"_s);
    EXPECT_EQ(apps.menus[2].appBundleID, std::nullopt);

    // The limit of eight holds for the slices of a ring and not for their children: ten children
    // go in and ten come out.
    QJsonArray tenChildren;
    for (int index = 0; index < 10; ++index)
        tenChildren.append(sliceJson(u"Child"_s));
    QJsonObject parent = sliceJson(u"Parent"_s);
    parent.insert(u"children"_s, tenChildren);
    QJsonObject menu = menuJson(std::nullopt, 0);
    menu.insert(u"items"_s, QJsonArray{parent});
    const RadialPreferences nested = readObject({{u"menus"_s, QJsonArray{menu}}});
    ASSERT_EQ(nested.menus[0].items.size(), 1u);
    EXPECT_EQ(nested.menus[0].items[0].children->size(), 10u);
}

TEST(RadialPreferencesTest, RecordRoundTripsWithChildrenAndOptionals) {
    // Most settings are moved off their defaults before writing. A setting that the writer forgot
    // would come back as its default and break the comparison.
    RadialPreferences preferences;
    preferences.enabled = true;
    preferences.trigger = RadialTrigger::shortcut;
    preferences.holdKey = RadialHoldKey::leftControl;
    preferences.mouseButton = 5;
    preferences.shortcut = KeyboardShortcut{49, u"Space"_s, ShortcutModifiers(ShortcutModifiers::control | ShortcutModifiers::option)};
    preferences.size = RadialSize::small;
    preferences.fastAnimation = true;
    // An empty list of children and no list at all are two different states. Both appear in this
    // record, so the round trip has to keep them apart.
    RadialItem withEmpty = RadialItem::fromCommand(RadialCommand::emoji);
    withEmpty.children = std::vector<RadialItem>{};
    RadialItem withChild = RadialItem::fromCommand(RadialCommand::tuckLeft);
    withChild.children = std::vector<RadialItem>{RadialItem::fromCommand(RadialCommand::tuckRight)};
    RadialMenu app;
    app.appBundleID = u"org.mozilla.firefox"_s;
    app.appName = u"Firefox"_s;
    app.items = {withEmpty, withChild};
    preferences.menus.append(app);

    const QByteArray stored = preferences.toJson();
    EXPECT_EQ(read(stored), preferences);
    const QJsonObject object = QJsonDocument::fromJson(stored).object();
    EXPECT_FALSE(object.contains("shortcut"_L1) && object.value("shortcut"_L1).isNull());
    const QJsonArray menus = object.value("menus"_L1).toArray();
    // A missing app is written by leaving the key out, not as null.
    EXPECT_FALSE(menus[0].toObject().contains("appBundleID"_L1));
    const QString id = menus[1].toObject().value("id"_L1).toString();
    // 36 characters is a UUID with its hyphens and no braces. It is written in capitals, while
    // QUuid's own toString gives small letters.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    const QJsonArray slices = menus[1].toObject().value("items"_L1).toArray();
    // An empty list of children is written as [], and the default slice checked next, which has
    // none, leaves the key out.
    EXPECT_EQ(slices[0].toObject().value("children"_L1), QJsonArray{});
    EXPECT_FALSE(menus[0].toObject().value("items"_L1).toArray()[0].toObject().contains("children"_L1));

    // Identifiers are read in either case.
    QJsonObject lower = menuJson(std::nullopt, 0);
    lower.insert(u"id"_s, lower.value("id"_L1).toString().toLower());
    // QUuid prints in small letters, so the parsed identifier is compared with the lowered text.
    EXPECT_EQ(readObject({{u"menus"_s, QJsonArray{lower}}}).menus[0].id.toString(QUuid::WithoutBraces),
              lower.value("id"_L1).toString());
}

TEST(RadialPreferencesTest, MenuForAppTakesOnlyTheFirstMatchingRingWithSlices) {
    RadialPreferences preferences;
    RadialMenu emptyFirst;
    emptyFirst.appBundleID = u"org.gnome.Terminal"_s;
    RadialMenu fullSecond;
    fullSecond.appBundleID = u"org.gnome.Terminal"_s;
    fullSecond.items = {RadialItem::fromCommand(RadialCommand::center)};
    RadialMenu firefox;
    firefox.appBundleID = u"org.mozilla.firefox"_s;
    firefox.items = {RadialItem::fromCommand(RadialCommand::emoji)};
    // The Everywhere ring stands last, at index 3, so the lookups below have to find it by its
    // missing app and not by its position.
    preferences.menus = {firefox, emptyFirst, fullSecond, RadialPreferences::defaultMenus()[0]};
    const QUuid everywhere = preferences.menus[3].id;

    EXPECT_EQ(preferences.menuForApp(u"org.mozilla.firefox"_s).id, firefox.id);
    // Application identifiers are matched with regard to case, so capitals find no ring and fall
    // back to Everywhere.
    EXPECT_EQ(preferences.menuForApp(u"ORG.MOZILLA.FIREFOX"_s).id, everywhere);
    // The search stops at the first ring for the application. That ring is empty, so the answer is
    // Everywhere, and the filled ring behind it is not tried.
    EXPECT_EQ(preferences.menuForApp(u"org.gnome.Terminal"_s).id, everywhere);
    EXPECT_EQ(preferences.menuForApp(std::nullopt).id, everywhere);
    EXPECT_EQ(preferences.everywhereMenu().id, everywhere);

    preferences.menus = {firefox};
    // With no Everywhere ring in the list, an empty one is made for the caller. It isn't added to
    // the record, so the count stays at 1.
    const RadialMenu made = preferences.everywhereMenu();
    EXPECT_TRUE(made.items.empty());
    EXPECT_EQ(preferences.menus.size(), 1);
}

TEST(RadialPreferencesTest, SliceIndexCountsClockwiseFromTheTop) {
    // Turns a clockwise angle from the top into an offset with y pointing down, hence the minus
    // before the cosine. For 90 degrees and distance 50 it gives (50, 0), which is slice 2 of 8.
    const auto at = [](double degrees, double distance = 50) {
        const double radians = degrees * std::numbers::pi / 180.0;
        return radialSliceIndex(8, distance * std::sin(radians), -distance * std::cos(radians), 34);
    };
    EXPECT_EQ(radialSliceIndex(8, 0, -50, 34), 0);
    EXPECT_EQ(radialSliceIndex(8, 50, 0, 34), 2);
    EXPECT_EQ(radialSliceIndex(8, 0, 50, 34), 4);
    EXPECT_EQ(radialSliceIndex(8, -50, 0, 34), 6);
    // Nothing is chosen within 34 of the centre. The edge itself counts, so 33.9 gives no slice
    // and 34 gives one.
    EXPECT_EQ(radialSliceIndex(8, 33.9, 0, 34), std::nullopt);
    EXPECT_EQ(radialSliceIndex(8, 34, 0, 34), 2);
    // Each of eight slices is 45 degrees wide and centred on its direction, so slice 0 reaches
    // from 337.5 round to 22.5. The angles lie 0.1 degrees to either side of those borders, which
    // also tests the wrap past 360.
    EXPECT_EQ(at(22.4), 0);
    EXPECT_EQ(at(22.6), 1);
    EXPECT_EQ(at(350), 0);
    EXPECT_EQ(at(337.6), 0);
    EXPECT_EQ(at(337.4), 7);
    // No slices and an offset that isn't a number both give no slice. The count of 0 has to be
    // caught before the circle is divided by it.
    EXPECT_EQ(radialSliceIndex(0, 0, -50, 34), std::nullopt);
    EXPECT_EQ(radialSliceIndex(8, std::nan(""), 0, 34), std::nullopt);
    EXPECT_EQ(radialSliceIndex(3, 0, -50, 0), 0);
    EXPECT_EQ(radialSizeRadius(RadialSize::small), 112);
    EXPECT_EQ(radialSizeRadius(RadialSize::large), 172);
}

} // namespace
} // namespace talvorn
