/*
 * Checks the parts of text capture that need no recognition run: Markdown layout, option decoding,
 * link filtering, the text budget, code and language selection, short messages and image intake.
 * Most tests feed hand-made records to static or free functions and compare the result with a
 * literal. The intake tests instead need real bytes, so jpegWithOrientation and tiffPages assemble
 * small files by hand, and a temporary folder supplies the odd file kinds. Many checks sit in
 * pairs on either side of a limit, so changing a limit means changing both.
 */
#include "TALVORN/capture/ocr/OCREngine.h"
#include "TALVORN/capture/ocr/OCRMarkdown.h"
#include "TALVORN/capture/ocr/OCRRecords.h"
#include "tests/capture/ocr/OCRTestPictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

namespace talvorn {
namespace {

// A line whose top edge is `top` (0 at the top of the page) and which is `height` tall, turned into the
// lower-left coordinates the layout reads.
OCRLine at(const QString& text, double top, double height = 0.02) {
    // With top 0.10 and height 0.02 the rectangle starts at y 0.88 and ends at 0.90, counted from
    // the bottom. A next line at top 0.125 leaves a gap of 0.005, a quarter of a line height.
    return {text, QRectF(0.05, 1.0 - top - height, 0.8, height)};
}

// In the first case the gaps are 0.005, which joins, and 0.055, which parts. The far bullet
// follows a gap of 0.04, two line heights, and starts a new list. The heading is 0.03 tall among
// lines of 0.02, and it stands alone although the gaps around it are just 0.005.
TEST(OCRMarkdownTest, LaysOutParagraphsListsAndHeadingsByTheMedianLineHeight) {
    struct Case {
        const char* what;
        std::vector<OCRLine> lines;
        QString markdown;
    };
    // Ninety characters still make a heading; the case with one more H expects the tall line to
    // join the paragraph.
    const QString ninety(90, u'H');
    // A hyphen at a line end vanishes only before a lower-case letter, so "inter-" and "national"
    // fuse while "Jean-" and "Paul" keep the hyphen and gain a space. The blank line is 0.5 tall
    // on purpose: counted beside a single line of 0.02, it would distort the median.
    const std::vector<Case> cases{
        {"a small gap joins, a large one parts",
         {at("First line", 0.10), at("goes on.", 0.125), at("Second paragraph", 0.20)},
         QStringLiteral("First line goes on.\n\nSecond paragraph")},
        {"hyphen rule", {at("an inter-", 0.1), at("national team", 0.125)}, QStringLiteral("an international team")},
        {"a capital after the hyphen keeps it", {at("Jean-", 0.1), at("Paul", 0.125)}, QStringLiteral("Jean- Paul")},
        {"an en dash is no hyphen", {at("this –", 0.1), at("that", 0.125)}, QStringLiteral("this – that")},
        {"bullets merge, numbers stand apart",
         {at("• one", 0.1), at("◦ two", 0.125), at("3) three", 0.15)},
         QStringLiteral("- one\n- two\n\n3. three")},
        {"a far bullet starts a second list", {at("• one", 0.1), at("• two", 0.16)}, QStringLiteral("- one\n\n- two")},
        {"a plain line under an item continues it",
         {at("• one", 0.1), at("more of it", 0.125), at("Far below", 0.25)},
         QStringLiteral("- one more of it\n\nFar below")},
        {"a tall short line is a heading even under a paragraph",
         {at("Body text", 0.1), at(ninety, 0.125, 0.03), at("After", 0.16)},
         QStringLiteral("Body text\n\n## ") + ninety + QStringLiteral("\n\nAfter")},
        {"91 characters are no heading",
         {at("Body text", 0.1), at(ninety + u'H', 0.125, 0.03)},
         QStringLiteral("Body text ") + ninety + u'H'},
        {"not list items", {at("12.5 percent", 0.1), at("2024. year", 0.125), at("a) b", 0.15)},
         QStringLiteral("12.5 percent 2024. year a) b")},
        {"blank lines are dropped first", {at("   ", 0.05, 0.5), at("Only", 0.1)}, QStringLiteral("Only")},
        {"nothing", {}, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OCRMarkdown::render(c.lines), c.markdown) << c.what;
}

// Quality and output may be missing and fall back to fast and plain. A missing correctLanguage, or
// a quality that is present but unknown, fails the whole decode instead of falling back.
TEST(OCRRecordsTest, OptionsDecodeLenientlyOnlyWhereAllowed) {
    const auto minimal = OCROptions::decode(R"({"language":"de-DE","correctLanguage":false})");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->quality, OCRQuality::fast);
    EXPECT_EQ(minimal->output, OCROutput::plain);
    EXPECT_FALSE(minimal->correctLanguage);
    EXPECT_FALSE(OCROptions::decode(R"({"language":"automatic"})"));
    EXPECT_FALSE(OCROptions::decode(R"({"language":"automatic","correctLanguage":true,"quality":"best"})"));
    EXPECT_FALSE(OCROptions::decode("not json"));
    const OCROptions all{QStringLiteral("en-US"), true, OCRQuality::accurate, OCROutput::markdown};
    // Quality and output differ from their defaults here, so a field lost in encoding would break
    // the equality.
    EXPECT_EQ(OCROptions::decode(all.encode()), all);

    // The check looks at shape, not at whether the language exists: 64 letters pass and 65 fail.
    // Hyphen and underscore are allowed, while a space, a semicolon and an empty id are refused.
    for (const auto& [id, valid] : std::vector<std::pair<QString, bool>>{
             {QStringLiteral("automatic"), true}, {QStringLiteral("Automatic"), true}, {QStringLiteral("en_US"), true},
             {QStringLiteral("en US"), false}, {QString(), false}, {QString(64, u'a'), true}, {QString(65, u'a'), false},
             {QStringLiteral("zh-Hans"), true}, {QStringLiteral("de;rm"), false}})
        EXPECT_EQ(OCROptions::isValidLanguage(id), valid) << id.toStdString();
}

TEST(OCRRecordsTest, OnlyWebLinksWithAHostOpen) {
    const auto url = [](const char* payload) { return OCRCode{QUuid::createUuid(), QString::fromUtf8(payload), "QR code"}.url(); };
    EXPECT_EQ(url("  https://example.org/a b?x=1 \n"), std::nullopt); // a space inside is no link
    // Whitespace around the payload is trimmed before parsing, unlike the space inside the link
    // above.
    EXPECT_EQ(url(" https://example.org/page \n")->toString(), QStringLiteral("https://example.org/page"));
    // The scheme is matched without regard to case.
    EXPECT_TRUE(url("HTTP://example.org"));
    EXPECT_FALSE(url("javascript:alert(1)"));
    EXPECT_FALSE(url("ftp://example.org/file"));
    EXPECT_FALSE(url("https:///nohost"));
    EXPECT_FALSE(url("mailto:someone@example.org"));
    // Both sides carry fresh random ids, so equality must rest on payload and kind alone.
    EXPECT_EQ((OCRCode{QUuid::createUuid(), "x", "QR code"}), (OCRCode{QUuid::createUuid(), "x", "QR code"}));
}

TEST(OCRRecordsTest, TheTextBudgetCutsAtACharacterBoundary) {
    // This character takes four bytes in UTF-8 and two QChars, so a careless cut could split it in
    // either form.
    const QString emoji = QStringLiteral("😀");
    bool shortened = false;
    // The whole string has 2 + 4 = 6 bytes. A limit of 5 falls inside the emoji, so the cut moves
    // back to 2.
    EXPECT_EQ(ocrByteCut(QStringLiteral("ab") + emoji, 5, &shortened), QStringLiteral("ab"));
    EXPECT_TRUE(shortened);
    EXPECT_EQ(ocrByteCut(QStringLiteral("ab") + emoji, 6, &shortened), QStringLiteral("ab") + emoji);
    // The flag was true from the call before, so this also shows that the function clears it when
    // nothing is cut.
    EXPECT_FALSE(shortened);

    // A first line that leaves room for three bytes: the next line's 4-byte emoji is left out whole.
    const QString first(OCRResult::textByteLimit - 4, u'a');
    auto plain = OCREngine::plainText({{first, 0.9f, {}}, {QStringLiteral("ab") + emoji, 0.9f, {}}});
    EXPECT_TRUE(plain.truncated);
    EXPECT_EQ(plain.text, first + QStringLiteral("\nab"));
    // The first line takes the limit less 4, the newline 1 and "ab" 2, which leaves one byte
    // unused rather than a broken character.
    EXPECT_EQ(utf8Length(plain.text), OCRResult::textByteLimit - 1);
    // A line that is cut short still counts, unlike one that finds no room at all.
    EXPECT_EQ(plain.lineCount, 2);

    // Exactly at the budget: the next non-empty line truncates and is not counted.
    plain = OCREngine::plainText({{QString(OCRResult::textByteLimit, u'a'), 0.649f, {}}, {QString(), 0.1f, {}},
                                  {QStringLiteral("more"), 0.65f, {}}});
    EXPECT_TRUE(plain.truncated);
    EXPECT_EQ(plain.lineCount, 1);
    // The 0.649 line is the one counted. The empty line at 0.1 is skipped, and "more" never
    // entered the text.
    EXPECT_EQ(plain.lowConfidenceLines, 1);
    // Confidence of exactly 0.65 is not low, but NaN is. NaN compares false with everything, so a
    // plain less-than test would let it through.
    plain = OCREngine::plainText({{QStringLiteral("a"), 0.65f, {}}, {QStringLiteral("b"), std::nanf(""), {}}});
    EXPECT_EQ(plain.lowConfidenceLines, 1);
    EXPECT_FALSE(plain.truncated);
}

TEST(OCRRecordsTest, CodesAreDeduplicatedAndCapped) {
    // Two of these five survive: a repeat needs the same payload and the same kind to be dropped,
    // and the empty payload and the one of 4,097 characters are left out.
    std::vector<VisionJob::Code> found{{"same", "QR code"}, {"same", "QR code"}, {"same", "EAN-13"}, {"", "QR code"},
                                       {QString(4097, u'x'), "QR code"}};
    for (int i = 0; i < 25; ++i)
        found.push_back({QString::number(i), "Code 128"});
    const auto codes = OCREngine::collectCodes(found);
    // The two survivors leave room for 18 of the 25 numbered codes, "0" to "17".
    ASSERT_EQ(codes.size(), 20);
    EXPECT_EQ(codes[0].kind, QStringLiteral("QR code"));
    EXPECT_EQ(codes[1].kind, QStringLiteral("EAN-13"));
    // Finding "0" in third place shows that rejected codes use up none of the cap and that the
    // order found is kept.
    EXPECT_EQ(codes[2].payload, QStringLiteral("0"));
}

TEST(OCRRecordsTest, AutomaticLanguagesFollowTheUsersOrder) {
    const QStringList supported{"de-DE", "de-CH", "en-US", "fr-FR", "it-IT"};
    // An exact match comes first, so de-CH stays itself. The bare "fr" becomes fr-FR, and de-AT,
    // which is not supported, takes the first German entry, de-DE.
    EXPECT_EQ(OCREngine::automaticChoice({"de-CH", "fr", "de-AT"}, supported), (QStringList{"de-CH", "fr-FR", "de-DE"}));
    // Both German wishes end at de-DE, which is listed once, at the place of the first.
    EXPECT_EQ(OCREngine::automaticChoice({"de_ch", "de-AT", "fr"}, QStringList{"de-DE", "fr-FR"}),
              (QStringList{"de-DE", "fr-FR"}));
    // All four wishes have a match, but the choice stops at three.
    EXPECT_EQ(OCREngine::automaticChoice({"it", "fr", "de", "en"}, supported).size(), 3);
    // With no match the choice falls back to en-US, and if that is not supported either, to what
    // the list offers.
    EXPECT_EQ(OCREngine::automaticChoice({"ja"}, supported), (QStringList{"en-US"}));
    EXPECT_EQ(OCREngine::automaticChoice({"ja"}, QStringList{"it-IT"}), (QStringList{"it-IT"}));
    EXPECT_EQ(OCREngine::localeID("deu"), QStringLiteral("de-DE"));
    EXPECT_EQ(OCREngine::localeID("chi_sim"), QStringLiteral("zh-Hans"));
    EXPECT_EQ(OCREngine::englishName("eng"), QStringLiteral("English"));
}

TEST(OCRRecordsTest, IslandSummaryAndCopyMessage) {
    // Any whitespace separates words, including the newline, and the outer spaces add none.
    EXPECT_EQ(ocrCopiedMessage(QStringLiteral(" two\nwords ")), QStringLiteral("Text copied · 2 words"));
    EXPECT_EQ(ocrIslandSummary(std::nullopt, true, {}), QStringLiteral("Couldn’t read text"));
    // The flag is true as in the check above, yet a status that begins with "Cancelled" gets its
    // own message.
    EXPECT_EQ(ocrIslandSummary(QStringLiteral("Cancelled. x"), true, {}), QStringLiteral("Reading cancelled"));
    // The word count comes from the third argument, not from the status.
    EXPECT_EQ(ocrIslandSummary(QStringLiteral("Text recognized. Review"), false, QStringLiteral("a b c")),
              QStringLiteral("Text ready · 3 words"));
    EXPECT_EQ(ocrIslandSummary(QStringLiteral("No text was recognized."), false, {}), QStringLiteral("No text found"));
}

// Saves a small white JPEG and splices an Exif segment in directly behind the two-byte start
// marker. The value is written unchecked, so a test can also ask for an orientation outside 1 to
// 8.
QByteArray jpegWithOrientation(quint16 orientation) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.save(&buffer, "JPEG");
    // An APP1 Exif segment with one big-endian IFD entry: orientation (0x0112), SHORT, count 1.
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);
    // A SHORT fills the first two bytes of the four-byte value field. Two zero bytes pad it, and
    // four more say that no further directory follows.
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xFF);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0');
    QByteArray segment = QByteArray("Exif\0\0", 6) + tiff;
    // The length field counts itself but not the marker: 6 bytes of Exif header and 26 of TIFF
    // give 32, plus 2 makes 34.
    const int length = int(segment.size()) + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xFF);
    return jpeg.left(2) + app1 + segment + jpeg.mid(2);
}

