/*
 * Checks what a clipboard library accepts, how it is written to and read back from JSON, how
 * records are pruned and inserted, and which preferences are allowed. The tests mostly begin with
 * makeNew() or libraryWith() and append to the entries directly, which goes past the checks of
 * inserting() and so can also build libraries that break a rule. Refusals are told apart by
 * ClipboardError::Kind, so a test sees which check answered and not just that something failed.
 * Ages are seconds counted back from fixtureNow, and pruned() and inserting() get the current time
 * as an argument.
 */
#include "TALVORN/clipboard/store/ClipboardLibrary.h"
#include "TALVORN/clipboard/store/ClipboardRecordJson.h"
#include "TALVORN/clipboard/store/ClipboardRecordTexts.h"
#include "tests/clipboard/store/ClipboardFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Kind = ClipboardError::Kind;

// Needs a library with at least one collection, because first() may not be called on an empty
// list; makeNew() supplies one.
QUuid favorites(const ClipboardLibrary& library)
{
    return library.collections.first().id;
}

// What an insertion answered, in words: "added", "replaced", "already a favorite", or the error.
std::string outcome(const std::expected<std::optional<bool>, ClipboardError>& result)
{
    // The result has three layers: an error, a success without a value when a favorite already
    // holds the content, and a success whose bool tells a replaced record from a new one.
    if (!result)
        return result.error().message.toStdString();
    if (!*result)
        return "already a favorite";
    return **result ? "replaced" : "added";
}

// History comes first, each record one second older than the one before, and favorites follow in
// the first collection. Nothing is checked here, so counts over the limits can be built on
// purpose.
ClipboardLibrary libraryWith(int history, int favoriteCount)
{
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    for (int i = 0; i < history; ++i)
        library.entries.append(textEntry(QStringLiteral("history %1").arg(i), fixtureNow - i));
    for (int i = 0; i < favoriteCount; ++i)
        library.entries.append(textEntry(QStringLiteral("favorite %1").arg(i), fixtureNow, favorites(library)));
    return library;
}

