/*
 * Checks how capture records are tidied, searched, stored as JSON, filed under scopes and sorted.
 * Tests fill a record field by field and compare what normalized() returns with the expected
 * texts. Records and the index that holds them go through toJson and fromJson, and hand-written
 * JSON then shows which input gives an empty optional. The scope and sort checks use items built
 * in memory, so no capture file has to exist.
 */
#include "TALVORN/capture/library/CaptureLibraryIndex.h"
#include "TALVORN/capture/library/CaptureLibraryScope.h"
#include "TALVORN/capture/library/CaptureLibrarySort.h"
#include "TALVORN/capture/library/CaptureMetadata.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

QStringList normalizedTags(const QStringList& tags) {
    CaptureMetadata record;
    record.tags = tags;
    return record.normalized().tags;
}

QStringList numbered(const QString& stem, int count, int from = 0) {
    QStringList list;
    for (int i = from; i < from + count; ++i)
        list.append(stem + QString::number(i));
    return list;
}

TEST(CaptureMetadataTest, TagsAreTrimmedCutAndKeptOncePerSpelling) {
    const QString sixty(60, QLatin1Char('t'));
    // Ten spellings of one word count once towards the limit of 24 tags. Word and t0 to t22 fill
    // it, and t23 onwards is dropped.
    QStringList tenCases;
    for (int i = 0; i < 10; ++i)
        tenCases.append(i % 2 ? QStringLiteral("WoRd") : QStringLiteral("word"));
    // Blank tags vanish and the first spelling wins, so Work, work and WORK leave Work. Duplicates
    // are found after the cut to 60 characters: two tags that differ only in their 61st become
    // one. In the last row the cut falls right after z, 58 + 2 = 60, so that tag stays distinct
    // from the 58 y's.
    const struct {
        QStringList tags;
        QStringList expected;
    } cases[] = {
        {{QStringLiteral("Work"), QStringLiteral("work"), QStringLiteral("  "), QStringLiteral("Trip"),
          QStringLiteral("WORK")},
         {QStringLiteral("Work"), QStringLiteral("Trip")}},
        {numbered(QStringLiteral("tag"), 30), numbered(QStringLiteral("tag"), 24)},
        {tenCases + numbered(QStringLiteral("t"), 30), QStringList{QStringLiteral("word")} + numbered(QStringLiteral("t"), 23)},
        {{sixty + QStringLiteral("0123456789")}, {sixty}},
        {{sixty + QStringLiteral("a"), sixty + QStringLiteral("b")}, {sixty}},
        // A cut that ends in a space is trimmed at once, so the next read keeps both tags as they are.
        {{QString(59, QLatin1Char('x')) + QStringLiteral(" tail"), QString(59, QLatin1Char('x'))},
         {QString(59, QLatin1Char('x'))}},
        {{QString(58, QLatin1Char('y')) + QStringLiteral(" z tail"), QString(58, QLatin1Char('y'))},
         {QString(58, QLatin1Char('y')) + QStringLiteral(" z"), QString(58, QLatin1Char('y'))}},
    };
    for (const auto& row : cases) {
        const QStringList once = normalizedTags(row.tags);
        EXPECT_EQ(once, row.expected) << row.tags.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(normalizedTags(once), once) << "normalising again changed " << once.join(QLatin1Char('|')).toStdString();
    }
}

TEST(CaptureMetadataTest, TextsAreCutByCharacters) {
    // Each text is longer than its limit. The collection is cut at 80 characters, the last of them
    // a space, which is then trimmed and leaves 79.
    CaptureMetadata record;
    record.notes = QString(12000, QLatin1Char('n'));
    record.recognizedText = QString(40000, QLatin1Char('r'));
    record.collection = QString(79, QLatin1Char('c')) + QStringLiteral(" more");
    record.sourceURL = QStringLiteral("https://x/") + QString(3000, QLatin1Char('u'));
    const CaptureMetadata cut = record.normalized();
    EXPECT_EQ(cut.notes.size(), 10000);
    EXPECT_EQ(cut.recognizedText.size(), 30000);
    EXPECT_EQ(cut.collection, QString(79, QLatin1Char('c')));
    EXPECT_EQ(cut.sourceURL->size(), 2048);

    record.collection = QStringLiteral("  ");
    EXPECT_TRUE(record.normalized().collection.isEmpty());

    // One emoji with a skin tone is one character, two code points and four UTF-16 units.
    QString emoji;
    // One character past the limit: 40004 units go in and 40000 come out, with no emoji split. A
    // limit counted in UTF-16 units would keep only 2500 of them.
    for (int i = 0; i < 10001; ++i)
        emoji += QStringLiteral("👋🏽");
    record.notes = emoji;
    EXPECT_EQ(record.normalized().notes.size(), 10000 * 4);
}

TEST(CaptureMetadataTest, SearchTextJoinsEveryTextWithSpaces) {
    CaptureMetadata record;
    record.notes = QStringLiteral("hello");
    record.tags = {QStringLiteral("red")};
    // Four spaces stand between the words because empty texts still bring their separators.
    EXPECT_EQ(record.searchText(), QStringLiteral("hello    red"));
}

