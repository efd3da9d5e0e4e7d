/*
 * Checks the reader of Raycast exports from the sealed file down to the clipboard records. Files
 * sealed by the fixture must open to the same bytes, while files damaged by hand must fail with
 * the right Kind: notRaycast for bad framing, passphrase for sealed bytes that do not open,
 * corrupt for a file cut short or a payload too large. The steps below that, scrypt, gunzip and
 * hexBytes, are tested directly, gunzip also for the memory it takes. The last test starts from
 * parsed JSON and needs no sealed file.
 */
#include "TALVORN/clipboard/importing/RaycastExport.h"
#include "tests/clipboard/importing/RaycastExportFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <cstring>
#include <gtest/gtest.h>
#include <zlib.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Kind = RaycastExportFailure::Kind;

// The round trips compare this text byte for byte, line breaks included; it is not parsed here.
const QByteArray history = R"({"builtin_package_clipboardHistory":{"clipboardHistoryRecords":[
    {"text":"first copy","category":"text","createdAt":"2024-03-01T10:00:00Z"},
    {"text":"https://example.org","category":"link","lastCopiedAt":1709287200123}]}})";

// Text that is not valid JSON gives an empty object and no error, so a slip in a test's literal
// shows up as missing records.
QJsonValue parsed(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// An export that opened gives no Kind, so comparing the result with an expected Kind also fails
// when a bad file is accepted.
std::optional<Kind> failureOf(const RaycastExport::Opened& opened)
{
    return opened ? std::nullopt : std::optional(opened.error().kind);
}

TEST(RaycastExportTest, eachLayoutOpensWithItsPassphraseAndRefusesAnother) {
    // The accented letters make the UTF-8 form of the passphrase matter, and they have a
    // decomposed form with other bytes, which the last check of the loop needs.
    const QString passphrase = QStringLiteral("corr3ct horse ünïcode");
    const RaycastExport reader;
    const std::array layouts{std::pair{"container", containerExport(history, passphrase)},
                             std::pair{"envelope", envelopeExport(history, passphrase)},
                             std::pair{"block cipher", blockCipherExport(history, passphrase)}};
    for (const auto& [name, file] : layouts) {
        SCOPED_TRACE(name);
        const auto decode = [&](const QString& typed) {
            // The container starts with RAYC and the envelope is a gzip member. The block cipher
            // layout starts with its IV and has no mark of its own, so it is what remains.
            return file.startsWith("RAYC")       ? reader.decodeSealed(file, typed)
                   : file.startsWith("\x1f\x8b") ? reader.decodeCompressed(file, typed)
                                                 : reader.decodePlain(file, typed);
        };
        const auto opened = decode(passphrase);
        // The streamed message is evaluated only when the assertion fails, so error() is not read
        // from an export that opened.
        ASSERT_TRUE(opened) << qPrintable(opened.error().message);
        EXPECT_EQ(*opened, history);
        EXPECT_EQ(failureOf(decode(QStringLiteral("wrong"))), Kind::passphrase);
        // Another normalisation of the same letters is another passphrase.
        EXPECT_EQ(failureOf(decode(passphrase.normalized(QString::NormalizationForm_D))), Kind::passphrase);
    }
}

TEST(RaycastExportTest, alteredSealedBytesAndBadFramingFailAsTheFormatSays) {
    const QByteArray good = containerExport(history, QStringLiteral("pw"));
    QByteArray flippedCipher = good;
    // The last 16 bytes are the tag, so the byte 20 from the end is still ciphertext, the fourth
    // from its end.
    flippedCipher[flippedCipher.size() - 20] = char(flippedCipher[flippedCipher.size() - 20] ^ 1);
    QByteArray flippedTag = good;
    flippedTag[flippedTag.size() - 1] = char(flippedTag[flippedTag.size() - 1] ^ 1);
    // Frames a header as given, valid or not, with a true length and a filler payload. The eighth
    // byte is 0 here and 1 in the fixture; the cases that expect Kind::passphrase show that the
    // reader must take both.
    const auto container = [](QByteArray header, qsizetype payload) {
        QByteArray file("RAYC\0\0\0\0", 8);
        const auto length = quint32(header.size());
        for (int shift = 0; shift < 32; shift += 8)
            file.append(char(length >> shift & 0xff));
        return file + header + QByteArray(payload, 'x');
    };
    const QByteArray validHeader = gzipped(R"({"encryption":{"iv":"00112233445566778899aabbccddeeff","salt":"01"}})");
    // A header length near 2^32 ahead of a whole header and no payload: summed in 32 bits, 12 + (2^32 - 12)
    // would be 0 and the header read to the end of the file, then found to have no payload.
    const auto lyingLength = [&validHeader](quint32 length) {
        QByteArray file("RAYC\0\0\0\0", 8);
        for (int shift = 0; shift < 32; shift += 8)
            file.append(char(length >> shift & 0xff));
        return file + validHeader;
    };
    // Each case stops the reader at another point. Twelve bytes are just the mark and a length, so
    // the file counts as cut short; with one byte more, the zero length itself is refused. A
    // payload of 16 bytes has room for the tag and no ciphertext, hence corrupt, while 17 leave
    // one byte to decrypt, so the tag check is reached and fails as a wrong passphrase would.
    const struct {
        const char* name;
        QByteArray file;
        Kind kind;
    } cases[] = {
        {"ciphertext altered", flippedCipher, Kind::passphrase},
        {"tag altered", flippedTag, Kind::passphrase},
        {"twelve bytes", QByteArray("RAYC\0\0\0\0\0\0\0\0", 12), Kind::corrupt},
        {"header length zero", QByteArray("RAYC\0\0\0\0\0\0\0\0x", 13), Kind::notRaycast},
        {"header to the end", container(validHeader, 0), Kind::notRaycast},
        {"header length 2^32 - 1", lyingLength(0xFFFFFFFFu), Kind::notRaycast},
        {"header length 2^32 - 12", lyingLength(0xFFFFFFF4u), Kind::notRaycast},
        {"header a JSON list", container(gzipped("[1,2]"), 40), Kind::notRaycast},
        {"header not JSON", container(gzipped("nope"), 40), Kind::notRaycast},
        {"odd iv", container(gzipped(R"({"encryption":{"iv":"abc","salt":"01"}})"), 40), Kind::notRaycast},
        {"payload of 16 bytes", container(validHeader, 16), Kind::corrupt},
        {"payload of 17 bytes", container(validHeader, 17), Kind::passphrase},
        {"empty iv", container(gzipped(R"({"encryption":{"iv":"","salt":"01"}})"), 40), Kind::passphrase},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two altered files were sealed with this same passphrase. They still answer
        // Kind::passphrase, because a GCM tag that does not match cannot tell a wrong key from
        // changed bytes.
        EXPECT_EQ(failureOf(RaycastExport::decodeContainer(c.file, QStringLiteral("pw"))), c.kind);
    }
    // Valid gzip and valid JSON, but no encryption object; the next line has the gzip mark and no
    // gzip behind it.
    EXPECT_EQ(failureOf(RaycastExport::decodeEnvelope(gzipped(R"({"data":"00"})"), {})), Kind::notRaycast);
    EXPECT_EQ(failureOf(RaycastExport::decodeEnvelope(QByteArray("\x1f\x8bnot gzip at all!!!!"), {})), Kind::notRaycast);
    // The IV and one cipher block make 32 bytes the least. 31 is too short, and 40 leaves 24 after
    // the IV, which is no multiple of 16. Just 32 is framed well enough to be decrypted, and then
    // the result makes no sense.
    EXPECT_EQ(failureOf(RaycastExport::decodeBlockCipher(QByteArray(31, 'a'), {})), Kind::notRaycast);
    EXPECT_EQ(failureOf(RaycastExport::decodeBlockCipher(QByteArray(40, 'a'), {})), Kind::notRaycast);
    EXPECT_EQ(failureOf(RaycastExport::decodeBlockCipher(QByteArray(32, 'a'), {})), Kind::passphrase);
}

TEST(RaycastExportTest, aSealedPlaintextThatIsNotGzipComesBackAsItIs) {
    const SealedPayload box = sealed("{\"plain\":true}", QStringLiteral(""));
    // The pieces go in directly, with no container or envelope round them. Once the tag has
    // matched, plaintext that is not gzip is the payload itself and no failure; the fixture's
    // container and envelope rely on this too, as they seal their payload uncompressed.
    const auto opened = RaycastExport::openSealed(box.ciphertext, box.tag, box.iv, box.salt, QString());
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, "{\"plain\":true}");
}

