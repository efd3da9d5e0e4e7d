/*
 * Tests how the launcher preferences are read from JSON and written back. Reading works key by
 * key: a missing or unusable value gives way to its default and leaves the call a success, while
 * text that is not a JSON object fails as a whole. The writing side is tested by the keys it
 * stores and by a changed set that must come back equal.
 */
#include "TALVORN/launcher/search/LauncherPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

LauncherPreferences decode(const QJsonObject& object) {
    const std::expected<LauncherPreferences, QString> decoded =
        LauncherPreferences::fromJson(QJsonDocument(object).toJson());
    EXPECT_TRUE(decoded.has_value());
    // EXPECT does not stop the test, so after a failed decode the defaults are returned in place
    // of a value that is not there.
    return decoded.value_or(LauncherPreferences{});
}

// Every call makes a new id, so two links with the same number are still not equal.
QJsonObject link(int i) {
    return LauncherQuicklink{QUuid::createUuid(), QString("Link %1").arg(i), QString("k%1").arg(i),
                             QString("https://example.org/?q={query}&n=%1").arg(i)}
        .toJson();
}

TEST(LauncherPreferencesTest, DefaultsAndTheirStoredForm) {
    const LauncherPreferences defaults;
    EXPECT_EQ(decode(QJsonObject{}), defaults);
    ASSERT_EQ(defaults.quicklinks.size(), 6);
    EXPECT_EQ(defaults.quicklinks[0].keyword, "g");
    EXPECT_EQ(defaults.searchTemplate, defaults.quicklinks[0].urlTemplate);
    for (const LauncherQuicklink& quicklink : defaults.quicklinks)
        EXPECT_TRUE(quicklink.urlTemplate.startsWith("https://") && quicklink.urlTemplate.contains("{query}"))
            << quicklink.urlTemplate.toStdString();
    // The same ids within a run.
    EXPECT_EQ(LauncherPreferences{}.quicklinks, defaults.quicklinks);

    const QJsonObject encoded = defaults.toJson();
    EXPECT_FALSE(encoded.contains("shortcut"));
    EXPECT_FALSE(encoded.contains("emojiShortcut"));
    // Shortcuts that are not set are left out, not written as null. A new key that is stored by
    // default changes this count.
    EXPECT_EQ(encoded.size(), 15);

    LauncherPreferences changed;
    changed.shortcut = KeyboardShortcut{49, " ", ShortcutModifiers(ShortcutModifiers::option)};
    changed.files = false;
    changed.quicklinks.removeLast();
    changed.searchTemplate = "https://duckduckgo.com/?q={query}";
    EXPECT_EQ(LauncherPreferences::fromJson(changed.encoded()), changed);
}

TEST(LauncherPreferencesTest, DecodesKeyByKey) {
    // A number is not taken for a boolean: 0 leaves the default of true, and only a real false
    // switches it off.
    EXPECT_TRUE(decode(QJsonObject{{"apps", 0}}).apps);
    EXPECT_FALSE(decode(QJsonObject{{"apps", false}}).apps);
    EXPECT_FALSE(decode(QJsonObject{{"shortcut", QJsonObject{{"keyCode", "x"}}}}).shortcut);
    EXPECT_FALSE(decode(QJsonObject{{"shortcut", QJsonValue::Null}}).shortcut);

    QJsonArray sixty;
    for (int i = 0; i < 60; ++i)
        sixty.append(link(i));
    const LauncherPreferences many = decode(QJsonObject{{"quicklinks", sixty}});
    // Of 60 valid links the first 50 stay, in their order, so the last is number 49.
    ASSERT_EQ(many.quicklinks.size(), 50);
    EXPECT_EQ(many.quicklinks.front().name, "Link 0");
    EXPECT_EQ(many.quicklinks.back().name, "Link 49");

    QJsonObject broken = link(2);
    broken.remove("template");
    // One entry without its template costs the whole list: the two good links around it are
    // dropped too and the defaults return.
    EXPECT_EQ(decode(QJsonObject{{"quicklinks", QJsonArray{link(0), broken, link(1)}}}).quicklinks,
              LauncherQuicklink::defaults());
    EXPECT_EQ(decode(QJsonObject{{"quicklinks", "none"}}).quicklinks, LauncherQuicklink::defaults());

    // The address has no {query} placeholder, so it is refused as a template.
    EXPECT_EQ(decode(QJsonObject{{"searchTemplate", "https://example.org/?q=%s"}}).searchTemplate,
              LauncherPreferences::defaultSearchTemplate());

    // Valid JSON is not enough, the outermost value has to be an object.
    EXPECT_FALSE(LauncherPreferences::fromJson("[1, 2]").has_value());
    EXPECT_FALSE(LauncherPreferences::fromJson("{ nope").has_value());
}

} // namespace
} // namespace talvorn
