/*
 * Checks how shelf collections are turned into bytes and back, which archives are refused, and how
 * old items are cleared. Archives are built in memory from textItem and collectionOf, encoded,
 * decoded and compared, without touching a file. Refusals come from both sides: an archive that
 * breaks a rule cannot be encoded, and bytes that break one cannot be decoded. The last test
 * passes its own time to clearExpired, so no clock is involved.
 */
#include "TALVORN/files/shelf/ShelfArchive.h"
#include "TALVORN/files/shelf/ShelfRetention.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// `pinned` has three states: unset, true and false. Each call makes a new id, so two items with
// equal text still count as different.
ShelfItem textItem(const QString& text, double addedAt = 1'000, std::optional<bool> pinned = std::nullopt) {
    return ShelfItem{QUuid::createUuid(), QStringLiteral("Note"), text, addedAt, pinned};
}

// With `keeps` false the collection is temporary and its items stay out of the saved form. Ids are
// new on each call; a duplicate has to be made by copying.
ShelfCollection collectionOf(qsizetype items, bool keeps = true, const QString& name = QStringLiteral("Work")) {
    ShelfCollection collection{QUuid::createUuid(), name, keeps, {}};
    for (qsizetype i = 0; i < items; ++i)
        collection.items.append(textItem(QStringLiteral("item %1").arg(i)));
    return collection;
}

