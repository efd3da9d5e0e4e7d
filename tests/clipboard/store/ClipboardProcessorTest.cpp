/*
 * Checks how raw clipboard copies become payloads, how chosen records are checked and joined, and
 * how a key protects saved data and image names. The fixture tests push bytes or URLs through a
 * processor whose file access is a fake, so their paths need not exist; one test uses the real
 * file access instead. The remaining tests call static functions and share no state, though within
 * the keyring test later calls build on what earlier ones stored. Limits are often tried on both
 * sides, at the last accepted and the first refused size.
 */
#include "TALVORN/clipboard/store/ClipboardDigest.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "TALVORN/files/shelf/ShelfFileAccess.h"
#include "TALVORN/vocabulary/ShelfFileAccessing.h"
#include "platform/testing/FakeKeychain.h"
#include "tests/clipboard/store/ClipboardFixtures.h"
#include "tests/support/TestSupport.h"

#include <QImageWriter>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Kind = ClipboardError::Kind;

// File references made from the path alone; paths listed in `gone` no longer resolve.
class FakeFileAccess final : public ShelfFileAccessing {
public:
    std::expected<ShelfFileReference, ShelfError> makeReference(const QString& path) override
    {
        // Setting the lowest bit keeps the number nonzero even for a path whose hash is 0, and
        // equal paths still get equal numbers.
        return fileReference(path, qHash(path) | 1);
    }
    std::expected<QString, ShelfError> resolve(const ShelfFileReference& reference) override
    {
        // Goes by the path alone, so a test makes a file vanish by adding its path to the set. The
        // sentence is compared word for word in the test of chosen records.
        if (gone.contains(reference.lastKnownPath))
            return std::unexpected(ShelfError{QStringLiteral("The file is gone.")});
        return reference.lastKnownPath;
    }
    QSet<QString> gone;
};

class ClipboardProcessorTest : public ::testing::Test {
protected:
    // Declared before the processor, because members are initialized in declaration order and the
    // processor takes this pointer. Both refer to one object, so a path marked gone after
    // construction still counts in later calls.
    std::shared_ptr<FakeFileAccess> files = std::make_shared<FakeFileAccess>();
    ClipboardProcessor processor{files};

    std::expected<ClipboardPayload, ClipboardError> make(const ClipboardRawPayload& raw)
    {
        return processor.makePayload(raw).result();
    }
    // Turns a refused copy into its error kind. If the copy is accepted after all, passedOn is
    // returned, since reading error() from a value is undefined. No caller here expects passedOn,
    // so its own comparison fails too.
    Kind failure(const ClipboardRawPayload& raw)
    {
        const auto made = make(raw);
        EXPECT_FALSE(made);
        return made ? Kind::passedOn : made.error().kind;
    }
};

// Encodes in memory, so no image files are needed. A format Qt has no plugin for yields empty
// bytes, which the caller has to check for, as the TIFF case does.
QByteArray encodedImage(const QImage& image, const QByteArray& format,
                        QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(transformation);
    writer.write(image);
    return bytes;
}

