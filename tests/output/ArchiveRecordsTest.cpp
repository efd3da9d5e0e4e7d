/*
 * Pins down exact results of the archive error, record, stamp and destination code: message
 * wording, raw texts, equality, and the JSON written and read back. Messages and written JSON are
 * compared with full literals, so rewording a message or moving a key breaks a test here. Stamp
 * reading is driven by a table of JSON texts that stampText mostly builds, and the destination
 * tests nest a stamp inside a larger record. The tests share only constants and that helper, so
 * they can run in any order.
 */
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveError.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/ArchiveStamp.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

const QString unsafeOpening = QStringLiteral("The archive contains an unsafe or unsupported path: ");
const QString unsafeClosing = QStringLiteral(". Nothing was extracted.");

TEST(ArchiveErrorTest, PathMessagesKeepTheFirst160UserPerceivedCharacters)
{
    // Exactly 160 characters is the boundary and must come through whole; the 200-character path
    // below is cut to 160 with no ellipsis added.
    const QString exactly160(160, QLatin1Char('a'));
    EXPECT_EQ(ArchiveError::unsafePath(exactly160).message, unsafeOpening + exactly160 + unsafeClosing);
    EXPECT_EQ(ArchiveError::collision(QString(200, QLatin1Char('b'))).message,
              QStringLiteral("Two paths collide, or a file is used as a folder: ") + QString(160, QLatin1Char('b'))
                  + QStringLiteral(". Choose different source names or another archive."));

    // "é" written as e + combining acute counts once.
    QString accented;
    // 170 pairs are 340 UTF-16 units. A cut by QChar would keep 160 units, just 80 visible
    // characters, whereas the expected text keeps 160 pairs, or 320 units.
    for (int i = 0; i < 170; ++i)
        accented += QStringLiteral("e\u0301");
    QString kept;
    for (int i = 0; i < 160; ++i)
        kept += QStringLiteral("e\u0301");
    EXPECT_EQ(ArchiveError::corruptEntry(accented).message,
              QStringLiteral("The data or checksum does not match for ") + kept
                  + QStringLiteral(". Choose an intact archive."));
    // A null path leaves nothing between the two fixed parts, and the message is still built.
    EXPECT_EQ(ArchiveError::unsafePath(QString()).message, unsafeOpening + unsafeClosing);
}

TEST(ArchiveErrorTest, CleanupMessageShowsTheWholePath)
{
    // 500 characters in all, well past the 160 limit of the other messages: the user needs the
    // full path to find what was left behind.
    const QString path = QLatin1Char('/') + QString(499, QLatin1Char('p'));
    EXPECT_EQ(ArchiveError::cleanupIncomplete(path).message,
              QStringLiteral("The operation did not finish, and some output could not be safely removed. Review ")
                  + path + QLatin1Char('.'));
    EXPECT_EQ(ArchiveError::destinationExists().errorDescription(),
              QStringLiteral("An item already uses this output name. Choose a new name; existing items are never "
                             "overwritten."));
}

TEST(ArchiveRecordsTest, RawValuesReadOnlyWhenExact)
{
    EXPECT_EQ(archiveModeFromRawValue(QStringLiteral("Extract ZIP")), ArchiveMode::extract);
    EXPECT_EQ(archiveCompressionFromRawValue(QStringLiteral("Store Without Compression")), ArchiveCompression::store);
    // Each text misses in one way: letter case, a trailing space, a bare enumerator name, and a
    // null string. Matching must therefore neither trim nor fold case.
    for (const QString& text : {QStringLiteral("extract zip"), QStringLiteral("Create ZIP "),
                                QStringLiteral("create"), QString()})
        EXPECT_FALSE(archiveModeFromRawValue(text)) << text.toStdString();
    EXPECT_FALSE(archiveCompressionFromRawValue(QStringLiteral("deflate")));
    EXPECT_EQ(allArchiveModes(), (QList<ArchiveMode>{ArchiveMode::create, ArchiveMode::extract}));
    EXPECT_EQ(rawValue(ArchiveCompression::deflate), QStringLiteral("Compress"));
}

TEST(ArchiveRecordsTest, OutputsDifferingOnlyInCompletionTimeDiffer)
{
    ArchiveOutput a{QUrl::fromLocalFile(QStringLiteral("/tmp/A.zip")), false, 2, 10, 20,
                    QDateTime::fromMSecsSinceEpoch(1000)};
    ArchiveOutput b = a;
    EXPECT_EQ(a, b);
    // One millisecond is the smallest step QDateTime holds, so equality must compare the time in
    // full.
    b.completedAt = QDateTime::fromMSecsSinceEpoch(1001);
    EXPECT_FALSE(a == b);
}

struct StampJsonCase {
    const char* label;
    QByteArray text;
    bool reads;
};

// Device and inode go in as raw JSON text, so a case can pass a fraction, a quoted number or a
// value too large for any integer type. The tail must bring its own leading comma; an empty one
// leaves out the directory key.
QByteArray stampText(const QByteArray& device, const QByteArray& inode, const QByteArray& tail)
{
    return "{\"device\":" + device + ",\"inode\":" + inode
        + ",\"birthSeconds\":1,\"birthNanoseconds\":2,\"size\":3,\"modifiedSeconds\":4,"
          "\"modifiedNanoseconds\":5,\"changedSeconds\":6,\"changedNanoseconds\":7"
        + tail + "}";
}