TEST(RaycastExportTest, scryptAndItsPbkdf2MatchThePublishedVectors) {
    // The vectors are those of RFC 7914. This one is for a single iteration, the count scrypt
    // uses, which is why the function takes none.
    EXPECT_EQ(RaycastExport::pbkdf2SHA256("passwd", "salt", 64)->toHex(),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    EXPECT_EQ(RaycastExport::scrypt("password", "NaCl", 1024, 8, 16, 64)->toHex(),
              "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
              "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640");
    // The first 32 bytes of the 64-byte vector. PBKDF2 makes its output in blocks of 32 bytes, so
    // a shorter key is the start of a longer one, and the reader's own constants must give exactly
    // this value.
    const QByteArray key = "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2";
    EXPECT_EQ(RaycastExport::scrypt("pleaseletmein", "SodiumChloride", 16384, 8, 1, 64)->toHex().first(64), key);
    EXPECT_EQ(RaycastExport::scrypt("pleaseletmein", "SodiumChloride", RaycastExport::scryptN, RaycastExport::scryptR,
                                    RaycastExport::scryptP, RaycastExport::keyLength)
                  ->toHex(),
              key);

    // N must be a power of two above 1, so 1 and 3 are refused, and r and p must not be zero.
    // Large factors are refused as well: N of 2^21, or r and p of 2^10 each. The accepted 2, 2, 3
    // shows that p need not be a power of two.
    const struct {
        quint64 n, r, p;
        bool accepted;
    } bounds[] = {{1, 1, 1, false},       {3, 1, 1, false},          {quint64(1) << 21, 1, 1, false},
                  {2, 0, 1, false},       {2, 1, 0, false},          {2, quint64(1) << 10, quint64(1) << 10, false},
                  {2, 1, 1, true},        {2, 2, 3, true}};
    for (const auto& b : bounds) {
        SCOPED_TRACE(::testing::Message() << b.n << " " << b.r << " " << b.p);
        EXPECT_EQ(RaycastExport::scrypt("p", "s", b.n, b.r, b.p, 16).has_value(), b.accepted);
    }
}

TEST(RaycastExportTest, gzipHeadersWithEveryOptionalFieldInflate) {
    const QByteArray plain = "inflated";
    const QByteArray member = gzipped(plain);
    // The first ten bytes are the fixed gzip header, and byte 3 holds its flags.
    QByteArray full = member.first(10);
    // Header check, extra field, name and comment, in the order of the bits.
    full[3] = char(2 | 4 | 8 | 16);
    // The fields must follow in the format's order: extra, name, comment. The extra field starts
    // with its length, low byte first, here 3 for xyz; the other two end in a zero byte, which the
    // explicit sizes keep.
    full += QByteArray("\x03\x00xyz", 5) + QByteArray("name\0", 5) + QByteArray("comment\0", 8);
    // The header check is the low 16 bits of the CRC-32 over the header bytes before it, so it can
    // be taken only after the fields are in place.
    const quint32 headerCRC = quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(full.constData()), uInt(full.size())));
    QByteArray withCRC = full + char(headerCRC & 0xff) + char(headerCRC >> 8 & 0xff) + member.sliced(10);
    EXPECT_EQ(RaycastExport::gunzip(withCRC), plain);
    withCRC[full.size()] = char(withCRC[full.size()] ^ 1);
    EXPECT_EQ(RaycastExport::gunzip(withCRC), std::nullopt) << "the header's own check differs";
    QByteArray overlong = member;
    // Claims an extra field of 0xffff, 65535 bytes, far past the end of this short member;
    // skipping it without a bounds check would read outside the buffer.
    overlong[3] = char(4);
    overlong[10] = char(0xff);
    overlong[11] = char(0xff);
    EXPECT_EQ(RaycastExport::gunzip(overlong), std::nullopt);
    // Cuts off the 8-byte trailer and the last four bytes of compressed data.
    EXPECT_EQ(RaycastExport::gunzip(member.first(member.size() - 12)), std::nullopt);
    // A member whose data or trailer was changed is no member, even where the data still inflates.
    for (qsizetype at : {member.size() - 8, member.size() - 1}) {
        // The first position is in the trailer's CRC-32, the second is the last byte of the length
        // after it, so each of the two checks is tried by itself.
        QByteArray changed = member;
        changed[at] = char(changed[at] ^ 1);
        EXPECT_EQ(RaycastExport::gunzip(changed), std::nullopt) << at;
    }
    QByteArray reserved = member;
    reserved[3] = char(0x40);
    EXPECT_EQ(RaycastExport::gunzip(reserved), std::nullopt) << "a reserved flag is set";
    QByteArray stored = gzipped(plain, 0);
    // The ninth byte from the end is the last one before the trailer. At level 0 the data is
    // stored as it is, so the final d becomes an e and the block still inflates; the CRC-32 has to
    // catch it.
    stored[stored.size() - 9] = char(stored[stored.size() - 9] ^ 1);
    EXPECT_EQ(RaycastExport::gunzip(stored), std::nullopt) << "a stored block inflates to the changed byte";
    EXPECT_EQ(RaycastExport::hexBytes(QStringLiteral("00fFa1")), QByteArray("\x00\xff\xa1", 3));
    EXPECT_EQ(RaycastExport::hexBytes(QString()), QByteArray());
    // One bad digit means no result at all. QByteArray::fromHex would skip the g instead.
    EXPECT_EQ(RaycastExport::hexBytes(QStringLiteral("0g")), std::nullopt);
}