TEST_F(ClipboardProcessorTest, TextCopiesWithinTheLimitsBecomeTextOrLinks)
{
    // 65,536 bytes is the last accepted size, and one more is refused. The two copies after that
    // fail for their content instead: bytes that are not UTF-8, and nothing but white space.
    EXPECT_OK(make(ClipboardRawPayload::text(QByteArray(65'536, 'a'))));
    EXPECT_EQ(failure(ClipboardRawPayload::text(QByteArray(65'537, 'a'))), Kind::item);
    EXPECT_EQ(failure(ClipboardRawPayload::text(QByteArray("\xff\xfe bad"))), Kind::item);
    EXPECT_EQ(failure(ClipboardRawPayload::text(QByteArray(" \n\n "))), Kind::item);

    const auto link = make(ClipboardRawPayload::text(QByteArray("  HTTPS://example.com/a\n")));
    ASSERT_OK(link);
    ASSERT_TRUE(link->asLink());
    EXPECT_EQ(link->asLink()->host(), QStringLiteral("example.com"));
    EXPECT_EQ(failure(ClipboardRawPayload::text(QByteArray("https:nohost"))), Kind::item)
        << "an unsafe lone link is refused, not kept as text";
    EXPECT_EQ(failure(ClipboardRawPayload::text(QByteArray("https://user@example.com/"))), Kind::item);
    // A link followed by words is not a lone link, so it stays text. Unlike the lone link above,
    // it keeps its outer space.
    const auto text = make(ClipboardRawPayload::text(QByteArray("https://example.com is down ")));
    ASSERT_OK(text);
    EXPECT_EQ(*text->asText(), QStringLiteral("https://example.com is down ")) << "untrimmed";
}

TEST_F(ClipboardProcessorTest, LinkCopiesMustBeSafeAndShort)
{
    ASSERT_OK(make(ClipboardRawPayload::link(QByteArray("https://example.com/x"))));
    EXPECT_EQ(failure(ClipboardRawPayload::link(QByteArray("ftp://example.com/x"))), Kind::item);
    // The prefix is 20 bytes long, so 20 + 8,173 makes a link of 8,193 bytes, one past the limit.
    EXPECT_EQ(failure(ClipboardRawPayload::link("https://example.com/" + QByteArray(8'193 - 20, 'a'))), Kind::item);
}

TEST_F(ClipboardProcessorTest, ImagesBecomePngRecordsWithinTheLimits)
{
    EXPECT_EQ(failure(ClipboardRawPayload::image({})), Kind::item);
    EXPECT_EQ(failure(ClipboardRawPayload::image(QByteArray(16'777'217, 'x'))), Kind::item);
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    EXPECT_EQ(failure(ClipboardRawPayload::image(QByteArray("GIF89a\x28\x00\x1e\x00\x80\x00\x00"))), Kind::item);
    // A still picture with 16 bits per channel, as painting programs copy them, is kept as the 8-bit PNG
    // it looks the same in.
    QImage deep(8, 8, QImage::Format_RGBA64);
    deep.fill(Qt::red);
    const QByteArray deepPng = encodedImage(deep, "png");
    // Byte 24 of a PNG is its bit depth, after 8 bytes of signature, 8 of chunk length and type,
    // and 4 each for width and height. Without this check an 8-bit source would let the test pass
    // with nothing narrowed.
    ASSERT_EQ(deepPng.at(24), 16) << "the PNG writer did not keep 16 bits per channel";
    const auto narrowed = make(ClipboardRawPayload::image(deepPng));
    ASSERT_OK(narrowed);
    ASSERT_TRUE(narrowed->asImage() && narrowed->asImage()->png);
    const QByteArray kept = *narrowed->asImage()->png;
    EXPECT_EQ(kept.at(24), 8) << "the history keeps 8 bits per channel";
    EXPECT_EQ(narrowed->asImage()->width, 8);
    EXPECT_EQ(QImage::fromData(kept).pixelColor(3, 3), QColor(Qt::red));
    // The same picture marked high dynamic range (a PQ transfer) would look different in 8 bits: still
    // refused in the history's words, not a file's.
    QByteArray hdrPng = deepPng;
    // Offset 33 is where the first chunk ends: 8 bytes of signature plus 25 for IHDR (4 length, 4
    // type, 13 data, 4 checksum). Colour information has to stand before the pixel data.
    hdrPng.insert(33, QByteArray::fromHex("00000004" "63494350" "09100001" "00000000"));
    EXPECT_EQ(failure(ClipboardRawPayload::image(hdrPng)), Kind::item);

    const auto jpeg = make(ClipboardRawPayload::image(encodedImage(photo, "jpeg")));
    ASSERT_OK(jpeg);
    const ClipboardImage& image = *jpeg->asImage();
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(image.height, 30);
    ASSERT_TRUE(image.png);
    EXPECT_TRUE(image.png->startsWith("\x89PNG"));
    // The digest covers the PNG that is kept, not the JPEG that was copied, so the stored bytes
    // can be checked against it.
    EXPECT_EQ(image.digest, ClipboardDigest::sha256Hex(*image.png));

    QImage tall(100, 200, QImage::Format_RGB32);
    tall.fill(Qt::green);
    // The pixels are 100 × 200 and the file's orientation asks for a quarter turn. A result of 200
    // × 100 shows that the turn was applied; ignoring it would leave 100 × 200.
    const QByteArray tiff = encodedImage(tall, "tiff", QImageIOHandler::TransformationRotate90);
    ASSERT_FALSE(tiff.isEmpty()) << "the TIFF image plugin is missing (qt6-image-formats-plugins)";
    const auto turned = make(ClipboardRawPayload::image(tiff));
    ASSERT_OK(turned);
    EXPECT_EQ(turned->asImage()->width, 200);
    EXPECT_EQ(turned->asImage()->height, 100);

    // Noise compresses badly: its PNG passes 4 MiB and is refused.
    QImage noise(1'300, 1'300, QImage::Format_ARGB32);
    auto* random = QRandomGenerator::global();
    // The pixels take 1,300 × 1,300 × 4 = 6,760,000 bytes and random values hardly shrink. The PNG
    // is thus above 4,194,304 bytes yet far below the 16 MiB input tried earlier, so the smaller
    // limit refuses it.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random->generate());
    EXPECT_EQ(failure(ClipboardRawPayload::image(encodedImage(noise, "png"))), Kind::item);
}

TEST_F(ClipboardProcessorTest, FileCopiesAreLocalFilesWithoutRepeats)
{
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/home/me/a.txt"));
    const auto made = make(ClipboardRawPayload::files({file, file, QUrl::fromLocalFile(QStringLiteral("/b"))}));
    ASSERT_OK(made);
    EXPECT_EQ(made->asFiles()->size(), 2);
    // One web address refuses the whole copy; the local file beside it is not kept on its own.
    EXPECT_EQ(failure(ClipboardRawPayload::files({file, QUrl(QStringLiteral("https://example.com/"))})), Kind::item);
    QList<QUrl> many;
    for (int i = 0; i < 21; ++i)
        many.append(QUrl::fromLocalFile(QStringLiteral("/f%1").arg(i)));
    EXPECT_EQ(failure(ClipboardRawPayload::files(many)), Kind::item);
    EXPECT_EQ(failure(ClipboardRawPayload::files({})), Kind::item);
}

TEST(ClipboardProcessorFilesTest, AFileOnAFilesystemWithoutBirthTimesIsKeptAndFoundAgain)
{
    // sysfs keeps no birth time, as NFS, sshfs and many FUSE filesystems don't; a file of the
    // ordinary temporary folder is the case with one.
    const QString withoutBirth = QStringLiteral("/sys/kernel/uevent_seqnum");
    struct statx facts {};
    // Asks for the birth time alone. The call succeeds even where there is none, so success proves
    // nothing by itself: stx_mask tells which fields were really filled.
    if (::statx(AT_FDCWD, "/sys/kernel/uevent_seqnum", 0, STATX_BTIME, &facts) != 0)
        GTEST_SKIP() << "sysfs is not mounted at /sys.";
    ASSERT_FALSE(facts.stx_mask & STATX_BTIME) << "the fixture has a birth time after all";
    QTemporaryDir folder;
    QFile ordinary(folder.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(ordinary.open(QIODevice::WriteOnly));
    ordinary.close();

    ShelfFileAccess files;
    for (const QString& path : {withoutBirth, ordinary.fileName()}) {
        const auto made = ClipboardProcessor::makePayloadNow(ClipboardRawPayload::files({QUrl::fromLocalFile(path)}), files);
        ASSERT_OK(made);
        const ShelfFileReference& reference = made->asFiles()->first();
        EXPECT_TRUE(reference.isValid()) << path.toStdString();
        // A failed resolve becomes an empty string and shows up as a mismatch, so no error is
        // dereferenced.
        EXPECT_EQ(files.resolve(reference).value_or(QString()), path);
    }
}

TEST_F(ClipboardProcessorTest, CheckingChosenRecords)
{
    EXPECT_EQ(processor.checkEntries({}).result().error().kind, Kind::item);
    QList<ClipboardEntry> texts;
    for (int i = 0; i < 1'101; ++i)
        texts.append(textEntry(QString::number(i)));
    EXPECT_EQ(processor.checkEntries(texts).result().error().kind, Kind::item);
    // Dropping one entry leaves 1,100, the largest accepted number, which shows that the count and
    // not the entries caused the refusal before.
    texts.resize(1'100);
    EXPECT_OK(processor.checkEntries(texts).result());

    // Path and number both follow from i, so two entries over the same range hold equal
    // references. The check that repeated files count once depends on this.
    const auto filesEntry = [](int first, int count) {
        ClipboardPayload::Files references;
        for (int i = first; i < first + count; ++i)
            references.append(fileReference(QStringLiteral("/f%1").arg(i), quint64(i + 1)));
        ClipboardEntry entry = textEntry(QStringLiteral("files"));
        entry.payload = ClipboardPayload::files(references);
        return entry;
    };
    QList<ClipboardEntry> chosen;
    // The ranges start at 0, 20, 40 and so on up to 180, so the ten entries do not overlap and
    // hold 10 × 20 = 200 files.
    for (int i = 0; i < 10; ++i)
        chosen.append(filesEntry(i * 20, 20));
    EXPECT_OK(processor.checkEntries(chosen).result()) << "200 distinct files";
    chosen.append(filesEntry(0, 20));
    EXPECT_OK(processor.checkEntries(chosen).result()) << "the same files again count once";
    // /f500 lies outside the ranges used so far and makes 201 distinct files. The limit counts
    // files across the whole choice, not per entry.
    chosen.append(filesEntry(500, 1));
    EXPECT_EQ(processor.checkEntries(chosen).result().error().kind, Kind::item);
    // The entry checked next holds /f0 to /f4, so one lost file among five fails the check, and
    // the sentence from the file access comes through unchanged.
    files->gone.insert(QStringLiteral("/f3"));
    const auto gone = processor.checkEntries({filesEntry(0, 5)}).result();
    EXPECT_EQ(gone.error(), ClipboardError::passedOn(QStringLiteral("The file is gone.")));
}

TEST(ClipboardProcessorStaticTest, JoinedText)
{
    const auto text = [](const QString& t) { return textEntry(t); };
    EXPECT_EQ(*ClipboardProcessor::joinedText({text(QStringLiteral("a")), text(QStringLiteral("b"))}, QStringLiteral("\n")),
              QStringLiteral("a\nb"));
    EXPECT_EQ(ClipboardProcessor::joinedText({imageEntry(pngBytes(1, 1), 1, 1)}, QStringLiteral(",")).error().kind,
              Kind::textOnly);
    EXPECT_EQ(ClipboardProcessor::joinedText({text(QStringLiteral("a"))}, QString(1'025, QLatin1Char('-'))).error().kind,
              Kind::textOnly);
    const QString half(32'767, QLatin1Char('x'));
    // The separator counts towards the limit: 32,767 + 2 + 32,767 is exactly 65,536, and the extra
    // character in the next check makes 65,537.
    EXPECT_OK(ClipboardProcessor::joinedText({text(half), text(half)}, QStringLiteral("--")));
    EXPECT_EQ(ClipboardProcessor::joinedText({text(half), text(half + QLatin1Char('x'))}, QStringLiteral("--")).error().kind,
              Kind::textOnly);
}

ClipboardHistoryKey keyOf(const char* hex)
{
    return {QByteArray::fromHex(hex)};
}

TEST(ClipboardProcessorStaticTest, SealingKnownAnswers)
{
    // AES-256-GCM test vectors with a zero key and nonce (test cases 13 and 14 of the GCM paper by McGrew and Viega).
    const ClipboardHistoryKey zero{QByteArray(32, '\0')};
    const QByteArray nonce(12, '\0');
    // A sealed box is prefix, 12-byte nonce, ciphertext and 16-byte tag, in that order; empty data
    // leaves just the tag after the nonce. Known answers are checked by opening, because seal
    // takes a fresh nonce and its output cannot be predicted.
    const QByteArray emptyBox = ClipboardProcessor::sealPrefix + nonce + QByteArray::fromHex("530f8afbc74536b9a963b4f1c4cb738b");
    EXPECT_EQ(*ClipboardProcessor::openSealed(emptyBox, zero), QByteArray());
    const QByteArray blockBox = ClipboardProcessor::sealPrefix + nonce
                                + QByteArray::fromHex("cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
    EXPECT_EQ(*ClipboardProcessor::openSealed(blockBox, zero), QByteArray(16, '\0'));

    // The image-name key is HKDF-SHA256 with no salt; names are its HMAC of the digest text.
    const QString digest = QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Fixed names pin the derivation. If it changed, images already saved under the old names
    // would no longer be found.
    EXPECT_EQ(ClipboardProcessor::imageFileName(digest, zero),
              QStringLiteral("6bdb9fe9501e60bcbfe09b2c0da0ccc1297bc0637e9cb3c8cdb218596cf8476c.sealed"));
    EXPECT_EQ(ClipboardProcessor::imageFileName(digest, keyOf("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")),
              QStringLiteral("c6f26152968b181392c5c87e4e19df6e475d75a6e4773f8f7d258cd36eb7fa38.sealed"));
    EXPECT_EQ(ClipboardProcessor::imageFileName(digest, std::nullopt), digest + QStringLiteral(".png"));
}

TEST(ClipboardProcessorStaticTest, SealAndOpen)
{
    const ClipboardHistoryKey key{QByteArray(32, '\7')};
    const ClipboardHistoryKey other{QByteArray(32, '\x08')};
    const auto empty = ClipboardProcessor::seal({}, key);
    ASSERT_OK(empty);
    // 27 bytes of prefix + 12 of nonce + 16 of tag = 55, the fixed cost of sealing.
    EXPECT_EQ(empty->size(), 55);
    EXPECT_TRUE(empty->startsWith("TALVORN-CLIPBOARD-AESGCM-1\n"));
    EXPECT_EQ(*ClipboardProcessor::openSealed(*empty, key), QByteArray());
    EXPECT_FALSE(ClipboardProcessor::openSealed(*empty, other));

    const QByteArray plain = "{\"version\":2}";
    const QByteArray sealed = *ClipboardProcessor::seal(plain, key);
    EXPECT_NE(sealed, *ClipboardProcessor::seal(plain, key)) << "a fresh nonce every time";
    EXPECT_EQ(*ClipboardProcessor::openSealed(sealed, key), plain);
    EXPECT_EQ(*ClipboardProcessor::openSealed(plain, key), plain) << "plain data comes back unchanged";
    // One bit is flipped in each part behind the prefix: 27 is the first nonce byte, 40 the second
    // ciphertext byte (27 + 12 = 39 is the first), and the last byte belongs to the tag.
    for (qsizetype at : {qsizetype(27), qsizetype(40), sealed.size() - 1}) {
        QByteArray changed = sealed;
        changed[at] = char(changed[at] ^ 0x01);
        EXPECT_FALSE(ClipboardProcessor::openSealed(changed, key)) << at;
    }
    EXPECT_FALSE(ClipboardProcessor::openSealed(ClipboardProcessor::sealPrefix + QByteArray(27, 'x'), key))
        << "shorter than nonce and tag";
}

TEST(ClipboardProcessorStaticTest, ImageNamesAndStoredImages)
{
    const QString digest(64, QLatin1Char('c'));
    const ClipboardHistoryKey key{QByteArray(32, '\1')};
    const QString sealedName = ClipboardProcessor::imageFileName(digest, key);
    EXPECT_EQ(sealedName, ClipboardProcessor::imageFileName(digest, key));
    EXPECT_NE(sealedName, ClipboardProcessor::imageFileName(digest, ClipboardHistoryKey{QByteArray(32, '\2')}));
    EXPECT_FALSE(sealedName.contains(digest));
    EXPECT_TRUE(ClipboardProcessor::isImageFileName(sealedName));
    EXPECT_TRUE(ClipboardProcessor::isImageFileName(digest + QStringLiteral(".png")));
    // Wrong in turn: upper-case hex, a doubled suffix, no digest, another suffix, and 63 digits
    // instead of 64.
    for (const QString& bad : {QString(64, QLatin1Char('C')) + QStringLiteral(".png"), digest + QStringLiteral(".png.png"),
                               QStringLiteral(".png"), digest + QStringLiteral(".jpg"), digest.left(63) + QStringLiteral(".png")})
        EXPECT_FALSE(ClipboardProcessor::isImageFileName(bad)) << bad.toStdString();

    const QByteArray png = pngBytes(2, 2);
    const ClipboardImage image = ClipboardImage::fromPNG(png, 2, 2);
    EXPECT_EQ(ClipboardProcessor::storedImageByteCount(image, true), png.size() + 55);
    const QByteArray sealed = *ClipboardProcessor::seal(png, key);
    EXPECT_EQ(*ClipboardProcessor::openImageData(sealed, key, image), png);
    EXPECT_EQ(*ClipboardProcessor::openImageData(png, std::nullopt, image), png);
    // Stricter than openSealed, which hands plain data back even when given a key. Here sealed
    // bytes need the key and plain bytes need its absence, and either mismatch is a storage error.
    EXPECT_EQ(ClipboardProcessor::openImageData(png, key, image).error().kind, Kind::storage);
    EXPECT_EQ(ClipboardProcessor::openImageData(sealed, std::nullopt, image).error().kind, Kind::storage);
    QByteArray changed = png;
    // A flipped bit leaves the length as it was, so the digest in the record has to expose the
    // change.
    changed[20] = char(changed[20] ^ 1);
    EXPECT_EQ(ClipboardProcessor::openImageData(changed, std::nullopt, image).error().kind, Kind::storage);
}

TEST(ClipboardProcessorStaticTest, TheHistoryKeyIsMadeOnceAndNeverReplaced)
{
    platform::FakeKeychain keychain;
    const QString service = ClipboardProcessor::keychainService, account = ClipboardProcessor::keychainAccount;
    // The second argument says whether a missing key may be made. This call has to come first,
    // while the keyring is still empty.
    EXPECT_EQ(ClipboardProcessor::historyKey(keychain, false).error().kind, Kind::library);
    const auto made = ClipboardProcessor::historyKey(keychain, true);
    ASSERT_OK(made);
    EXPECT_EQ(made->bytes.size(), 32);
    EXPECT_EQ(keychain.label(service, account), QStringLiteral("TALVORN clipboard history key"));
    EXPECT_EQ(*ClipboardProcessor::historyKey(keychain, true), *made);
    EXPECT_EQ(*ClipboardProcessor::historyKey(keychain, false), *made);

    // A keyring that cannot be read is never taken for one without the key.
    keychain.failLookupsWith(platform::PlatformError{QStringLiteral("Locked.")});
    // Even with leave to make a key, a failed lookup is an error. Taking it for a missing key
    // would put a new one over the old, and data sealed before could no longer be opened.
    EXPECT_EQ(ClipboardProcessor::historyKey(keychain, true).error().kind, Kind::encryption);
    EXPECT_EQ(ClipboardProcessor::historyKey(keychain, false).error().kind, Kind::encryption);
    EXPECT_EQ(keychain.secret(service, account), made->bytes);
    keychain.failLookupsWith(std::nullopt);

    platform::FakeKeychain odd;
    // 16 bytes is half of what a key needs. The entry is left alone, and the flag decides the
    // error: encryption with true, library with false.
    odd.store(service, account, QByteArray(16, 'k'));
    EXPECT_EQ(ClipboardProcessor::historyKey(odd, true).error().kind, Kind::encryption);
    EXPECT_EQ(ClipboardProcessor::historyKey(odd, false).error().kind, Kind::library);
    EXPECT_EQ(odd.secret(service, account), QByteArray(16, 'k')) << "never replaced";

    platform::FakeKeychain refusing;
    // A key the keyring did not take must not be handed out, or data would be sealed with a key
    // that cannot be looked up again.
    refusing.failAddsWith(platform::PlatformError{QStringLiteral("Refused.")});
    EXPECT_EQ(ClipboardProcessor::historyKey(refusing, true).error().kind, Kind::encryption);
    EXPECT_FALSE(refusing.secret(service, account));
}

} // namespace
} // namespace talvorn
