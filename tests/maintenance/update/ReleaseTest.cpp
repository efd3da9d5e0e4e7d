/*
 * Checks how a release description is read from JSON and how its build text becomes a number.
 * Unusable build text gives 0 and no error, whereas a missing required key or a value of the wrong
 * kind refuses the whole description.
 */
#include "TALVORN/maintenance/update/Release.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Carries a padded build, an unknown key and a null optional key, so one successful decode covers
// the three.
const char* const complete = R"({"id":"r1","version":"2.2","build":" 121 ","url":"https://example.org/a.zip",
  "bytes":1024,"sha256":"ab","signature":"c2ln","keyId":"k","extra":{"ignored":true},"notesUrl":null})";

TEST(Release, ReadsTheBuildNumberAsTrimmedSignedDecimalOrZero) {
    struct Case {
        QString build;
        qint64 number;
    };
    // Spaces and tabs are trimmed, Unicode ones too, but a newline is not. Both ends of the 64-bit
    // range are read; one step beyond either gives 0.
    const QList<Case> cases{
        {"121", 121},
        {" 121 ", 121},
        {"\t121\t", 121},
        {"+5", 5},
        {"-7", -7},
        {"12a", 0},
        {"", 0},
        {"   ", 0},
        {"+", 0},
        {"121\n", 0},
        {"4.1.2", 0},
        {"9223372036854775807", 9223372036854775807LL},
        {"9223372036854775808", 0},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"-9223372036854775809", 0},
        {QStringLiteral("\u00a0121\u2003"), 121},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Release::buildNumber(c.build), c.number) << c.build.toStdString();
}

TEST(Release, DecodesWithOptionalKeysMissingOrNullAndRefusesAMissingRequiredKey) {
    const auto release = Release::decode(complete);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->buildNumber(), 121);
    EXPECT_EQ(release->bytes, 1024);
    EXPECT_FALSE(release->notesUrl);
    EXPECT_EQ(Release::fromJson(release->toJson()), release);
    for (const char* key : {"id", "version", "build", "url", "bytes", "sha256", "signature", "keyId"}) {
        // Parsed afresh on each pass, so that exactly one key is missing.
        QJsonObject object = QJsonDocument::fromJson(complete).object();
        object.remove(QLatin1String(key));
        EXPECT_FALSE(Release::fromJson(object)) << key;
    }
    QJsonObject object = QJsonDocument::fromJson(complete).object();
    object.insert(QStringLiteral("bytes"), 1.5);
    EXPECT_FALSE(Release::fromJson(object)) << "a fractional size";
    object.insert(QStringLiteral("bytes"), 1e300);
    EXPECT_FALSE(Release::fromJson(object));
    // Back to a valid size, so that only the optional key can cause the refusal.
    object.insert(QStringLiteral("bytes"), 10);
    object.insert(QStringLiteral("minimumMacOS"), 14);
    EXPECT_FALSE(Release::fromJson(object)) << "an optional key of another kind";
}

} // namespace
} // namespace talvorn
