/*
 * Checks how the clean-paste options travel to JSON and back, and how a report of one cleaning
 * turns into a sentence. Decoding is tested key by key: a bad value costs its own key and leaves
 * the others intact, and over-long lists are cut. Both tests of the options compare whole values
 * or single fields, without a controller or a clipboard.
 */
#include "TALVORN/clipboard/cleanpaste/CleanPasteOptions.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteReport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Builds the JSON text of a rule list whose find texts are "0", "1", "2" and so on. With oneBroken
// the second rule lacks its isOn key, so count must be at least 2 for that flag to matter.
QByteArray rules(int count, bool oneBroken = false) {
    QByteArray list = "[";
    for (int i = 0; i < count; ++i) {
        CleanPasteReplacement rule;
        rule.find = QString::number(i);
        QByteArray json = rule.toJson();
        // The match includes the leading comma, so the object stays valid JSON and lacks just the
        // key. It relies on isOn being encoded as true and not as the first key.
        if (oneBroken && i == 1)
            json.replace(",\"isOn\":true", "");
        list += (i ? "," : "") + json;
    }
    return list + "]";
}

TEST(CleanPasteOptions, EncodesEveryKeyInFieldOrderAndRoundTrips) {
    CleanPasteOptions options;
    options.replacements.append(CleanPasteReplacement{});
    const QByteArray json = options.toJson();
    EXPECT_TRUE(json.startsWith("{\"automatic\":false,\"removesTracking\":true,\"removesInvisible\":true,\"plainSpaces\":true,"
                                "\"tidiesLines\":true,\"tidiesLists\":true,\"straightQuotes\":false,\"joinsLines\":false,"
                                "\"keepsLinks\":false,\"excludedApps\":["));
    EXPECT_TRUE(json.contains("\"replacements\":[{\"id\":"));
    EXPECT_EQ(CleanPasteOptions::fromJson(json), options);
}

TEST(CleanPasteOptions, DecodesKeyByKeyWithDefaultsAndLimits) {
    EXPECT_EQ(CleanPasteOptions::fromJson("{}"), CleanPasteOptions());
    // A top-level array gives no options at all, while an empty object gives the defaults.
    EXPECT_FALSE(CleanPasteOptions::fromJson("[]"));
    const auto strings = CleanPasteOptions::fromJson(R"({"automatic":"yes","joinsLines":true})");
    EXPECT_FALSE(strings->automatic);
    EXPECT_TRUE(strings->joinsLines);
    EXPECT_TRUE(CleanPasteOptions::fromJson(R"({"excludedApps":[]})")->excludedApps.isEmpty());
    // An empty list is a stored choice and stays empty; null counts as unset and brings back the
    // default apps.
    EXPECT_EQ(CleanPasteOptions::fromJson(R"({"excludedApps":null})")->excludedApps, CleanPasteOptions::defaultExcludedApps());
    QByteArray many = "{\"excludedApps\":[";
    for (int i = 0; i < 150; ++i)
        many += (i ? ",\"" : "\"") + QByteArray::number(i) + "\"";
    EXPECT_EQ(CleanPasteOptions::fromJson(many + "]}")->excludedApps.size(), 100);
    EXPECT_EQ(CleanPasteOptions::fromJson("{\"replacements\":" + rules(60) + "}")->replacements.size(), 50);
    // One incomplete rule drops the whole list of three, yet straightQuotes from the same object
    // survives.
    const auto broken = CleanPasteOptions::fromJson("{\"straightQuotes\":true,\"replacements\":" + rules(3, true) + "}");
    EXPECT_TRUE(broken->replacements.isEmpty());
    EXPECT_TRUE(broken->straightQuotes);
}

TEST(CleanPasteReport, SummarisesWhatWasRemoved) {
    // The counts are trackers, hidden characters, redirects, but the sentence puts redirects
    // before hidden characters: 1, 3, 2 reads as 1 tracker, 2 redirects, 3 hidden characters.
    const struct {
        CleanPasteReport report;
        const char16_t* summary;
    } cases[] = {
        {{true, 2, 0, 1, true}, u"Formatting cleared \u00B7 2 trackers removed \u00B7 1 redirect opened up"},
        {{false, 0, 1, 0, true}, u"1 hidden character removed"},
        {{false, 0, 0, 0, true}, u"Text tidied"},
        {{}, u"Nothing to clean"},
        {{true, 0, 0, 0, true}, u"Formatting cleared"},
        {{false, 1, 3, 2, true}, u"1 tracker removed \u00B7 2 redirects opened up \u00B7 3 hidden characters removed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.report.summary(), QString::fromUtf16(c.summary));
}

} // namespace
} // namespace talvorn