TEST(ClipboardLibraryTest, ValidityLimits)
{
    EXPECT_TRUE(ClipboardLibrary::makeNew().isValid());
    // History and favorites have separate limits: 1,000 and 100 together pass, and one more of
    // either kind fails.
    EXPECT_TRUE(libraryWith(1'000, 100).isValid());
    EXPECT_FALSE(libraryWith(1'001, 100).isValid());
    EXPECT_FALSE(libraryWith(1'000, 101).isValid());

    ClipboardLibrary library = ClipboardLibrary::makeNew();
    library.collections.clear();
    EXPECT_FALSE(library.isValid());
    // Starts from the emptied list, so exactly 17 collections exist; each has its own id, which
    // leaves the count as the reason for the refusal.
    for (int i = 0; i < 17; ++i)
        library.collections.append({QUuid::createUuid(), QStringLiteral("Same name")});
    EXPECT_FALSE(library.isValid());
    library.collections.removeLast();
    EXPECT_TRUE(library.isValid()) << "sixteen collections, names may repeat";
    // Names may repeat but ids may not, since a favorite points to its collection by id.
    library.collections.last().id = library.collections.first().id;
    EXPECT_FALSE(library.isValid());

    library = ClipboardLibrary::makeNew();
    // 256 characters is the longest name allowed; the character added next makes 257. A name of
    // blanks alone counts as no name.
    library.collections.first().name = QString(256, QLatin1Char('n'));
    EXPECT_TRUE(library.isValid());
    library.collections.first().name += QLatin1Char('n');
    EXPECT_FALSE(library.isValid());
    library.collections.first().name = QStringLiteral("  ");
    EXPECT_FALSE(library.isValid());

    library = ClipboardLibrary::makeNew();
    // A record whose collection id matches none of the library's collections makes the whole
    // library invalid.
    library.entries.append(textEntry(QStringLiteral("orphan"), fixtureNow, QUuid::createUuid()));
    EXPECT_FALSE(library.isValid());
    library = libraryWith(2, 0);
    library.entries[1].id = library.entries[0].id;
    EXPECT_FALSE(library.isValid());
}

TEST(ClipboardLibraryTest, EncodingKeepsOnlyFavoritesWithoutRestartButValidatesEverything)
{
    ClipboardLibrary library = libraryWith(3, 2);
    const auto withHistory = library.encoded(true);
    const auto favoritesOnly = library.encoded(false);
    ASSERT_OK(withHistory);
    ASSERT_OK(favoritesOnly);
    // Three history records and two favorites give five with history kept and two without.
    EXPECT_EQ(ClipboardLibrary::decoded(*withHistory)->entries.size(), 5);
    EXPECT_EQ(ClipboardLibrary::decoded(*favoritesOnly)->entries.size(), 2);
    EXPECT_EQ(*ClipboardLibrary::decoded(*withHistory), library);
    EXPECT_TRUE(withHistory->startsWith("{\"collections\":[{\"id\":")) << "compact, keys sorted";

    // Record 0 is history, which encoded(false) leaves out, yet its blank title still stops the
    // encoding: the whole library is checked before records are dropped.
    library.entries[0].title = QStringLiteral(" ");
    EXPECT_EQ(library.encoded(false).error().kind, Kind::library);
}

TEST(ClipboardLibraryTest, EncodingAgainWritesWhatEncodingAfreshWritesWhateverChangedSince)
{
    // One set of saved texts carried through the edits a history sees, each encoding compared with a
    // fresh one: a record changed under the same id must never come out as it was.
    ClipboardLibrary library = libraryWith(4, 1);
    // Lives across all edits below, so a text saved in one round is there to be reused, or wrongly
    // reused, in the next.
    ClipboardRecordTexts texts;
    // Copied before any edit, because its id is needed again after the record itself has been
    // removed.
    const ClipboardEntry removed = library.entries[1];
    // The edits add up and their order matters. Indexes 0 to 3 are the history records from
    // libraryWith(); the new copy goes to the end, so index 1 is still the record copied above
    // when it is removed.
    const std::vector<std::pair<const char*, std::function<void()>>> edits{
        {"nothing changed", [] {}},
        {"a new copy", [&] { library.entries.append(textEntry(QStringLiteral("new copy"), fixtureNow + 1)); }},
        {"a record renamed", [&] { library.entries[0].title = QStringLiteral("Renamed"); }},
        {"a record's content changed", [&] { library.entries[2].payload = ClipboardPayload::text(QStringLiteral("other")); }},
        {"a record pinned", [&] { library.entries[3].collectionID = favorites(library); }},
        {"a record's source changed", [&] { library.entries[3].context = ClipboardContext{QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), std::nullopt}; }},
        {"a record removed", [&] { library.entries.removeAt(1); }},
        {"its id back with other content", [&] {
             ClipboardEntry again = textEntry(QStringLiteral("same id, new text"));
             again.id = removed.id;
             library.entries.append(again);
         }},
        {"an image with its bytes attached", [&] { library.entries.append(imageEntry(pngBytes(3, 2), 3, 2)); }},
        {"the same image without them", [&] { library = library.strippingImageData(); }},
    };
    for (const auto& [edit, apply] : edits) {
        apply();
        ASSERT_TRUE(library.isValid()) << edit;
        // Favorites only must come second: the size check after the loop relies on the last
        // encoding having left history out.
        for (const bool keepsHistory : {true, false}) {
            const auto fresh = library.encoded(keepsHistory);
            const auto again = library.encoded(keepsHistory, &texts);
            ASSERT_OK(fresh);
            ASSERT_OK(again);
            EXPECT_EQ(*again, *fresh) << edit << (keepsHistory ? ", history kept" : ", favorites only");
        }
    }
    // Only the favorites were written last: the history's texts are not kept after their records.
    qsizetype favoriteCount = 0;
    // Counts the favorite from libraryWith() and the record pinned along the way, so the expected
    // size follows the edits.
    for (const ClipboardEntry& entry : library.entries)
        favoriteCount += entry.isFavorite() ? 1 : 0;
    EXPECT_EQ(texts.size(), favoriteCount);
}

TEST(ClipboardLibraryTest, EncodingStopsAt48MiBCountingTheSealOverhead)
{
    // Control characters are written six bytes each ("\u0001"), so 32 MiB of payload can pass 48 MiB
    // of text. History records of one shape grow the text by a fixed step; ASCII in the last record
    // then sets the exact length.
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    // The favorite stays last because history is only prepended; sizedTo() later stretches this
    // record to reach the exact length.
    library.entries.append(textEntry(QStringLiteral("x"), fixtureNow, favorites(library)));
    const auto shaped = [] {
        // 10,000 control characters become 60,000 bytes of JSON but count far less as payload, so
        // the text limit is reached before the payload or record limits. The short fixed title
        // keeps every such record the same length.
        ClipboardEntry entry = textEntry(QString(10'000, QChar(1)) + QLatin1Char('v'));
        entry.title = QStringLiteral("v");
        return entry;
    };
    const qsizetype one = library.encoded(true)->size();
    library.entries.prepend(shaped());
    // The growth from one more history record, including the comma that separates it from the
    // next.
    const qsizetype step = library.encoded(true)->size() - one;
    const auto sizedTo = [&](qsizetype length) {
        ClipboardLibrary sized = library;
        // The favorite is counted in size(), so one + step * size() is the length after the next
        // prepend. The loop stops while at least 5,000 bytes are still open, and before history
        // could pass 1,000 records.
        while (sized.entries.size() < 1'000 && one + step * sized.entries.size() <= length - 5'000)
            sized.entries.prepend(shaped());
        // Each added ASCII letter is one byte of JSON, so appending this many to the original "x"
        // lands exactly on the wanted length.
        const qsizetype missing = length - sized.encoded(true)->size();
        sized.entries.last().payload = ClipboardPayload::text(QStringLiteral("x") + QString(missing, QLatin1Char('x')));
        return sized;
    };
    // 48 MiB is 50,331,648 bytes; 55 of them are held back for the seal, which leaves 50,331,593
    // for the text.
    const ClipboardLibrary fits = sizedTo(50'331'593);
    ASSERT_TRUE(fits.isValid());
    ASSERT_OK(fits.encoded(true));
    EXPECT_EQ(fits.encoded(true)->size(), 50'331'593);
    const ClipboardLibrary over = sizedTo(50'331'594);
    // The library itself is valid, so the error below can only come from the one byte too many.
    ASSERT_TRUE(over.isValid());
    EXPECT_EQ(over.encoded(true).error().kind, Kind::full);
}

TEST(ClipboardLibraryTest, DecodingReadsFormatOneAndRefusesOtherVersionsAndOversizedText)
{
    const QByteArray png = pngBytes(2, 2);
    const QByteArray base64 = png.toBase64();
    // The collection id is written in upper case and the entry id below in lower case; decoding
    // has to take both.
    const QByteArray collection = "{\"id\":\"" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1()
                                  + "\",\"name\":\"Favorites\"}";
    const auto document = [&](int version, bool withBytes) {
        // An image either carries its bytes inline as base64, or only names them by a digest and a
        // byte count.
        const QByteArray image = withBytes ? "{\"width\":2,\"height\":2,\"png\":\"" + base64 + "\"}"
                                           : "{\"width\":2,\"height\":2,\"digest\":\"" + QString(64, QLatin1Char('a')).toLatin1() + "\",\"bytes\":5}";
        return "{\"version\":" + QByteArray::number(version) + ",\"collections\":[" + collection
               + "],\"entries\":[{\"id\":\"" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1()
               + "\",\"title\":\"Image\",\"createdAt\":700000000.5,\"payload\":{\"image\":{\"_0\":" + image + "}}}]}";
    };
    // Format one with inline bytes is read as version 2 and keeps the bytes. Without them it is
    // refused, though the same image is fine in format two.
    const auto upgraded = ClipboardLibrary::decoded(document(1, true));
    ASSERT_OK(upgraded);
    EXPECT_EQ(upgraded->version, 2);
    EXPECT_EQ(upgraded->entries.first().payload.asImage()->png, png);
    EXPECT_EQ(ClipboardLibrary::decoded(document(1, false)).error().kind, Kind::library);
    EXPECT_OK(ClipboardLibrary::decoded(document(2, false)));
    EXPECT_EQ(ClipboardLibrary::decoded(document(3, false)).error().kind, Kind::library);
    // Text that does not parse, or lacks a required key, is a decoding error; a document that
    // parses but breaks a rule is a library error.
    EXPECT_EQ(ClipboardLibrary::decoded("not json").error().kind, Kind::decoding);
    EXPECT_EQ(ClipboardLibrary::decoded("{\"version\":2,\"entries\":[]}").error().kind, Kind::decoding);
    // Ten thousand open brackets must end in an ordinary error and not in unbounded recursion.
    EXPECT_EQ(ClipboardLibrary::decoded(QByteArray(10'000, '[')).error().kind, Kind::decoding);
    // Blanks alone are no JSON either, so getting the library error here shows that the length is
    // checked before parsing.
    EXPECT_EQ(ClipboardLibrary::decoded(QByteArray(ClipboardLibrary::savedByteLimit + 1, ' ')).error().kind,
              Kind::library);
}

TEST(ClipboardLibraryTest, PruningByAgeAndCountKeepsFavorites)
{
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    const QUuid collection = favorites(library);
    // 24 hours are 86,400 seconds: a record of exactly that age goes, one a second younger stays.
    // Negative ages lie in the future, where 60 seconds ahead is tolerated and 61 is not.
    const struct {
        double age;
        bool stays;
    } ages[] = {{86'400, false}, {86'399, true}, {-60, true}, {-61, false}};
    for (const auto& age : ages)
        library.entries.append(textEntry(QString::number(age.age), fixtureNow - age.age));
    library.entries.append(textEntry(QStringLiteral("old favorite"), fixtureNow - 1e9, collection));
    library.pruned(fixtureNow, 50, 24);
    QStringList left;
    for (const ClipboardEntry& entry : library.entries)
        left.append(entry.title);
    EXPECT_EQ(left, (QStringList{QStringLiteral("86399"), QStringLiteral("-60"), QStringLiteral("old favorite")}));

    // Sixty history records in scrambled order: the ten earliest go, wherever they stand.
    library = ClipboardLibrary::makeNew();
    // 37 and 60 share no factor, so each age from 0 to 59 occurs once: i = 1 gives 37, i = 2 gives
    // 14. With 50 allowed, ages 50 to 59 must go.
    for (int i = 0; i < 60; ++i)
        library.entries.append(textEntry(QString::number(i), fixtureNow - ((i * 37) % 60)));
    library.entries.append(textEntry(QStringLiteral("favorite"), fixtureNow - 5'000, collection));
    library.pruned(fixtureNow, 50, 24);
    // Fifty history records plus the favorite, which does not use up a place.
    EXPECT_EQ(library.entries.size(), 51);
    for (const ClipboardEntry& entry : library.entries)
        EXPECT_TRUE(entry.isFavorite() || fixtureNow - entry.createdAt < 50) << entry.title.toStdString();
}

TEST(ClipboardLibraryTest, InsertingARepeatKeepsTheEarlierIdAndACustomTitle)
{
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    const ClipboardPreferences preferences;
    ClipboardEntry first = textEntry(QStringLiteral("hello\n"), fixtureNow - 10);
    ASSERT_EQ(outcome(library.inserting(first, fixtureNow - 10, preferences)), "added");
    // Stands after the first record, so the next insertion can show that a repeat moves to the
    // end.
    library.entries.append(textEntry(QStringLiteral("other"), fixtureNow - 5));

    // Differs from the first copy only in the blanks around the word, which are ignored when
    // looking for a repeat; the record still takes over the new text as it is.
    ClipboardEntry again = textEntry(QStringLiteral(" hello"), fixtureNow);
    ASSERT_EQ(outcome(library.inserting(again, fixtureNow, preferences)), "replaced");
    ASSERT_EQ(library.entries.size(), 2);
    EXPECT_EQ(library.entries.last().id, first.id);
    EXPECT_EQ(*library.entries.last().payload.asText(), QStringLiteral(" hello"));
    EXPECT_EQ(library.entries.last().title, again.title) << "the default title follows the new copy";

    // A title that was changed by the user must outlive the next repeat, unlike the default one
    // above.
    library.entries.last().title = QStringLiteral("Greeting");
    ASSERT_EQ(outcome(library.inserting(textEntry(QStringLiteral("hello"), fixtureNow), fixtureNow, preferences)),
              "replaced");
    EXPECT_EQ(library.entries.last().title, QStringLiteral("Greeting"));
}

TEST(ClipboardLibraryTest, ACopyOfAFavoriteAddsNothingAndRefusalsChangeNothing)
{
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    library.entries.append(textEntry(QStringLiteral("fav"), fixtureNow, favorites(library)));
    const ClipboardPreferences preferences;
    EXPECT_EQ(outcome(library.inserting(textEntry(QStringLiteral(" fav\n"), fixtureNow), fixtureNow, preferences)),
              "already a favorite");
    EXPECT_EQ(library.entries.size(), 1);

    const ClipboardLibrary before = library;
    // A new copy may not arrive already assigned to a collection; favorites are not made through
    // inserting().
    EXPECT_EQ(library.inserting(textEntry(QStringLiteral("x"), fixtureNow, favorites(library)), fixtureNow, preferences)
                  .error()
                  .kind,
              Kind::item);
    ClipboardPreferences invalid;
    invalid.maximumItems = 0;
    EXPECT_EQ(library.inserting(textEntry(QStringLiteral("x")), fixtureNow, invalid).error().kind, Kind::item);
    EXPECT_EQ(library, before);
}

TEST(ClipboardLibraryTest, TheSizeRuleDropsOldestHistoryAndARefusedCopyCostsNoHistory)
{
    const QString big(60'000, QLatin1Char('a'));
    ClipboardPreferences preferences;
    // Raised so that the item count, at most 560 here, does not drop anything before the size rule
    // does.
    preferences.maximumItems = 1'000;
    // 555 history texts of about 60 kB: 33.3 MB of the 33.55 MB cap.
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    for (int i = 0; i < 555; ++i)
        library.entries.append(textEntry(big + QString::number(i), fixtureNow - 1'000 + i));
    ASSERT_TRUE(library.isValid());
    const QUuid oldest = library.entries.first().id;
    // About 253 kB are free and each new text takes 60,004 bytes, so four fit and the fifth pushes
    // out the oldest record.
    for (int i = 0; i < 5; ++i)
        ASSERT_OK(library.inserting(textEntry(big + QStringLiteral("new%1").arg(i), fixtureNow), fixtureNow, preferences));
    EXPECT_LE(library.payloadByteCount(), ClipboardLibrary::payloadByteLimit);
    EXPECT_NE(library.entries.first().id, oldest) << "the oldest history went first";
    EXPECT_EQ(*library.entries.last().payload.asText(), big + QStringLiteral("new4"));

    // Favorite images fill the cap: seven of 4 MiB and one 100 bytes short of that.
    ClipboardLibrary crowded = ClipboardLibrary::makeNew();
    for (int i = 0; i < 8; ++i) {
        ClipboardEntry favorite = imageEntry(pngBytes(2, 2), 2, 2);
        favorite.collectionID = favorites(crowded);
        ClipboardImage& image = *favorite.payload.asImage();
        // Without bytes the record's size is whatever byteCount says, so nearly 32 MiB can be
        // claimed without allocating it. The digests differ in their last character, which keeps
        // the images distinct.
        image.png.reset();
        image.digest = QString(63, QLatin1Char('a')) + QString::number(i);
        image.byteCount = ClipboardImage::byteLimit - (i == 7 ? 100 : 0);
        crowded.entries.append(favorite);
    }
    crowded.entries.append(textEntry(QStringLiteral("history stays"), fixtureNow - 1));
    ASSERT_TRUE(crowded.isValid());
    const ClipboardLibrary before = crowded;
    // Favorites leave 100 bytes, so 200 cannot fit even with all history dropped. This must be
    // found out before any history is removed.
    const auto refused = crowded.inserting(textEntry(QString(200, QLatin1Char('z'))), fixtureNow, preferences);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::full);
    EXPECT_EQ(crowded, before) << "a refused copy leaves the library exactly as it was";
}

TEST(ClipboardLibraryTest, PreferencesDefaultsChecksAndJson)
{
    const ClipboardPreferences defaults;
    EXPECT_TRUE(defaults.isValid());
    for (const char* desktopId : {"org.keepassxc.KeePassXC", "com.bitwarden.desktop", "com.onepassword.OnePassword",
                                  "org.gnome.seahorse.Application", "org.kde.kwalletmanager5"})
        EXPECT_TRUE(defaults.excludedBundleIDs.contains(QString::fromLatin1(desktopId))) << desktopId;
    // Compares the ids in lower case: two spellings of one id would fold together and make this
    // set smaller.
    QSet<QString> folded;
    for (const QString& identifier : defaults.excludedBundleIDs)
        folded.insert(identifier.toLower());
    EXPECT_EQ(folded.size(), defaults.excludedBundleIDs.size()) << "no manager is listed twice";
    // Every change is applied to fresh defaults, which were found valid above, so a refusal comes
    // from that change alone.
    const auto with = [](auto change) {
        ClipboardPreferences preferences;
        change(preferences);
        return preferences.isValid();
    };
    EXPECT_FALSE(with([](ClipboardPreferences& p) { p.maximumItems = 0; }));
    EXPECT_FALSE(with([](ClipboardPreferences& p) { p.maximumItems = 1'001; }));
    EXPECT_FALSE(with([](ClipboardPreferences& p) { p.retentionHours = 0; }));
    // 365 days are 8,760 hours, so this is one hour over a year.
    EXPECT_FALSE(with([](ClipboardPreferences& p) { p.retentionHours = 8'761; }));
    EXPECT_FALSE(with([](ClipboardPreferences& p) { p.excludedBundleIDs.insert(QStringLiteral("nodot")); }));
    EXPECT_FALSE(with([](ClipboardPreferences& p) {
        // These ids are well formed, each with a dot, so it is their number that is refused.
        for (int i = 0; i < 101; ++i)
            p.excludedBundleIDs.insert(QStringLiteral("a.b%1").arg(i));
    }));
    // Allowing no kind at all is a valid choice, not an error.
    EXPECT_TRUE(with([](ClipboardPreferences& p) { p.allowedKinds.clear(); }));

    ClipboardPreferences changed;
    changed.maximumItems = 7;
    changed.keepsHistoryAfterRestart = true;
    changed.allowedKinds = {ClipboardKind::link};
    EXPECT_EQ(ClipboardPreferences::fromJson(changed.toJson()), changed);
    // Every key is present, so the unknown kind alone causes the refusal. In the next case the
    // missing keys are not filled in with defaults.
    EXPECT_FALSE(ClipboardPreferences::fromJson(
        R"({"maximumItems":1,"retentionHours":1,"keepsHistoryAfterRestart":false,"excludedBundleIDs":[],"allowedKinds":["Sound"]})"));
    EXPECT_FALSE(ClipboardPreferences::fromJson(R"({"maximumItems":1})"));
}

TEST(ClipboardLibraryTest, ImagesAndStripping)
{
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    const QByteArray png = pngBytes(4, 3);
    library.entries.append(imageEntry(png, 4, 3));
    library.entries.append(textEntry(QStringLiteral("t")));
    ASSERT_EQ(library.images().size(), 1);
    EXPECT_TRUE(library.images().first().png);
    // Stripping returns a copy; the library keeps its bytes, which verifyImages() reads below.
    EXPECT_FALSE(library.strippingImageData().images().first().png);
    // Equality does not depend on whether the image bytes are attached, so comparing libraries
    // cannot show that bytes are gone.
    EXPECT_EQ(library.strippingImageData(), library);
    EXPECT_OK(library.verifyImages());
    // The PNG is still 4 by 3, so the recorded width now contradicts the bytes.
    library.entries.first().payload.asImage()->width = 5;
    EXPECT_EQ(library.verifyImages().error().kind, Kind::library) << "bytes of another size than recorded";
}

} // namespace
} // namespace talvorn