TEST(ShelfArchiveTest, everyKindOfItemSurvivesTheRoundTripExactly) {
    // The large number is 2^63 + 5, so it does not fit a signed 64-bit integer either.
    ShelfFileReference file{QByteArray("/home/me/a.txt"), QStringLiteral("/home/me/a.txt"), QStringLiteral("0000abcd-00000001"),
                            // Past 2^53, where a JSON number would lose the low bits.
                            quint64(9'223'372'036'854'775'813ULL), 1'700'000'000, 999'999'999, false};
    // Covers a text, a link and a file, and with them pinned as true, false and unset, so the
    // encoding must keep false apart from unset.
    ShelfCollection kept{QUuid::createUuid(), QStringLiteral("Kept"), true,
                         {textItem(QStringLiteral("hello\nworld"), 12.5, true),
                          ShelfItem{QUuid::createUuid(), QStringLiteral("example.org"), QUrl(QStringLiteral("https://example.org/a%20b?q=1")), 13, false},
                          ShelfItem{QUuid::createUuid(), QStringLiteral("a.txt"), file, 14, std::nullopt}}};
    const ShelfArchive archive{1, {kept}};
    const auto data = archive.encoded(false);
    ASSERT_TRUE(data.has_value()) << data.error().message.toStdString();
    const auto back = ShelfArchive::decoded(*data);
    ASSERT_TRUE(back.has_value()) << back.error().message.toStdString();
    EXPECT_EQ(*back, archive);
}

TEST(ShelfArchiveTest, theSavedFormLeavesTemporaryItemsOutButCountsThemAgainstTheLimit) {
    ShelfCollection temporary = collectionOf(3, false, QStringLiteral("Inbox"));
    ShelfCollection kept = collectionOf(2, true);
    const ShelfArchive archive{1, {temporary, kept}};
    const auto saved = ShelfArchive::decoded(*archive.encoded(false));
    ASSERT_TRUE(saved.has_value());
    // The temporary collection itself is still saved at its place; just its items are gone.
    // Encoding with true, two lines down, brings them back.
    EXPECT_TRUE(saved->collections.at(0).items.isEmpty());
    EXPECT_EQ(saved->collections.at(1).items, kept.items);
    EXPECT_EQ(ShelfArchive::decoded(*archive.encoded(true))->collections.at(0).items, temporary.items);

    // 40 texts of 60,000 bytes in a temporary collection: the saved form would be small, but what
    // is on screen no longer fits.
    ShelfCollection heavy{QUuid::createUuid(), QStringLiteral("Inbox"), false, {}};
    // The texts alone make 40 × 60,000 = 2,400,000 bytes, above the limit of 2,097,152. Forty
    // items are well below 200, so the size is what gets refused, with full() and not
    // invalidLibrary().
    for (int i = 0; i < 40; ++i)
        heavy.items.append(textItem(QString(60'000, QLatin1Char('x'))));
    EXPECT_EQ(ShelfArchive({1, {heavy}}).encoded(false).error(), ShelfError::full());
}

TEST(ShelfArchiveTest, archivesPastTheLimitsAreRefused) {
    // 20 × 10 = 200 items, which meets both limits exactly and must still pass.
    QList<ShelfCollection> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(collectionOf(10));
    QList<ShelfCollection> twentyOne = twenty;
    // The extra collection is empty, so the items stay at 200 and the number of collections alone
    // is too high.
    twentyOne.append(collectionOf(0));
    ShelfCollection duplicateItems = collectionOf(1);
    // The appended copy carries the same id as the first item, which is what makes it a duplicate.
    duplicateItems.items.append(duplicateItems.items.first());
    ShelfCollection sameId = collectionOf(0);

    struct Case {
        const char* name;
        ShelfArchive archive;
        bool valid;
    };
    // Limits are tried on both sides, such as names of 60 and 61 characters. Each refused row
    // breaks one rule, so a failure points to that rule.
    const Case cases[] = {
        {"20 collections of 200 items in all", {1, twenty}, true},
        {"21 collections", {1, twentyOne}, false},
        {"201 items in all", {1, {collectionOf(200), collectionOf(1)}}, false},
        {"version 2", {2, {collectionOf(0)}}, false},
        {"a blank name", {1, {collectionOf(0, true, QStringLiteral("  \n"))}}, false},
        {"a name of 60 characters", {1, {collectionOf(0, true, QString(60, QLatin1Char('n')))}}, true},
        {"a name of 61 characters", {1, {collectionOf(0, true, QString(61, QLatin1Char('n')))}}, false},
        {"an item twice", {1, {duplicateItems}}, false},
        {"a collection twice", {1, {sameId, sameId}}, false},
        {"an invalid item", {1, {ShelfCollection{QUuid::createUuid(), QStringLiteral("W"), true, {textItem(QStringLiteral(" "))}}}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.archive.isValid(), c.valid) << c.name;
        if (!c.valid) {
            EXPECT_EQ(c.archive.encoded(true).error(), ShelfError::invalidLibrary()) << c.name;
        }
    }
}

TEST(ShelfArchiveTest, dataThatIsNotAValidArchiveIsUnreadable) {
    const QByteArray good = *ShelfArchive{1, {collectionOf(1)}}.encoded(false);
    QJsonObject object = QJsonDocument::fromJson(good).object();
    // Returns the good archive with one field of its first item replaced. Qt's JSON objects and
    // arrays are values, so each changed level has to be put back into the one above it, from the
    // item out to the whole object.
    const auto withItemField = [&](const QString& key, const QJsonValue& value) {
        QJsonObject changed = object;
        QJsonArray collections = changed.value(QStringLiteral("collections")).toArray();
        QJsonObject collection = collections.at(0).toObject();
        QJsonArray items = collection.value(QStringLiteral("items")).toArray();
        QJsonObject item = items.at(0).toObject();
        item.insert(key, value);
        items.replace(0, item);
        collection.insert(QStringLiteral("items"), items);
        collections.replace(0, collection);
        changed.insert(QStringLiteral("collections"), collections);
        return QJsonDocument(changed).toJson();
    };
    QByteArray oversized = good;
    // Spaces after the end are still valid JSON, so the size is the sole reason to refuse. The
    // padding brings the total to byteLimit + 1, whatever the length of `good`.
    oversized.append(QByteArray(ShelfArchive::byteLimit + 1 - good.size(), ' '));
    const std::pair<const char*, QByteArray> cases[] = {
        {"not JSON", QByteArrayLiteral("{\"version\":")},
        {"a JSON string", QByteArrayLiteral("\"talvorn\"")},
        {"2,097,153 bytes", oversized},
        {"a date as text", withItemField(QStringLiteral("addedAt"), QStringLiteral("yesterday"))},
        {"pinned as a number", withItemField(QStringLiteral("pinned"), 1)},
        {"an unknown payload", withItemField(QStringLiteral("payload"), QJsonObject{{QStringLiteral("image"), QStringLiteral("x")}})},
        {"a link with a password", withItemField(QStringLiteral("payload"), QJsonObject{{QStringLiteral("link"), QStringLiteral("https://me:pw@example.org")}})},
    };
    // The unchanged bytes must decode, or the refusals below would prove nothing about the changed
    // fields.
    EXPECT_TRUE(ShelfArchive::decoded(good).has_value());
    for (const auto& [name, data] : cases)
        EXPECT_EQ(ShelfArchive::decoded(data).error(), ShelfError::invalidLibrary()) << name;
}

TEST(ShelfArchiveTest, clearingRemovesUnpinnedItemsFromTheirLimitOnAndKeepsTheOrder) {
    const double now = 100'000;
    ShelfCollection collection{QUuid::createUuid(), QStringLiteral("W"), true,
                               {textItem(QStringLiteral("just younger"), now - 3'599), textItem(QStringLiteral("exactly an hour"), now - 3'600),
                                textItem(QStringLiteral("old but pinned"), now - 90'000, true),
                                textItem(QStringLiteral("old, pinned false"), now - 90'000, false),
                                textItem(QStringLiteral("new"), now)}};
    // An age of 3,600 seconds has reached the limit and goes, while 3,599 stays. Pinned false
    // counts as unpinned, so that item goes too, which makes two; the pinned one stays at the same
    // age of 90,000.
    const auto hour = clearExpired(now, ShelfRetention::hour, {collection});
    EXPECT_EQ(hour.removed, 2);
    ASSERT_EQ(hour.collections.at(0).items.size(), 3);
    EXPECT_EQ(hour.collections.at(0).items.at(0).payload, collection.items.at(0).payload);
    // The pinned item moves up from index 2 to 1, because the one before it was removed.
    EXPECT_EQ(hour.collections.at(0).items.at(1).payload, collection.items.at(2).payload);
    // A day is 86,400 seconds, so of the unpinned items just the one aged 90,000 is past it.
    EXPECT_EQ(clearExpired(now, ShelfRetention::day, {collection}).removed, 1);
    EXPECT_EQ(clearExpired(now, ShelfRetention::always, {collection}).removed, 0);
    EXPECT_EQ(shelfRetention(QStringLiteral("week")), ShelfRetention::week);
    // The stored word differs from the enumerator's name here. Reading is case-sensitive, and an
    // unknown word such as "Week" gives no value instead of a default.
    EXPECT_EQ(storedText(ShelfRetention::always), QStringLiteral("forever"));
    EXPECT_FALSE(shelfRetention(QStringLiteral("Week")).has_value());
}

} // namespace
} // namespace talvorn