// A little-endian TIFF of `pages` one-pixel grey pages, each directory pointing at the next.
QByteArray tiffPages(int pages) {
    const auto u16 = [](QByteArray& to, quint16 v) { to += char(v & 0xFF); to += char(v >> 8); };
    const auto u32 = [&u16](QByteArray& to, quint32 v) { u16(to, quint16(v & 0xFFFF)); u16(to, quint16(v >> 16)); };
    QByteArray tiff("II*\0", 4);
    // A directory has a 2-byte entry count, eight entries of 12 bytes and a 4-byte link to the
    // next one, 102 bytes in all.
    constexpr quint32 directorySize = 2 + 8 * 12 + 4;
    u32(tiff, 8);
    for (int page = 0; page < pages; ++page) {
        // Page 0 starts at 8 with its pixel at 110, and page 1 starts at 112 with its pixel at
        // 214. The 2 added per page are the pixel and a padding byte, which keeps directories at
        // even offsets.
        const quint32 start = 8 + quint32(page) * (directorySize + 2);
        const quint32 pixel = start + directorySize;
        u16(tiff, 8);
        // TIFF wants the entries in ascending tag order, so a new one has to go in its sorted
        // place and the 8s above must grow with it.
        const std::pair<quint16, quint32> entries[] = {{256, 1}, {257, 1}, {258, 8}, {259, 1}, {262, 1},
                                                       {273, pixel}, {278, 1}, {279, 1}};
        for (const auto& [tag, value] : entries) {
            u16(tiff, tag);
            u16(tiff, tag == 273 || tag == 279 ? 4 : 3);
            u32(tiff, 1);
            // Writing a SHORT as 32 bits works because in little-endian order its value lands in
            // the first two bytes, where readers look for it.
            u32(tiff, value);
        }
        // The link of the last page is 0, which ends the chain.
        u32(tiff, page + 1 < pages ? pixel + 2 : 0);
        tiff += char(0x80);
        tiff += char(0);
    }
    return tiff;
}

