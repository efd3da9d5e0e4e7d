/*
 * Checks how ClipboardLibrary::mergingImported takes a list of foreign entries into a library: it
 * drops invalid records and duplicates, applies retention and the size cap, and returns how many
 * imported entries stayed. The library is changed in place, so the tests look at both the returned
 * count and the entries left.
 */
#include "TALVORN/clipboard/store/ClipboardLibrary.h"
#include "tests/clipboard/store/ClipboardFixtures.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;

TEST(ClipboardImportMergeTest, OnlyTheNewestOfEqualCopiesComesInAndNothingAlreadyHere)
{
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    library.entries.append(textEntry(QStringLiteral("already"), fixtureNow - 100));
    // Surrounding white space does not count in the comparison: " twice" and "twice\n" are equal,
    // and "\talready " matches the entry already stored.
    const ClipboardEntry older = textEntry(QStringLiteral(" twice"), fixtureNow - 50);
    const ClipboardEntry newer = textEntry(QStringLiteral("twice\n"), fixtureNow - 10);
    const ClipboardEntry known = textEntry(QStringLiteral("\talready "), fixtureNow - 5);
    // Three come in and one stays. The newer "twice" wins over the older, and "already" is dropped
    // although its date is later than the stored one's.
    EXPECT_EQ(library.mergingImported({older, newer, known}, fixtureNow, 50, 24), 1);
    ASSERT_EQ(library.entries.size(), 2);
    EXPECT_EQ(library.entries.last().id, newer.id);
}

TEST(ClipboardImportMergeTest, LinksImagesAndFilesAreComparedByTheirContent)
{
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    library.entries.append(linkEntry(QStringLiteral("https://example.com/page?q=1"), fixtureNow - 100));
    const QByteArray png = pngBytes(2, 2);
    ClipboardEntry stored = imageEntry(png, 2, 2, fixtureNow - 100);
    // The stored entry has no bytes in memory, so the match with the imported image has to work
    // without them.
    stored.payload.asImage()->png.reset();
    library.entries.append(stored);
    // The first link differs in host case, trailing slash and fragment, and still counts as the
    // stored page. The second differs in its query and is new.
    const QList<ClipboardEntry> imported{
        linkEntry(QStringLiteral("https://EXAMPLE.com/page/?q=1#part"), fixtureNow - 3),
        linkEntry(QStringLiteral("https://example.com/page?q=2"), fixtureNow - 2),
        imageEntry(png, 2, 2, fixtureNow - 1),
    };
    EXPECT_EQ(library.mergingImported(imported, fixtureNow, 50, 24), 1) << "only the other query is new";
}

TEST(ClipboardImportMergeTest, InvalidRecordsAndFavoritesAreSkipped)
{
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    // Belonging to a collection is what makes an entry a favorite.
    ClipboardEntry favorite = textEntry(QStringLiteral("fav"), fixtureNow, library.collections.first().id);
    ClipboardEntry spaces = textEntry(QStringLiteral("spaces"));
    spaces.title = QStringLiteral("  ");
    ClipboardEntry longTitle = textEntry(QStringLiteral("long"));
    // One character over the longest title; the fitting entry below has exactly 512 and is the one
    // that comes in.
    longTitle.title = QString(513, QLatin1Char('t'));
    ClipboardEntry fitting = textEntry(QStringLiteral("fitting"));
    fitting.title = QString(512, QLatin1Char('t'));
    // One second past the latest valid date.
    ClipboardEntry late = textEntry(QStringLiteral("late"), ClipboardDate::fromUnix(ClipboardDate::latestUnix + 1));
    ClipboardEntry badContext = textEntry(QStringLiteral("context"));
    badContext.context = ClipboardContext{QStringLiteral("no dot"), QStringLiteral("App"), std::nullopt};
    EXPECT_EQ(library.mergingImported({favorite, spaces, longTitle, fitting, late, badContext}, fixtureNow, 50, 24), 1);
    ASSERT_EQ(library.entries.size(), 1);
    EXPECT_EQ(library.entries.first().id, fitting.id);

    // The latest valid date is itself valid; the retention decides whether such a record stays.
    ClipboardLibrary distant = ClipboardLibrary::makeNew();
    // Used as the entry's date and as now, so its age is zero and the 24 hours of retention cannot
    // remove it.
    const double latest = ClipboardDate::fromUnix(ClipboardDate::latestUnix);
    EXPECT_EQ(distant.mergingImported({textEntry(QStringLiteral("edge"), latest)}, latest, 50, 24), 1);
}

TEST(ClipboardImportMergeTest, PruningAndTheSizeCapDecideWhatStays)
{
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    const QUuid collection = library.collections.first().id;
    // 100,000 seconds are almost 28 hours, beyond the 24 passed below.
    library.entries.append(textEntry(QStringLiteral("old history"), fixtureNow - 100'000));
    EXPECT_EQ(library.mergingImported({}, fixtureNow, 50, 24), 0);
    EXPECT_TRUE(library.entries.isEmpty()) << "an empty import still prunes";

    // Eight 4 MiB favorite images hold the whole cap; imported history cannot stay beside them.
    for (int i = 0; i < 8; ++i) {
        // A tiny PNG with a byte count set by hand: the cap is reached without allocating the
        // megabytes, and a digest of its own keeps each image distinct.
        ClipboardEntry image = imageEntry(pngBytes(1, 1), 1, 1);
        image.collectionID = collection;
        image.payload.asImage()->png.reset();
        image.payload.asImage()->digest = QString(63, QLatin1Char('b')) + QString::number(i);
        image.payload.asImage()->byteCount = ClipboardImage::byteLimit + (i < 2 ? 2'000'000 : 0);
        library.entries.append(image);
    }
    const ClipboardEntry text = textEntry(QStringLiteral("imported"), fixtureNow - 1);
    // The text is the only entry that may be dropped to save space. Once it is gone the library is
    // still too large, and the merge has to end anyway.
    EXPECT_EQ(library.mergingImported({text}, fixtureNow, 50, 24), 0);
    EXPECT_EQ(library.entries.size(), 8) << "favorites over the cap all stay; the loop stops";

    ClipboardLibrary history = ClipboardLibrary::makeNew();
    const QString big(60'000, QLatin1Char('h'));
    // Dated from 1,000 seconds before now upwards, so each is newer than the imported ones, which
    // start at 2,000 seconds.
    for (int i = 0; i < 555; ++i)
        history.entries.append(textEntry(big + QString::number(i), fixtureNow - 1'000 + i));
    QList<ClipboardEntry> imported;
    for (int i = 0; i < 10; ++i)
        imported.append(textEntry(big + QStringLiteral("new%1").arg(i), fixtureNow - 2'000 + i));
    // 555 + 10 records of 60 kB pass the cap by six: the six oldest go, and they are imported ones.
    EXPECT_EQ(history.mergingImported(imported, fixtureNow, 1'000, 24), 4);
    EXPECT_EQ(history.entries.size(), 559);
    EXPECT_EQ(history.entries[555].id, imported[9].id) << "imported records come in newest first";
    EXPECT_EQ(history.entries[558].id, imported[6].id);
    EXPECT_LE(history.payloadByteCount(), ClipboardLibrary::payloadByteLimit);
}

} // namespace
} // namespace talvorn