TEST(RaycastExportTest, inflatingStopsAtItsLimitWhateverTheMemberClaims) {
    using Failure = RaycastExport::GunzipFailure;
    const QByteArray member = gzipped(QByteArray(1000, 'a'));
    EXPECT_EQ(RaycastExport::gunzip(member, 1000), QByteArray(1000, 'a')) << "the limit itself is accepted";
    // One byte less than the data needs must give tooLarge and not a result cut to 999 bytes.
    EXPECT_EQ(RaycastExport::gunzip(member, 999), std::unexpected(Failure::tooLarge));
    EXPECT_EQ(RaycastExport::gunzip(QByteArray(40, 'x'), 1000), std::unexpected(Failure::notGzip));

    // A container header of a few kilobytes that inflates past a mebibyte is no Raycast export; it is
    // refused before the key is ever derived.
    const QByteArray header = gzipped(QByteArray(R"({"encryption":{"iv":"00","salt":"00"},"pad":")")
                                      + QByteArray(RaycastExport::headerByteLimit, ' ') + "\"}");
    // The padding alone fills headerByteLimit and the JSON round it goes past. The iv and salt are
    // proper hex and a payload follows, so the size is what is left to refuse.
    QByteArray file("RAYC\0\0\0\1", 8);
    for (int shift = 0; shift < 32; shift += 8)
        file.append(char(quint32(header.size()) >> shift & 0xff));
    file += header + QByteArray(64, '\0');
    const auto opened = RaycastExport::decodeContainer(file, QStringLiteral("secret"));
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind, RaycastExportFailure::Kind::notRaycast);
    EXPECT_EQ(RaycastExport::payloadByteLimit, qsizetype(512) * 1024 * 1024) << "the importer's own file limit";
}