// Directory offsets at 2^32 - 1 and chunk lengths past 32 bits: no orientation, nothing read outside.
TEST(OCRImageIntakeTest, OrientationOffsetsAndLengthsNear32BitsReadNothing) {
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    const QByteArray webp = QByteArray("RIFF\0\0\0\0WEBP", 12);
    // The lengths are chosen to wrap in 32-bit sums. A PNG chunk adds 12 bytes of framing, so 2^32
    // - 12 would come to 0; a WebP chunk adds an 8-byte header, so 2^32 - 8 would too. A reader
    // adding in 32 bits could then take the chunk as fitting or never move on.
    const struct {
        const char* label;
        QByteArray bytes;
    } cases[] = {
        {"TIFF directory at 2^32 - 1", QByteArray::fromHex("4d4d002a ffffffff 0000")},
        {"TIFF directory at 2^32 - 2", QByteArray::fromHex("49492a00 feffffff 0000")},
        {"TIFF entries past the end", QByteArray::fromHex("4d4d002a 00000008 ffff 0112")},
        {"PNG chunk of 2^32 - 1 bytes", png + QByteArray::fromHex("ffffffff") + "eXIf" + QByteArray(8, '\0')},
        {"PNG chunk of 2^32 - 12 bytes", png + QByteArray::fromHex("fffffff4") + "eXIf" + QByteArray(8, '\0')},
        {"WebP chunk of 2^32 - 1 bytes", webp + "EXIF" + QByteArray::fromHex("ffffffff") + QByteArray(8, '\0')},
        {"WebP chunk of 2^32 - 8 bytes", webp + "EXIF" + QByteArray::fromHex("f8ffffff") + QByteArray(8, '\0')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OCRImage::exifOrientation(c.bytes), std::nullopt) << c.label;
    // A well-formed file must still give its value, or a reader that finds nothing at all would
    // pass the cases above.
    EXPECT_EQ(OCRImage::exifOrientation(jpegWithOrientation(6)), 6u);
}

TEST(OCRImageIntakeTest, AdmitsOnlyOneStillImageWithinTheLimits) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QImage small(30, 20, QImage::Format_RGB32);
    small.fill(Qt::white);
    const QString twoPages = write(QStringLiteral("two.tiff"), tiffPages(2));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Opening a FIFO for a blocking read waits for a writer, and none ever comes here, so intake
    // has to refuse it without such a wait.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString plain = write(QStringLiteral("ok.png"), ocrtest::png(small));
    const QString link = dir.filePath(QStringLiteral("link.png"));
    // The target is the same PNG that the last case admits, so the refusal is due to the link
    // alone.
    ASSERT_TRUE(QFile::link(plain, link));

    using K = OCRError::Kind;
    // An empty failure means the image must be admitted. The function delays building the larger
    // inputs until their case runs.
    struct Case {
        const char* what;
        std::function<std::expected<OCRImage, OCRError>()> read;
        std::optional<K> failure;
    };
    // 6,000 x 4,001 is 24,006,000 pixels and refused, while 4,898 x 4,899 is 23,995,302 and
    // admitted. The picture 24,001 wide has few pixels and fails on its side length. The oversized
    // inputs are no images at all, yet the error is about size, so that check comes before the
    // format is judged.
    const std::vector<Case> cases{
        {"24 MiB and one byte", [&] { return OCRImage::fromFile(write("big", QByteArray(OCRImage::byteLimit + 1, 'x'))); },
         K::imageTooLarge},
        {"bytes too", [&] { return OCRImage::fromData(QByteArray(OCRImage::byteLimit + 1, 'x'), {}); }, K::imageTooLarge},
        {"24,001 pixels wide", [&] { return OCRImage::fromData(ocrtest::png(QImage(24'001, 1, QImage::Format_Mono)), {}); },
         K::imageTooLarge},
        {"6,000 x 4,001", [&] { return OCRImage::fromData(ocrtest::png(QImage(6'000, 4'001, QImage::Format_Mono)), {}); },
         K::imageTooLarge},
        {"4,898 x 4,899", [&] { return OCRImage::fromData(ocrtest::png(QImage(4'898, 4'899, QImage::Format_Mono)), {}); },
         std::nullopt},
        {"orientation 9", [&] { return OCRImage::fromData(jpegWithOrientation(9), {}); }, K::unsupportedImage},
        {"orientation 6", [&] { return OCRImage::fromData(jpegWithOrientation(6), {}); }, std::nullopt},
        {"two-page TIFF", [&] { return OCRImage::fromFile(twoPages); }, K::unsupportedImage},
        {"FIFO", [&] { return OCRImage::fromFile(fifo); }, K::unavailableFile},
        {"link as the file", [&] { return OCRImage::fromFile(link); }, K::unavailableFile},
        {"folder", [&] { return OCRImage::fromFile(dir.path()); }, K::unavailableFile},
        {"empty file", [&] { return OCRImage::fromFile(write("empty", {})); }, K::unavailableFile},
        {"replaced mid-read",
         [&] {
             // Before the second read the file's times move: the read must not be trusted.
             const QString path = write("moving.png", ocrtest::png(QImage(900, 900, QImage::Format_RGB32)));
             int asked = 0;
             return OCRImage::fromFile(path, {}, [&] {
                 if (++asked == 2) {
                     // The file object ends with this block, so the extra byte is written out
                     // before intake goes on reading.
                     QFile file(path);
                     file.open(QIODevice::Append);
                     file.write("x");
                 }
                 // False lets the read continue, so the error must come from noticing the change.
                 return false;
             });
         },
         K::changedFile},
        {"one-page TIFF", [&] { return OCRImage::fromData(tiffPages(1), {}); }, std::nullopt},
        {"a plain PNG", [&] { return OCRImage::fromFile(plain); }, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto image = c.read();
        if (c.failure) {
            // This has to stop the test on failure, because the next line reads the error, which
            // an admitted image does not have.
            ASSERT_FALSE(image.has_value()) << c.what;
            EXPECT_EQ(image.error().kind, *c.failure) << c.what << ": " << image.error().message.toStdString();
        } else {
            EXPECT_TRUE(image.has_value()) << c.what << ": " << (image ? "" : image.error().message.toStdString());
        }
    }
    // The orientation is carried along with the image for later use.
    EXPECT_EQ(OCRImage::fromData(jpegWithOrientation(6), {})->orientation, 6u);
    EXPECT_EQ(OCRImage::fromFile(plain)->name, QStringLiteral("ok.png"));
}

} // namespace
} // namespace talvorn