TEST(ArchiveStampJsonTest, ReadsOnlyCompleteRecordsInRange)
{
    // Each refused row departs from a readable record in one respect, so a failure points at one
    // rule. Unknown keys are accepted, while a missing key, a wrong type or an out-of-range number
    // refuses the whole record.
    const StampJsonCase cases[] = {
        {"complete", stampText("1", "2", ",\"directory\":false"), true},
        {"largest inode", stampText("1", "18446744073709551615", ",\"directory\":true"), true},
        {"extra key", stampText("-5", "2", ",\"directory\":true,\"colour\":\"red\""), true},
        {"no directory", stampText("1", "2", ""), false},
        {"device of 2^32", stampText("4294967296", "2", ",\"directory\":false"), false},
        {"negative inode", stampText("1", "-1", ",\"directory\":false"), false},
        {"inode of 2^64", stampText("1", "18446744073709551616", ",\"directory\":false"), false},
        {"fraction", stampText("1.5", "2", ",\"directory\":false"), false},
        {"string number", stampText("\"1\"", "2", ",\"directory\":false"), false},
        {"directory as number", stampText("1", "2", ",\"directory\":1"), false},
        {"not an object", "[1,2]", false},
        {"trailing text", stampText("1", "2", ",\"directory\":false") + "x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArchiveStamp::fromJson(c.text).has_value(), c.reads) << c.label;
    // Checks the value as well as the success: a parser going through double would round 2^64 - 1
    // up to 2^64. The index relies on the table's order, so a row added above it would shift this
    // check.
    EXPECT_EQ(ArchiveStamp::fromJson(cases[1].text)->inode, 18446744073709551615ULL);
}

TEST(ArchiveStampJsonTest, RoundTripsAndFingerprintsWithSortedKeys)
{
    // The initialisers follow the field order that toJson writes, with distinct times and size so
    // that swapped fields show up.
    const ArchiveStamp stamp{-7, 18446744073709551615ULL, 1, 2, 3, 4, 5, 6, 7, true};
    const QByteArray written = stamp.toJson();
    EXPECT_EQ(written,
              "{\"device\":-7,\"inode\":18446744073709551615,\"birthSeconds\":1,\"birthNanoseconds\":2,\"size\":3,"
              "\"modifiedSeconds\":4,\"modifiedNanoseconds\":5,\"changedSeconds\":6,\"changedNanoseconds\":7,"
              "\"directory\":true}");
    // An empty optional never equals a stamp, so this one comparison covers both a failed read and
    // a wrong value.
    EXPECT_EQ(ArchiveStamp::fromJson(written), stamp);
    // The fingerprint holds the same values as toJson but with keys in alphabetical order, so
    // birthNanoseconds comes first and size last.
    EXPECT_EQ(stamp.fingerprintJson(),
              "{\"birthNanoseconds\":2,\"birthSeconds\":1,\"changedNanoseconds\":7,\"changedSeconds\":6,"
              "\"device\":-7,\"directory\":true,\"inode\":18446744073709551615,\"modifiedNanoseconds\":5,"
              "\"modifiedSeconds\":4,\"size\":3}");
}

TEST(ArchiveDestinationJsonTest, ReadsBackAndRefusesBadBase64)
{
    const ArchiveStamp stamp{1, 2, 3, 4, 0, 5, 6, 7, 8, true};
    // The length is given explicitly: 9 letters plus 2 raw bytes make 11. The byte 0xff cannot
    // occur in UTF-8, so the bookmark survives JSON only through its base64 form.
    const ArchiveDestination destination{QByteArray("reference\x01\xff", 11), QStringLiteral("/home/Caf\u00e9"), stamp};
    EXPECT_EQ(ArchiveDestination::fromJson(destination.toJson()), destination);

    QByteArray broken = destination.toJson();
    // The asterisk lies outside the base64 alphabet. Decoding must be strict, since a lenient
    // decoder would skip it and yield a different bookmark.
    broken.replace(destination.bookmark.toBase64(), "not*base64");
    EXPECT_FALSE(ArchiveDestination::fromJson(broken));
    // The bookmark here is well-formed base64, which leaves the absent stamp as the reason for
    // refusal.
    QByteArray noStamp = "{\"bookmark\":\"AA==\",\"path\":\"/x\"}";
    EXPECT_FALSE(ArchiveDestination::fromJson(noStamp));
}

TEST(ArchiveDestinationJsonTest, PathsEqualAcrossComposedAndDecomposedAccents)
{
    const ArchiveStamp stamp{1, 2, 3, 4, 0, 5, 6, 7, 8, true};
    const ArchiveDestination composed{"b", QStringLiteral("/home/Caf\u00e9"), stamp};
    const ArchiveDestination decomposed{"b", QStringLiteral("/home/Cafe\u0301"), stamp};
    // The first path holds é as one code unit, the second as two, so a plain QString comparison
    // would call them different.
    EXPECT_EQ(composed, decomposed);
    // Starts from the decomposed copy and changes size from 0 to 1, showing that the looser path
    // comparison does not loosen the stamp's.
    ArchiveDestination otherStamp = decomposed;
    otherStamp.stamp.size = 1;
    EXPECT_FALSE(composed == otherStamp);
}

} // namespace
} // namespace talvorn