TEST(CaptureMetadataTest, RecordsRoundTripAndRequireTheirKeys) {
    CaptureMetadata record;
    record.notes = QStringLiteral("n");
    record.tags = {QStringLiteral("a"), QStringLiteral("b")};
    record.favorite = true;
    // UTC fixes the instant, so the number checked below doesn't depend on the machine's time
    // zone.
    record.reminder = QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    record.sourceURL = QStringLiteral("https://example.org/");
    const auto back = CaptureMetadata::fromJson(record.toJson());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, record);
    // The reminder is stored as seconds since the start of 2001 in UTC: 9497 days of 86400
    // seconds, plus 11045 seconds for 03:04:05, make 820551845.
    EXPECT_DOUBLE_EQ(record.toJson().value(QStringLiteral("reminder")).toDouble(), 820551845.0);

    // Text that isn't valid JSON turns into an empty object here, so a typo in a literal below
    // would look like a refused record.
    const auto parse = [](const char* json) {
        return CaptureMetadata::fromJson(QJsonDocument::fromJson(json).object());
    };
    // A null reminder and an absent sourceURL both read as unset.
    const auto bare = parse(R"({"notes":"","tags":[],"collection":"","favorite":false,"recognizedText":"",
                               "reminder":null})");
    ASSERT_TRUE(bare.has_value());
    EXPECT_FALSE(bare->reminder);
    EXPECT_FALSE(bare->sourceURL);
    // Refused are a record without tags, one with a number among its tags and one with text for
    // the favorite flag.
    EXPECT_FALSE(parse(R"({"notes":"","collection":"","favorite":false,"recognizedText":""})"));
    EXPECT_FALSE(parse(R"({"notes":"","tags":[1],"collection":"","favorite":false,"recognizedText":""})"));
    EXPECT_FALSE(parse(R"({"notes":"","tags":[],"collection":"","favorite":"yes","recognizedText":""})"));
}

TEST(CaptureMetadataTest, IndexNeedsItsThreeKeys) {
    CaptureLibraryIndex index;
    CaptureMetadata noted;
    noted.notes = QStringLiteral("x");
    index.records.insert(QStringLiteral("Shot.png"), noted);
    index.collections = {QStringLiteral("Trips")};
    const auto back = CaptureLibraryIndex::fromJson(index.toJson());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, index);
    EXPECT_FALSE(CaptureLibraryIndex::fromJson(R"({"version":1,"records":{}})"));
    // One bad entry refuses the whole index: the record of a.png has none of its keys.
    EXPECT_FALSE(CaptureLibraryIndex::fromJson(R"({"version":1,"records":{"a.png":{}},"collections":[]})"));
    EXPECT_FALSE(CaptureLibraryIndex::fromJson("not json"));
    // Version 2 is read and handed back unchanged, so a successful parse doesn't mean that the
    // version is 1.
    const auto later = CaptureLibraryIndex::fromJson(R"({"version":2,"records":{},"collections":[]})");
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->version, 2);
}

CaptureItem item(const QString& name, qint64 seconds, qint64 bytes = 0,
                 CaptureItem::Kind kind = CaptureItem::Kind::image) {
    return CaptureItem{QStringLiteral("/c/") + name, kind, QDateTime::fromSecsSinceEpoch(seconds), bytes, std::nullopt};
}

TEST(CaptureMetadataTest, ScopesAndSorts) {
    CaptureMetadata lines;
    lines.notes = QStringLiteral("\n\n");
    EXPECT_FALSE(includes(CaptureLibraryScope::notes, item(QStringLiteral("a.png"), 1), lines));
    CaptureMetadata past;
    // A reminder long past still counts for the reminders scope.
    past.reminder = QDateTime::fromSecsSinceEpoch(1);
    EXPECT_TRUE(includes(CaptureLibraryScope::reminders, item(QStringLiteral("a.png"), 1), past));
    EXPECT_TRUE(includes(CaptureLibraryScope::videos, item(QStringLiteral("a.mov"), 1, 0, CaptureItem::Kind::video), {}));
    EXPECT_FALSE(includes(CaptureLibraryScope::images, item(QStringLiteral("a.mov"), 1, 0, CaptureItem::Kind::video), {}));
    EXPECT_EQ(title(CaptureLibraryScope::videos), QStringLiteral("Recordings"));

    // In each row first must come before second. Equal dates under newest fall back to the name
    // with case counted, so Z.png precedes a.png. The name sort ignores case and reads digits as
    // numbers, so apple precedes Banana and 2 precedes 10. Size puts 900 bytes before 10.
    const struct {
        CaptureLibrarySort sort;
        CaptureItem first;
        CaptureItem second;
    } ordered[] = {
        {CaptureLibrarySort::newest, item(QStringLiteral("A shot.png"), 5), item(QStringLiteral("B shot.png"), 5)},
        {CaptureLibrarySort::newest, item(QStringLiteral("Z.png"), 5), item(QStringLiteral("a.png"), 5)},
        {CaptureLibrarySort::newest, item(QStringLiteral("b.png"), 6), item(QStringLiteral("a.png"), 5)},
        {CaptureLibrarySort::oldest, item(QStringLiteral("b.png"), 4), item(QStringLiteral("a.png"), 5)},
        {CaptureLibrarySort::name, item(QStringLiteral("Capture 2.png"), 1), item(QStringLiteral("Capture 10.png"), 1)},
        {CaptureLibrarySort::name, item(QStringLiteral("apple.png"), 1), item(QStringLiteral("Banana.png"), 1)},
        {CaptureLibrarySort::size, item(QStringLiteral("z.png"), 1, 900), item(QStringLiteral("a.png"), 1, 10)},
    };
    for (const auto& row : ordered) {
        EXPECT_TRUE(areInOrder(row.sort, row.first, row.second)) << title(row.sort).toStdString();
        // Without the reverse check, a comparison that answers true to everything would pass.
        EXPECT_FALSE(areInOrder(row.sort, row.second, row.first)) << title(row.sort).toStdString();
    }
    // An item must not precede its equal: std::sort needs a strict ordering and has undefined
    // behaviour without one.
    EXPECT_FALSE(areInOrder(CaptureLibrarySort::newest, item(QStringLiteral("a.png"), 1), item(QStringLiteral("a.png"), 1)));
}

} // namespace
} // namespace talvorn
