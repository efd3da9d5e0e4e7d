/*
 * Checks the clipboard records themselves: which values are valid, how records are titled,
 * searched and compared, and whether they come back from JSON as they were. The validity tests
 * start from a good record and change it step by step, so that a refusal can be traced to one
 * cause. Saving has two routes to the same text, a JSON tree that is then written out and a writer
 * that fills a buffer directly, and the tests hold the second to the first byte for byte. Equality
 * of images leaves out their PNG bytes, so where those matter they are checked separately.
 */
#include "TALVORN/clipboard/store/ClipboardError.h"
#include "TALVORN/clipboard/store/ClipboardJsonWriter.h"
#include "TALVORN/clipboard/store/ClipboardLibrary.h"
#include "TALVORN/clipboard/store/ClipboardRecordJson.h"
#include "TALVORN/clipboard/store/ClipboardText.h"
#include "tests/clipboard/store/ClipboardFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvorn {
namespace {

using namespace talvorn::testing;

// With its default size this image passes validation: 64 lower-case hex digits, a byte count of
// 100 and no PNG attached. A test that attaches bytes needs exactly 100 of them.
ClipboardImage validImage(qint64 width = 10, qint64 height = 10)
{
    return {QString(64, QLatin1Char('a')), 100, width, height, std::nullopt};
}

TEST(ClipboardRecordsTest, TextPayloadsAreValidUpTo64KiBOfUtf8AndNeverBlank)
{
    EXPECT_FALSE(ClipboardPayload::text(QStringLiteral("  \n \t\n")).isValid());
    // One visible character padded with spaces to exactly 65,536 bytes, then one byte more.
    const QString exact = QStringLiteral("é") + QString(65'534, QLatin1Char(' '));
    // The limit is in UTF-8 bytes, not characters: é takes two, so 2 + 65,534 = 65,536 bytes come
    // from a string of 65,535 characters.
    ASSERT_EQ(ClipboardText::utf8Length(exact), 65'536);
    EXPECT_TRUE(ClipboardPayload::text(exact).isValid());
    EXPECT_FALSE(ClipboardPayload::text(exact + QLatin1Char(' ')).isValid());
}

TEST(ClipboardRecordsTest, EntryTitleAndDateLimits)
{
    ClipboardEntry entry = textEntry(QStringLiteral("hello"));
    EXPECT_TRUE(entry.isValid());
    entry.title = QStringLiteral("   ");
    EXPECT_FALSE(entry.isValid());
    entry.title = QStringLiteral("x") + QString(512, QLatin1Char(' '));
    EXPECT_FALSE(entry.isValid()) << "513 bytes, although its trimmed form is one";
    entry.title = QString(512, QLatin1Char('x'));
    EXPECT_TRUE(entry.isValid());

    // Both ends belong to the range, and one second beyond either is refused. NaN compares false
    // with everything, so a check that merely asks whether a date is too early or too late would
    // let it through.
    const struct {
        double unix;
        bool valid;
    } dates[] = {{-62'135'596'800.0, true}, {-62'135'596'801.0, false}, {253'402'300'799.0, true},
                 {253'402'300'800.0, false}, {std::nan(""), false}};
    for (const auto& date : dates) {
        // The entry still has its valid title of 512 characters, so the date alone decides.
        entry.createdAt = ClipboardDate::fromUnix(date.unix);
        EXPECT_EQ(entry.isValid(), date.valid) << date.unix;
    }
}

TEST(ClipboardRecordsTest, ImageLimits)
{
    // Area and side are limited separately. 24,000 × 1,000 is exactly 24,000,000 pixels, while
    // 24,000 × 1,001 is 24,024,000 and 4,899 × 4,899 is 24,000,201. The strip of 1 × 24,001 has
    // few pixels but too long a side.
    const struct {
        qint64 width, height;
        bool valid;
    } sizes[] = {{24'000, 1'000, true}, {24'000, 1'001, false}, {1, 24'001, false}, {4'899, 4'899, false}, {0, 5, false}};
    for (const auto& size : sizes)
        EXPECT_EQ(validImage(size.width, size.height).isValid(), size.valid) << size.width << "x" << size.height;

    ClipboardImage image = validImage();
    image.digest[3] = QLatin1Char('A');
    EXPECT_FALSE(image.isValid()) << "upper-case hex";
    // Starts again from a valid image, so the upper-case digit from the last check cannot be what
    // refuses this one.
    image = validImage();
    image.digest.chop(1);
    EXPECT_FALSE(image.isValid()) << "63 characters";
    image = validImage();
    image.png = QByteArray(99, 'x');
    EXPECT_FALSE(image.isValid()) << "bytes one short of byteCount";
    image.png = QByteArray(100, 'x');
    EXPECT_TRUE(image.isValid());
    image.byteCount = ClipboardImage::byteLimit + 1;
    // The 100 attached bytes are removed, because their mismatch with the new count would refuse
    // the image by itself and leave the limit untested.
    image.png.reset();
    EXPECT_FALSE(image.isValid());
}

TEST(ClipboardRecordsTest, FileReferenceLimits)
{
    ClipboardPayload::Files files;
    EXPECT_FALSE(ClipboardPayload::files(files).isValid());
    // Twenty references are the most a payload may hold. Their numbers run from 1 to 20, so none
    // is zero and none repeats.
    for (int i = 0; i < 20; ++i)
        files.append(fileReference(QStringLiteral("/tmp/f%1").arg(i), quint64(i + 1)));
    EXPECT_TRUE(ClipboardPayload::files(files).isValid());
    files.append(fileReference(QStringLiteral("/tmp/f21")));
    EXPECT_FALSE(ClipboardPayload::files(files).isValid());

    // Applies one change to an otherwise valid reference, as the accepted case below confirms, so
    // a refusal is due to that change.
    const auto with = [](auto change) {
        ShelfFileReference reference = fileReference(QStringLiteral("/tmp/a"));
        change(reference);
        return ClipboardPayload::files({reference}).isValid();
    };
    EXPECT_FALSE(with([](ShelfFileReference& r) { r.lastKnownPath = QStringLiteral("tmp/a"); }));
    EXPECT_FALSE(with([](ShelfFileReference& r) { r.inode = 0; }));
    // The nanoseconds are the part below a full second, so they end at 999,999,999; a whole
    // billion would belong in the seconds.
    EXPECT_FALSE(with([](ShelfFileReference& r) { r.birthNanoseconds = 1'000'000'000; }));
    EXPECT_TRUE(with([](ShelfFileReference& r) { r.birthNanoseconds = 999'999'999; }));
    EXPECT_FALSE(with([](ShelfFileReference& r) { r.volume = QString(1'025, QLatin1Char('v')); }));
}

TEST(ClipboardRecordsTest, LinksMustBeSafeWebLinks)
{
    // Plain http passes as well as https, and an upper-case scheme is no obstacle. Another scheme,
    // a user name before the host, or no host at all refuses the link.
    const struct {
        const char* link;
        bool valid;
    } links[] = {{"HTTPS://example.com/a", true},     {"ftp://example.com/a", false},
                 {"https://user@example.com/", false}, {"https:///path", false},
                 {"http://example.com/", true}};
    for (const auto& link : links)
        EXPECT_EQ(ClipboardPayload::link(QUrl(QString::fromLatin1(link.link))).isValid(), link.valid) << link.link;
    const QString prefix = QStringLiteral("https://example.com/");
    // The prefix counts towards the length, so the filler is shortened by its 20 characters: 8,193
    // in total is refused and 8,192 accepted.
    EXPECT_FALSE(ClipboardPayload::link(QUrl(prefix + QString(8'193 - prefix.size(), QLatin1Char('a')))).isValid());
    EXPECT_TRUE(ClipboardPayload::link(QUrl(prefix + QString(8'192 - prefix.size(), QLatin1Char('a')))).isValid());
}

TEST(ClipboardRecordsTest, ContextsNeedAValidIdentifierAndName)
{
    // The extra parentheses keep the preprocessor from taking the commas inside the braces for
    // macro arguments.
    EXPECT_TRUE((ClipboardContext{QStringLiteral("org.gnome.gedit"), QStringLiteral("Text Editor"), QString()}).isValid());
    // The refused contexts have, in turn, an identifier without a dot, an identifier with a space,
    // and an empty name.
    EXPECT_FALSE((ClipboardContext{QStringLiteral("gedit"), QStringLiteral("Editor"), std::nullopt}).isValid());
    EXPECT_FALSE((ClipboardContext{QStringLiteral("org.gnome gedit"), QStringLiteral("Editor"), std::nullopt}).isValid());
    EXPECT_FALSE((ClipboardContext{QStringLiteral("org.gnome.gedit"), QString(), std::nullopt}).isValid());
}

TEST(ClipboardRecordsTest, DefaultTitles)
{
    // A text is titled by its first line that is not blank, with leading spaces kept and at most
    // 80 characters; without such a line a fixed word is used. U+2028 ends a line just as a
    // newline does.
    const struct {
        ClipboardPayload payload;
        QString title;
    } cases[] = {
        {ClipboardPayload::text(QStringLiteral("\n\n  first\nsecond")), QStringLiteral("  first")},
        {ClipboardPayload::text(QStringLiteral("\r\n")), QStringLiteral("Text")},
        {ClipboardPayload::text(QString(81, QLatin1Char('x'))), QString(80, QLatin1Char('x'))},
        {ClipboardPayload::text(QStringLiteral("a\u2028b")), QStringLiteral("a")},
        {ClipboardPayload::link(QUrl(QStringLiteral("https://www.shop.www.example.com/"))), QStringLiteral("shop.example.com")},
        {ClipboardPayload::link(QUrl(QStringLiteral("https://example.com/docs/a?q=1#top"))), QStringLiteral("example.com/docs/a")},
        {ClipboardPayload::image(validImage(640, 480)), QStringLiteral("Image · 640 × 480")},
        {ClipboardPayload::files({fileReference(QStringLiteral("/home/me/report.pdf"))}), QStringLiteral("report.pdf")},
        {ClipboardPayload::files({fileReference(QStringLiteral("/a")), fileReference(QStringLiteral("/b"))}),
         QStringLiteral("2 File References")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.payload.defaultTitle(), c.title);
}

TEST(ClipboardRecordsTest, HistoryLinksShowTheirOwnTitleFavoritesTheStoredOne)
{
    ClipboardEntry entry = linkEntry(QStringLiteral("https://example.com/page"));
    entry.title = QStringLiteral("My title");
    EXPECT_EQ(entry.displayTitle(), QStringLiteral("example.com/page"));
    // Belonging to a collection makes the entry a favorite. The stored title then shows, so it has
    // to be kept even while a history link does not display it.
    entry.collectionID = QUuid::createUuid();
    EXPECT_EQ(entry.displayTitle(), QStringLiteral("My title"));
}

TEST(ClipboardRecordsTest, MatchingNeedsEveryWordFoldedAndTheKind)
{
    ClipboardEntry entry = textEntry(QStringLiteral("Crème brûlée recipe"));
    // The name in the second field can be searched, but the identifier in the third cannot: the
    // query for hidden below must find nothing.
    entry.context = ClipboardContext{QStringLiteral("org.example.Notes"), QStringLiteral("Notes"),
                                     QStringLiteral("org.hidden.source")};
    EXPECT_TRUE(entry.matches(QStringLiteral("   ")));
    // Case in the query and accents in the entry are folded away, so BRULEE finds brûlée. In the
    // next query creme is found and pie is not, and one missing word is enough to refuse.
    EXPECT_TRUE(entry.matches(QStringLiteral("creme BRULEE")));
    EXPECT_FALSE(entry.matches(QStringLiteral("creme pie")));
    EXPECT_TRUE(entry.matches(QStringLiteral("notes")));
    EXPECT_FALSE(entry.matches(QStringLiteral("hidden")));
    // The kind is a condition of its own: even an empty query does not match a text when images
    // are asked for.
    EXPECT_FALSE(entry.matches(QString(), ClipboardKind::image));
    EXPECT_TRUE(entry.matches(QStringLiteral("recipe"), ClipboardKind::text));
}

TEST(ClipboardRecordsTest, SameContent)
{
    const auto text = [](const char* t) { return ClipboardPayload::text(QString::fromUtf8(t)); };
    const auto link = [](const char* l) { return ClipboardPayload::link(QUrl(QString::fromUtf8(l))); };
    // White space around a text does not count, but letter case does.
    EXPECT_TRUE(text(" hello\n").isSameContent(text("hello")));
    EXPECT_FALSE(text("Hello").isSameContent(text("hello")));
    // Host case, a trailing slash and the fragment make no difference to a link, while the query
    // does. The kind counts as well: a text that spells out a link is not the same content as that
    // link.
    EXPECT_TRUE(link("https://EXAMPLE.com/a/#x").isSameContent(link("https://example.com/a")));
    EXPECT_FALSE(link("https://example.com/a?q=1").isSameContent(link("https://example.com/a?q=2")));
    EXPECT_FALSE(text("https://example.com").isSameContent(link("https://example.com")));
    ClipboardImage withBytes = validImage();
    withBytes.png = QByteArray(100, 'x');
    EXPECT_TRUE(ClipboardPayload::image(withBytes).isSameContent(ClipboardPayload::image(validImage())));
    // Plain equality ignores the attached bytes too. A test that cares about them must look at png
    // itself, since comparing images or payloads would not notice their loss.
    EXPECT_EQ(ClipboardPayload::image(withBytes), ClipboardPayload::image(validImage()));
}

TEST(ClipboardRecordsTest, ImagesMeetTheirBytesOnlyWhenCountAndDigestAgree)
{
    const QByteArray png = pngBytes(3, 2);
    const ClipboardImage image = ClipboardImage::fromPNG(png, 3, 2);
    EXPECT_EQ(image.digest.size(), 64);
    EXPECT_EQ(image.byteCount, png.size());
    ClipboardImage stored = image;
    // Leaves the record with its count and digest but no bytes, which is how an image is written
    // to JSON.
    stored.png.reset();
    ASSERT_OK(stored.attachingData(png));
    EXPECT_EQ(*stored.attachingData(png)->png, png);
    QByteArray changed = png;
    // The length stays the same, so the digest has to catch this change; the three bytes in the
    // next check already disagree with the count.
    changed[changed.size() - 1] = char(changed.back() ^ 1);
    EXPECT_EQ(stored.attachingData(changed).error().kind, ClipboardError::Kind::storage);
    EXPECT_EQ(stored.attachingData(png.left(3)).error().kind, ClipboardError::Kind::storage);
}

TEST(ClipboardRecordsTest, JsonOfAPayloadHasExactlyOneCaseAndImagesNeverCarryTheirBytes)
{
    const auto parsed = [](const char* text) { return ClipboardRecordJson::payloadFromJson(nlohmann::json::parse(text)); };
    // Two known cases in one object are ambiguous and refused, and an object with no known case is
    // refused too. An unknown key beside a known one is passed over.
    const auto both = parsed(R"({"text":{"_0":"a"},"link":{"_0":"https://a.com"}})");
    ASSERT_FALSE(both);
    EXPECT_EQ(both.error().message, QStringLiteral("Invalid number of keys found, expected one."));
    EXPECT_FALSE(parsed(R"({"other":{"_0":"a"}})"));
    ASSERT_OK(parsed(R"({"text":{"_0":"a"},"other":1})"));

    const QByteArray png = pngBytes(2, 2);
    // This form carries the PNG inline without digest or byte count. Both have to be worked out
    // from the decoded bytes for the image to equal the one made by fromPNG.
    const std::string old = R"({"image":{"_0":{"width":2,"height":2,"png":")" + png.toBase64().toStdString() + R"("}}})";
    const auto image = ClipboardRecordJson::payloadFromJson(nlohmann::json::parse(old));
    ASSERT_OK(image);
    ASSERT_TRUE(image->asImage()->png);
    EXPECT_EQ(*image->asImage(), ClipboardImage::fromPNG(png, 2, 2));

    const nlohmann::json written = ClipboardRecordJson::toJson(*image);
    EXPECT_FALSE(written["image"]["_0"].contains("png"));
    EXPECT_EQ(written["image"]["_0"]["bytes"], png.size());
}

TEST(ClipboardRecordsTest, EntriesRoundTripThroughJsonWithFullUnsignedInodes)
{
    ShelfFileReference reference = fileReference(QStringLiteral("/home/me/a"));
    // This value, 18,446,744,073,709,551,615, fits neither a signed 64-bit integer nor a double
    // exactly, so a detour through either on the way to or from JSON would change it.
    reference.inode = std::numeric_limits<quint64>::max();
    ClipboardEntry entry{QUuid::createUuid(), QStringLiteral("title"), ClipboardPayload::files({reference}),
                         fixtureNow + 0.123456789,
                         ClipboardContext{QStringLiteral("org.a.b"), QStringLiteral("A"), QStringLiteral("org.c.d")},
                         QUuid::createUuid()};
    const QByteArray text = ClipboardRecordJson::write(ClipboardRecordJson::toJson(entry));
    // Identifiers are saved in upper case and without braces, whereas QUuid gives lower case,
    // hence the conversion.
    EXPECT_TRUE(text.contains(entry.id.toString(QUuid::WithoutBraces).toUpper().toLatin1()));
    const auto read = ClipboardRecordJson::entryFromJson(*ClipboardRecordJson::parse(text));
    ASSERT_OK(read);
    EXPECT_EQ(*read, entry);
}

// A link copied from a page with its own "#" routes keeps a second "#" in its fragment, which the saved
// text can only hold as "%23": the record read back after a restart must still equal the one saved.
TEST(ClipboardRecordsTest, LinksReadBackEqualWhateverTheirFragmentHolds)
{
    // The first link has the second # described above, the second has escapes for characters that
    // need none (%7e is ~ and %41 is A), and the third has letters outside ASCII and an upper-case
    // host.
    for (const char* link : {"https://example.com/#/page#section", "https://example.com/a?q=%7e#f%41",
                             "https://E.com/\u00e4?\u00fc#\u00f6"}) {
        SCOPED_TRACE(link);
        ClipboardLibrary library = ClipboardLibrary::makeNew();
        library.entries = {linkEntry(QString::fromUtf8(link))};
        // True keeps history entries. This link is in no collection, so with false it would be
        // left out and the libraries would differ.
        const auto text = library.encoded(true);
        ASSERT_OK(text);
        const auto read = ClipboardLibrary::decoded(*text);
        ASSERT_OK(read);
        EXPECT_EQ(*read, library);
    }
}

// Saving writes records straight into one buffer; the saved text must be exactly what the JSON
// library makes of the same records, or a library would read back differently from how it was sized.
TEST(ClipboardRecordsTest, DirectWriterGivesTheJsonLibrarysTextForEveryShape)
{
    QStringList texts = {QString(), QStringLiteral("plain"), QStringLiteral("é ü 中文 😀 \u007f"),
                         QStringLiteral("quote \" backslash \\ slash / tab\t cr\r lf\n ff\f bs\b")};
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c)
        controls.append(QChar(c));
    // A QString can hold half of a surrogate pair, which has no valid UTF-8 form. Whatever the
    // JSON route makes of it, the direct writer has to match. The last text here is a complete
    // pair.
    texts << controls << QString(QChar(0xD800)) + QStringLiteral("lone high") << QStringLiteral("lone low")
          + QChar(0xDC00) + QStringLiteral("abcdefgh") << QString(QChar(0xDBFF)) + QChar(0xDFFF);
    // The edges of each UTF-8 length, and texts long enough to span the writer's internal blocks: a pair
    // split between two blocks, a lone surrogate ending a long text, escapes past the first block.
    texts << QStringLiteral("\u007f\u0080\u07ff\u0800\uffff") << QString(2'047, QLatin1Char('x')) + QChar(0xD83D) + QChar(0xDE00)
          << QString(4'101, QLatin1Char('y')) + QChar(0xD800) << QString(5'000, QLatin1Char('z')) + QStringLiteral("\"\n\\");
    // Every place within and around an eight-byte word for a character that needs escaping.
    for (int length = 1; length <= 20; ++length)
        for (int at = 0; at < length; ++at)
            for (const QChar special : {QChar(u'"'), QChar(u'\\'), QChar(u'\x01'), QChar(u'\x1f'), QChar(u'é')}) {
                // Lengths 1 to 20 have 1 + 2 + ... + 20 = 210 positions, and five characters at
                // each make 1,050 texts. The longest covers two full words and a tail of four.
                QString text(length, QLatin1Char('x'));
                text[at] = special;
                texts << text;
            }

    ShelfFileReference reference = fileReference(QStringLiteral("/home/me/\"odd\"\n name"));
    reference.inode = std::numeric_limits<quint64>::max();
    reference.birthSeconds = -5;
    ShelfFileReference directory = fileReference(QStringLiteral("/home/me/folder"), 7);
    directory.isDirectory = true;
    const QList<ClipboardPayload> payloads = {
        ClipboardPayload::link(QUrl(QStringLiteral("https://example.com/a b?q=\"x\"#frag"))),
        ClipboardPayload::image(validImage(3'000, 2)),
        ClipboardPayload::files({reference, directory}),
    };
    // Not all of these make a valid entry, but here only the written form counts. 1e21 and -1e-300
    // call for exponents, -0.0 has a sign, and NaN and infinity have no number form in JSON.
    const QList<double> dates = {fixtureNow, 0.0, -0.0, 1.5, 725'846'400.123456789, 1e21, -1e-300,
                                 std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    QList<ClipboardEntry> entries;
    for (const QString& text : texts)
        entries.append({QUuid::createUuid(), text, ClipboardPayload::text(text), fixtureNow, std::nullopt, std::nullopt});
    // With three payloads this loop reaches just the first three dates, so the next loop goes
    // through the whole list. The middle payload, i = 1, is the one that gets a third context
    // field.
    for (qsizetype i = 0; i < payloads.size(); ++i)
        entries.append({QUuid::createUuid(), QStringLiteral("t"), payloads[i], dates[i % dates.size()],
                        ClipboardContext{QStringLiteral("org.a.b"), QStringLiteral("A \"b\""),
                                         i % 2 ? std::optional(QStringLiteral("org.c.d")) : std::nullopt},
                        QUuid::createUuid()});
    for (const double date : dates)
        entries.append({QUuid::createUuid(), QStringLiteral("date"), ClipboardPayload::text(QStringLiteral("d")), date,
                        ClipboardContext{QStringLiteral("org.a.b"), QStringLiteral("A"), std::nullopt}, std::nullopt});

    for (const ClipboardEntry& entry : entries) {
        ClipboardJsonWriter writer;
        ClipboardRecordJson::write(writer, entry);
        EXPECT_EQ(writer.take(), ClipboardRecordJson::write(ClipboardRecordJson::toJson(entry)))
            << entry.title.toStdString();
    }
    const ClipboardCollection collection{QUuid::createUuid(), QStringLiteral("Fav \"1\"\t")};
    ClipboardJsonWriter writer;
    ClipboardRecordJson::write(writer, collection);
    EXPECT_EQ(writer.take(), ClipboardRecordJson::write(ClipboardRecordJson::toJson(collection)));
}

TEST(ClipboardRecordsTest, SavedLibraryTextIsTheJsonLibrarysWithAndWithoutHistory)
{
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    library.collections.append({QUuid::createUuid(), QStringLiteral("Work")});
    library.entries = {textEntry(QStringLiteral("first \"one\"\n")), linkEntry(QStringLiteral("https://a.org/x")),
                       textEntry(QStringLiteral("é favorite"), fixtureNow - 10)};
    // The added collection sits at index 1 because makeNew already puts one in the library. Entry
    // 2 becomes a favorite by this and stays in the text when history is left out.
    library.entries[2].collectionID = library.collections[1].id;
    library.entries[1].context = ClipboardContext{QStringLiteral("org.a.b"), QStringLiteral("A"), std::nullopt};
    for (const bool keepsHistory : {true, false}) {
        nlohmann::json collections = nlohmann::json::array(), entries = nlohmann::json::array();
        for (const ClipboardCollection& collection : library.collections)
            collections.push_back(ClipboardRecordJson::toJson(collection));
        for (const ClipboardEntry& entry : library.entries)
            if (keepsHistory || entry.isFavorite())
                entries.push_back(ClipboardRecordJson::toJson(entry));
        // nlohmann::json sorts object keys, so the expected text runs collections, entries,
        // version. The library has to write its parts in that same order.
        const QByteArray expected = ClipboardRecordJson::write(
            nlohmann::json{{"collections", collections}, {"entries", entries}, {"version", 2}});
        const auto saved = library.encoded(keepsHistory);
        ASSERT_OK(saved);
        EXPECT_EQ(*saved, expected) << keepsHistory;
    }
    ClipboardLibrary empty = ClipboardLibrary::makeNew();
    const auto emptySaved = empty.encoded(true);
    ASSERT_OK(emptySaved);
    // The first bracket closes the collections. An empty list of entries is still written as []
    // rather than left out.
    EXPECT_TRUE(emptySaved->endsWith(R"(],"entries":[],"version":2})"));
}

TEST(ClipboardRecordsTest, ErrorsCarryTheirSentences)
{
    // The two sentences differ in what happened to the data: in the first case the old data was
    // kept, in the second the new file is already in place and has to be reloaded.
    EXPECT_EQ(ClipboardError::of(ClipboardError::Kind::storage).message,
              QStringLiteral("The private clipboard file could not be safely read or saved. Existing saved data was kept."));
    EXPECT_EQ(ClipboardError::of(ClipboardError::Kind::identityUnavailable).message,
              QStringLiteral("The new clipboard file was committed, but its identity could not be confirmed. Reload "
                             "saved data before making another change."));
}

} // namespace
} // namespace talvorn