// Resident memory in kilobytes, as /proc/self/status tells it ("VmHWM" the peak since last reset).
std::optional<qint64> statusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A line reads like "VmRSS:   1234 kB": what follows the colon is trimmed and its first word
    // taken, here 1234. The colon in the prefix keeps a field from matching a longer name.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(qsizetype(std::strlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    return std::nullopt;
}

// A file of some 600 KB that inflates to 600 MiB, past the limit: refused holding next to nothing of it.
TEST(RaycastExportTest, anInflationBombIsRefusedWithoutTheMemoryItInflatesTo) {
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray bomb;
    QByteArray out(1 << 16, '\0');
    // Rounds 0 to 599 feed one mebibyte of zeros each; round 600 feeds nothing and ends the
    // member.
    for (int mebibyte = 0; mebibyte <= 600; ++mebibyte) {
        const bool last = mebibyte == 600;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = last ? 0 : uInt(zeros.size());
        // A full output buffer means zlib may hold more, so it is called again until it leaves
        // room; by then the round's input is used up.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            bomb.append(out.constData(), out.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    // Keeps the test honest: the input is small, so memory seen below comes from inflating.
    ASSERT_LT(bomb.size(), 1 << 20);

    // The peak resident size is set back to the present one, so the peak after tells what inflating took.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        GTEST_SKIP() << "this kernel cannot reset the peak resident size";
    // QFile buffers what is written, so the file is closed before the first reading to have the
    // reset reach the kernel.
    clear.close();
    const std::optional<qint64> before = statusKilobytes("VmRSS");
    ASSERT_TRUE(before);
    EXPECT_EQ(RaycastExport::gunzip(bomb, RaycastExport::payloadByteLimit),
              std::unexpected(RaycastExport::GunzipFailure::tooLarge));
    const std::optional<qint64> peak = statusKilobytes("VmHWM");
    ASSERT_TRUE(peak);
    // The bound is 64 MiB. Keeping the output until the 512 MiB limit was hit would go far over
    // it.
    EXPECT_LT(*peak - *before, 64 * 1024) << "kilobytes held while refusing it";
    // Opened as an export whole, the same: the damaged-file answer.
    const auto opened = RaycastExport::decodeEnvelope(bomb, QStringLiteral("secret"));
    ASSERT_FALSE(opened.has_value());
    // A payload past its limit counts as a damaged file, while a container header past its own
    // limit is notRaycast.
    EXPECT_EQ(opened.error().kind, Kind::corrupt);
}

TEST(RaycastExportTest, recordsAreTakenFromEitherLayoutOfTheHistory) {
    const auto records = RaycastExport::records(parsed(R"({"builtin_package_clipboardHistory":{"clipboardHistoryRecords":[
        {"text":"a","category":"Link","date":10000000000},
        {"text":"","category":"text"},
        {"text":"   ","category":7,"createdAt":10000000001},
        {"text":"b","category":"","lastCopiedAt":"nonsense","createdAt":"2024-03-01T10:00:00.250+01:00"}]},
        "clipboardHistory":{"clipboardEntries":[{"title":"ignored"}]}})"));
    // Four records go in: the one with empty text is dropped, the one of three spaces stays. The
    // entries of the second layout are not added.
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].category, "Link");
    // Numbers up to 10000000000 are seconds and larger ones milliseconds; this record and the next
    // sit on the two sides of that border.
    EXPECT_EQ(records[0].date, QDateTime::fromSecsSinceEpoch(10'000'000'000LL, Qt::UTC));
    EXPECT_EQ(records[1].text, "   ");
    // A category that is not a string, here 7, becomes "text", while the empty string below is
    // kept.
    EXPECT_EQ(records[1].category, "text");
    EXPECT_EQ(records[1].date, QDateTime::fromMSecsSinceEpoch(10'000'000'001LL, Qt::UTC));
    EXPECT_EQ(records[2].category, "");
    // The unreadable lastCopiedAt gives way to createdAt, and 10:00 at +01:00 is 09:00 UTC with
    // the 250 ms kept.
    EXPECT_EQ(records[2].date, QDateTime(QDate(2024, 3, 1), QTime(9, 0, 0, 250), Qt::UTC));

    // An empty first list still wins; a list with a non-object falls through to the entries.
    EXPECT_TRUE(RaycastExport::records(parsed(R"({"builtin_package_clipboardHistory":{"clipboardHistoryRecords":[]},
        "clipboardHistory":{"clipboardEntries":[{"title":"x"}]}})")).isEmpty());
    const auto entries = RaycastExport::records(parsed(R"({"builtin_package_clipboardHistory":{"clipboardHistoryRecords":[1]},
        "clipboardHistory":{"clipboardEntries":[
          {"items":[{"representations":[{"contentType":"image","content":"png"},{"content":"second"}]}],
           "categories":["Color"],"copiedAt":"2024-03-01T10:00:00"},
          {"items":[{"representations":[{"contentType":"Text","content":"case"}]}],"title":"titled","categories":[]},
          {"title":""}]}})"));
    // The third entry has an empty title and no items, so it is dropped.
    ASSERT_EQ(entries.size(), 2);
    // The image is passed over, and a representation without a contentType counts as text.
    EXPECT_EQ(entries[0].text, "second");
    EXPECT_EQ(entries[0].category, "Color");
    EXPECT_EQ(entries[0].date, std::nullopt) << "a date without a zone is not an internet date";
    // The type is compared by case: "Text" is not taken as text, so the title stands in for the
    // content.
    EXPECT_EQ(entries[1].text, "titled");
    EXPECT_EQ(entries[1].category, "text");
    EXPECT_TRUE(RaycastExport::records(QJsonArray{}).isEmpty());
}

} // namespace
} // namespace talvorn
