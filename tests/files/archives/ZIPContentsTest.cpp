/*
 * Builds ZIP archives byte by byte, many of them broken on purpose, and checks that the reader
 * accepts or refuses them with the expected error. Bytes from rawZip go through
 * ZIPContents::parse, and the entries it returns are what extractEntry and
 * ArchiveOperations::extractZIP work on. A second group writes a ZIP with ZIPBuildState through
 * ArchiveOutputWriter and exchanges archives with bsdtar. The last group extracts into a temporary
 * folder and, from the progress callback, alters the job's working folder while it runs. Both
 * fixtures put a dest folder under base, and their tests look at the disk afterwards.
 */
#include "TALVORN/files/archives/ArchiveOperations.h"
#include "TALVORN/files/archives/ZIPBuildState.h"
#include "TALVORN/files/archives/ZIPContents.h"
#include "TALVORN/files/archives/ZIPFormat.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/ArchiveOutputWriter.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <zlib.h>
#include <unistd.h>

namespace talvorn {
namespace {

// One entry of a hand-built archive: every field the reader checks can be set.
struct RawEntry {
    // Lists such as {"a.txt", "hello"} fill name and data by position and leave the rest at the
    // defaults, so a new field belongs after these two.
    QByteArray name;
    QByteArray data; // stored as is
    quint16 flags = zip::utf8NameFlag;
    // rawZip writes this number and does not compress, so an entry marked as deflated has to bring
    // a finished deflate stream in data.
    quint16 method = zip::methodStored;
    quint16 madeBy = 20;
    quint16 needed = 20;
    // Goes into the central header alone. With a Unix madeBy, the ZIP format keeps the file mode
    // in the upper 16 bits; the low byte holds DOS attributes.
    quint32 external = 0;
    // Replaces the uncompressed size; the compressed size is taken from data either way. A
    // deflated entry needs it set, since data.size() is then the length of the compressed stream.
    qint64 declaredSize = -1; // -1: the data's length
    // Signed 64 bits leave room for -1 as "not set" beside every 32-bit checksum, 0 included.
    // Deflated entries need it as well, because ZIP checksums the uncompressed bytes and rawZip
    // would checksum data.
    qint64 crcOverride = -1;
};

QByteArray rawZip(const QList<RawEntry>& entries, const QByteArray& comment = {})
{
    QByteArray out;
    QByteArray central;
    for (const RawEntry& e : entries) {
        const quint32 crc = e.crcOverride >= 0 ? quint32(e.crcOverride) : zipCRC32(e.data);
        const quint32 size = quint32(e.declaredSize >= 0 ? e.declaredSize : e.data.size());
        // Taken before the local header is appended, so it points at the header's signature: 0 for
        // the first entry, 40 for the second when the first is a.txt with "alpha".
        const quint32 offset = quint32(out.size());
        appendUInt32LE(zip::localHeaderSignature, out);
        appendUInt16LE(e.needed, out);
        appendUInt16LE(e.flags, out);
        appendUInt16LE(e.method, out);
        appendUInt32LE(0, out);
        appendUInt32LE(crc, out);
        appendUInt32LE(quint32(e.data.size()), out);
        appendUInt32LE(size, out);
        appendUInt16LE(quint16(e.name.size()), out);
        appendUInt16LE(0, out);
        out.append(e.name).append(e.data);
        appendUInt32LE(zip::centralHeaderSignature, central);
        appendUInt16LE(e.madeBy, central);
        appendUInt16LE(e.needed, central);
        appendUInt16LE(e.flags, central);
        appendUInt16LE(e.method, central);
        appendUInt32LE(0, central);
        appendUInt32LE(crc, central);
        appendUInt32LE(quint32(e.data.size()), central);
        appendUInt32LE(size, central);
        appendUInt16LE(quint16(e.name.size()), central);
        // Extra length, comment length, first disk and internal attributes, all zero. These eight
        // bytes put external at byte 38 and the local header's offset at byte 42, a place that
        // later tests patch.
        for (int i = 0; i < 4; ++i)
            appendUInt16LE(0, central);
        appendUInt32LE(e.external, central);
        appendUInt32LE(offset, central);
        central.append(e.name);
    }
    // Read before the directory is joined on, so it is the end of the last entry's data. With no
    // entries it is 0 and the result is the bare end record.
    const quint32 directoryOffset = quint32(out.size());
    out.append(central);
    appendUInt32LE(zip::endRecordSignature, out);
    // The disk numbers, both 0 for an archive in one piece. The two entry counts follow at bytes 8
    // and 10 of the end record, the directory's size at 12 and its offset at 16; later tests patch
    // these places by number.
    appendUInt16LE(0, out);
    appendUInt16LE(0, out);
    appendUInt16LE(quint16(entries.size()), out);
    appendUInt16LE(quint16(entries.size()), out);
    appendUInt32LE(quint32(central.size()), out);
    appendUInt32LE(directoryOffset, out);
    // The length is a 16-bit field, so a comment can have at most 65535 bytes.
    appendUInt16LE(quint16(comment.size()), out);
    out.append(comment);
    return out;
}

// Gives the bare stream for RawEntry::data. The caller also has to set method, declaredSize and
// crcOverride, as rawZip cannot derive them from the compressed bytes.
QByteArray rawDeflate(const QByteArray& bytes)
{
    return *deflateRaw(bytes);
}

// Turns a parse into something a table can compare: the error, or nullopt when the archive was
// accepted. An archive that should have been refused then differs from the expected error and
// fails the check.
std::optional<ArchiveError> parseError(const QByteArray& data)
{
    const auto parsed = ZIPContents::parse(data, QStringLiteral("t.zip"), std::nullopt);
    if (parsed)
        return std::nullopt;
    return parsed.error();
}

TEST(ZIPContentsTest, EmptyArchivesAndTheEndRecordSearch)
{
    const QByteArray empty = rawZip({});
    // With no entries, only the 22 fixed bytes of the end record remain. Later tests find that
    // record at size() - 22, which holds as long as the comment is empty.
    ASSERT_EQ(empty.size(), 22);
    ASSERT_OK(ZIPContents::parse(empty, QStringLiteral("e.zip"), std::nullopt));
    EXPECT_EQ(ZIPContents::parse(empty, {}, std::nullopt)->entries.size(), 0);
    EXPECT_EQ(parseError(empty.left(21)), ArchiveError::invalidZIP());
    // The directory is announced at offset 0 with length 0, but the end record now starts at 1.
    // The byte in between belongs to nothing, so the archive is refused.
    EXPECT_EQ(parseError(QByteArray("x") + empty), ArchiveError::invalidZIP());
    // 65535 is the longest comment a 16-bit length can announce. The end record then starts 22 +
    // 65535 = 65557 bytes before the end, the farthest a search from the back has to go.
    EXPECT_OK(ZIPContents::parse(rawZip({{"a.txt", "hello"}}, QByteArray(65535, 'c')), {}, std::nullopt));
    // A signature inside the comment whose length does not reach the end is passed over.
    QByteArray fakeInComment;
    appendUInt32LE(zip::endRecordSignature, fakeInComment);
    // Four signature bytes and these 18 make a full 22-byte record. Its last two bytes, 01 01,
    // announce a comment of 257 bytes where none follow, so the search has to go on to the real
    // record.
    fakeInComment.append(QByteArray(18, '\x01'));
    EXPECT_OK(ZIPContents::parse(rawZip({{"a.txt", "hello"}}, fakeInComment), {}, std::nullopt));
}

// A row of a refusal table. The label is printed when the row fails, to tell which archive it was.
struct RefusalCase {
    const char* label;
    QByteArray archive;
    ArchiveError error;
};

// The zip-slip table and the subset: every refusal is of the whole archive, so nothing is extracted.
TEST(ZIPContentsTest, RefusesUnsafeAndUnsupportedArchivesWhole)
{
    RawEntry symlink{"link", "/etc/passwd"};
    // The high byte 3 names Unix as the host, so the upper half of external holds a file mode. The
    // low byte 0x14 is 20, the same version as the default.
    symlink.madeBy = 0x0314;
    // 0xA1FF is octal 120777, the type bits of a symbolic link with all permissions. The entry's
    // data is the link's target.
    symlink.external = 0xA1FFu << 16;
    RawEntry fifo{"fifo", ""};
    fifo.madeBy = 0x0314;
    // 0x11A4 is octal 010644, the type bits of a FIFO with mode 644.
    fifo.external = 0x11A4u << 16;
    RawEntry encrypted{"secret.txt", "x"};
    // Bit 0 marks an encrypted entry in ZIP. Adding it to the flags keeps the UTF-8 bit, so the
    // name cannot be the cause of the refusal.
    encrypted.flags |= 0x0001;
    RawEntry zip64{"big.txt", "x"};
    zip64.needed = 45;
    RawEntry method99{"odd.txt", "x"};
    method99.method = 99;
    RawEntry latin1{"caf\xE9.txt", "x"};
    // Without the UTF-8 flag, the byte E9 has no declared encoding. The next entry's name is valid
    // UTF-8 but lacks the flag too and is refused alike, so the reader does not guess.
    latin1.flags = 0;
    RawEntry utf8WithoutFlag{"caf\xC3\xA9.txt", "x"};
    utf8WithoutFlag.flags = 0;
    // C0 AF is a two-byte spelling of "/", which UTF-8 forbids; a lenient decoder would turn it
    // into a separator. The literal is split because b is a hex digit and would otherwise join the
    // escape.
    RawEntry overlongSlash{"a\xC0\xAF" "b", "x"};
    RawEntry dosFolderFile{"file.txt", "x"};
    // 0x10 is the DOS directory attribute, while the name has no trailing slash, so the two
    // disagree on what the entry is.
    dosFolderFile.external = 0x10;
    RawEntry sizedFolder{"dir/", "x"};

    // In "folder spelled twice" the files differ, and Docs against docs is what clashes. "file
    // used as folder" is reported under the file's name, a, and not under a/b. "33 levels" is 32
    // folders and a file, only 65 bytes long, so depth and not length decides. "NUL" passes a
    // length of 3, as the literal would otherwise end after the a.
    const RefusalCase cases[] = {
        {"parent", rawZip({{"../x", "evil"}}), ArchiveError::unsafePath("../x")},
        {"deep parent", rawZip({{"ok.txt", "ok"}, {"a/../../x", "evil"}}), ArchiveError::unsafePath("a/../../x")},
        {"absolute", rawZip({{"/etc/passwd", "evil"}}), ArchiveError::unsafePath("/etc/passwd")},
        {"backslash", rawZip({{"..\\..\\x", "evil"}}), ArchiveError::unsafePath("..\\..\\x")},
        {"drive letter", rawZip({{"C:\\x", "evil"}}), ArchiveError::unsafePath("C:\\x")},
        {"resource fork folder", rawZip({{"__MACOSX/._p.jpg", "x"}}), ArchiveError::unsafePath("__MACOSX/._p.jpg")},
        {"AppleDouble", rawZip({{"._x", "x"}}), ArchiveError::unsafePath("._x")},
        {"control character", rawZip({{"a\tb", "x"}}), ArchiveError::unsafePath("a\tb")},
        {"right-to-left override", rawZip({{"a\xE2\x80\xAE" "b", "x"}}), ArchiveError::unsafePath(QStringLiteral("a\u202Eb"))},
        {"NUL", rawZip({{QByteArray("a\0b", 3), "x"}}), ArchiveError::unsafePath(QString::fromUtf8("a\0b", 3))},
        {"case twins", rawZip({{"Readme.txt", "1"}, {"README.TXT", "2"}}), ArchiveError::collision("README.TXT")},
        {"folder spelled twice", rawZip({{"Docs/a.txt", "1"}, {"docs/b.txt", "2"}}), ArchiveError::collision("docs/b.txt")},
        {"NFC and NFD", rawZip({{"caf\xC3\xA9", "1"}, {"cafe\xCC\x81", "2"}}), ArchiveError::collision(QStringLiteral("cafe\u0301"))},
        {"file used as folder", rawZip({{"a", "1"}, {"a/b", "2"}}), ArchiveError::collision("a")},
        {"over-long path", rawZip({{QByteArray(1025, 'x'), "1"}}), ArchiveError::limit()},
        {"33 levels", rawZip({{QByteArray("d/").repeated(32) + "f", "1"}}), ArchiveError::unsafePath(QString::fromLatin1(QByteArray("d/").repeated(32) + "f"))},
        {"symbolic link", rawZip({symlink}), ArchiveError::unsupportedZIP()},
        {"FIFO", rawZip({fifo}), ArchiveError::unsupportedZIP()},
        {"encrypted", rawZip({encrypted}), ArchiveError::unsupportedZIP()},
        {"version 45", rawZip({zip64}), ArchiveError::unsupportedZIP()},
        {"method 99", rawZip({method99}), ArchiveError::unsupportedZIP()},
        {"Latin-1 name", rawZip({latin1}), ArchiveError::unsupportedZIP()},
        {"UTF-8 without its flag", rawZip({utf8WithoutFlag}), ArchiveError::unsupportedZIP()},
        {"over-long UTF-8 slash", rawZip({overlongSlash}), ArchiveError::unsupportedZIP()},
        {"file with the folder attribute", rawZip({dosFolderFile}), ArchiveError::invalidZIP()},
        {"folder with a size", rawZip({sizedFolder}), ArchiveError::invalidZIP()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseError(c.archive), c.error) << c.label;
}

TEST(ZIPContentsTest, RefusesBrokenLayouts)
{
    const QByteArray good = rawZip({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    ASSERT_OK(ZIPContents::parse(good, {}, std::nullopt));
    QByteArray gap = good;
    // The first entry takes 30 + 5 + 5 = 40 bytes, so the insertion moves the second local header
    // from 40 to 41, and the directory and end record by one as well. The recorded offsets have to
    // follow, or the archive would be refused for a wrong offset and not for the gap.
    gap.insert(35, 'x'); // one unreferenced byte after the first entry's data
    {
        // Move the central directory's offsets to match the inserted byte.
        const qint64 end = gap.size() - 22;
        const quint32 directoryOffset = *readUInt32LE(gap, end + 16) + 1;
        QByteArray patched;
        appendUInt32LE(directoryOffset, patched);
        gap.replace(end + 16, 4, patched);
        // Steps over the first central header, 46 bytes plus the 5 of a.txt, to the local offset
        // at byte 42 of the second. directoryOffset is already the moved position, so it is right
        // for the lengthened bytes.
        const quint32 secondOffset = *readUInt32LE(gap, directoryOffset + 46 + 5 + 42) + 1;
        QByteArray second;
        appendUInt32LE(secondOffset, second);
        gap.replace(directoryOffset + 46 + 5 + 42, 4, second);
    }
    EXPECT_EQ(parseError(gap), ArchiveError::invalidZIP());

    // The local flags differ from the central ones only in bit 11.
    QByteArray flags = good;
    // The flags are bytes 6 and 7 of a local header, and the first one starts at 0. The central
    // copy is left alone, so the two headers contradict each other.
    flags[6] = 0;
    flags[7] = 0;
    EXPECT_EQ(parseError(flags), ArchiveError::invalidZIP());

    // Five thousand and one entries announced: a limit before any header is read.
    QByteArray many = rawZip({});
    // 5001 is 0x1389, written low byte first as 89 13 at byte 8 and repeated at byte 10, so the
    // two counts agree. The archive has no headers at all, so an error other than limit would mean
    // that the reader went looking for one first.
    many[8] = char(5001 & 0xFF);
    many[9] = char(5001 >> 8);
    many[10] = many[8];
    many[11] = many[9];
    EXPECT_EQ(parseError(many), ArchiveError::limit());
}

// Offsets at 2^32 - 1 and sums that overflow 32 bits: each archive is refused, never read past its end.
TEST(ZIPContentsTest, OffsetsAndSizesNear32BitsAreRefused)
{
    const QByteArray good = rawZip({{"a.txt", "alpha"}});
    ASSERT_OK(ZIPContents::parse(good, {}, std::nullopt));
    // For this archive end is 91 and central is 40, the size of the one local entry.
    const qint64 end = good.size() - 22;
    const qint64 central = *readUInt32LE(good, end + 16);
    // Overwrites whole 32-bit fields in a copy, so the length stays the same and a row differs
    // from good in the named fields alone.
    const auto with = [&](std::initializer_list<std::pair<qint64, quint32>> fields) {
        QByteArray patched = good;
        for (const auto& [at, value] : fields) {
            QByteArray field;
            appendUInt32LE(value, field);
            patched.replace(at, 4, field);
        }
        return patched;
    };
    // An offset and a size whose 32-bit sum is the end record's place, though their true sum is past 4 GiB.
    const quint32 wrappingOffset = 0xFFFFFFF0u;
    // All ones in such a field is ZIP64's sign that the real value is stored elsewhere, hence
    // unsupportedZIP. One less is an ordinary offset far past the end, hence invalidZIP. The two
    // entry sizes run into the limit instead.
    const RefusalCase cases[] = {
        {"directory at 2^32 - 1", with({{end + 16, 0xFFFFFFFFu}}), ArchiveError::unsupportedZIP()},
        {"directory at 2^32 - 2", with({{end + 16, 0xFFFFFFFEu}}), ArchiveError::invalidZIP()},
        {"directory size of 2^32 - 2", with({{end + 12, 0xFFFFFFFEu}}), ArchiveError::invalidZIP()},
        {"directory offset and size wrapping 32 bits",
         with({{end + 16, wrappingOffset}, {end + 12, quint32(end) - wrappingOffset}}), ArchiveError::invalidZIP()},
        {"local header at 2^32 - 1", with({{central + 42, 0xFFFFFFFFu}}), ArchiveError::unsupportedZIP()},
        {"local header at 2^32 - 2", with({{central + 42, 0xFFFFFFFEu}}), ArchiveError::invalidZIP()},
        {"compressed size of 2^32 - 2", with({{central + 20, 0xFFFFFFFEu}}), ArchiveError::limit()},
        {"size of 2^32 - 2", with({{central + 24, 0xFFFFFFFEu}}), ArchiveError::limit()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseError(c.archive), c.error) << c.label;
}

TEST(ZIPContentsTest, ExtractionIsBoundedByTheDeclaredSizeAndChecked)
{
    const QByteArray text = QByteArray("compressible ").repeated(1000);
    // The stream unpacks to 13001 bytes, while the declared size is 13000 and the checksum is that
    // of the first 13000. Cutting the output at the declared size would give a matching checksum,
    // so the extra byte itself has to be noticed.
    RawEntry bigger{"bomb.txt", rawDeflate(text + "!")};
    bigger.method = zip::methodDeflated;
    bigger.declaredSize = text.size();
    bigger.crcOverride = zipCRC32(text);
    RawEntry badCRC{"stored.txt", "stored"};
    badCRC.crcOverride = 1;
    const auto parsed = ZIPContents::parse(rawZip({bigger, badCRC}), {}, std::nullopt);
    // Parsing succeeds although both entries are bad: their contents are checked when they are
    // extracted.
    ASSERT_OK(parsed);
    EXPECT_EQ(parsed->extractEntry(parsed->entries[0]).error(), ArchiveError::corruptEntry("bomb.txt"));
    EXPECT_EQ(parsed->extractEntry(parsed->entries[1]).error(), ArchiveError::corruptEntry("stored.txt"));
    ZIPEntry foreign = parsed->entries[1];
    // Unaltered, this entry gave corruptEntry. With another size it gives invalidZIP, so an entry
    // that is not one of the archive's own is turned away before its data is checked.
    foreign.size = 1;
    EXPECT_EQ(parsed->extractEntry(foreign).error(), ArchiveError::invalidZIP());
}

// Builds a ZIP with the writer into a real output file, the way a create job does.
class ZIPRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so a machine without bsdtar
        // reports a skipped test and not a failure.
        if (QStandardPaths::findExecutable(QStringLiteral("bsdtar")).isEmpty())
            GTEST_SKIP() << "bsdtar (libarchive-tools) is not installed.";
        base = talvorn::testing::temporaryFolder();
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/dest")));
    }

    QString base;
    FileOpsLinux ops;
};

// Waits up to 30 seconds and returns standard output. The check is an EXPECT because ASSERT macros
// return without a value, which a function with a result does not allow.
QByteArray run(const QString& program, const QStringList& arguments, const QString& folder = {})
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.waitForFinished(30000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

TEST_F(ZIPRoundTripTest, OurZipAndBsdtarAgreeBothWays)
{
    const QList<std::tuple<QString, bool, QByteArray>> entries = {
        {QStringLiteral("Docs"), true, {}},
        {QStringLiteral("Docs/caf\u00e9.txt"), false, QByteArray("menu ").repeated(2000)},
        {QStringLiteral("Docs/random.bin"), false, QByteArray::fromHex("8f3a99c1d2e4f5061728394a5b6c7d8e9fa0b1c2")},
        {QStringLiteral("empty.txt"), false, {}},
    };
    const auto destination = ArchiveDestination::capture(ops, base + QStringLiteral("/dest"));
    ASSERT_OK(destination);
    auto writer = ArchiveOutputWriter::open(ops, *destination, QStringLiteral("Ours"), false, std::nullopt, true,
                                            ArchiveOutputWriter::defaultFileLimit);
    ASSERT_OK(writer);
    qint64 total = 0;
    // The return type is spelled out because the returns differ in kind: a failed append, an
    // unexpected error and an empty success. total leaves the callback by reference and is
    // compared with the file's length after commit.
    ASSERT_OK((*writer)->writeFile(QStringLiteral("Ours.zip"), [&](ArchiveFileSink& sink) -> std::expected<void, ArchiveError> {
        ZIPBuildState state;
        for (const auto& [path, directory, bytes] : entries) {
            if (auto added = state.appendEntry(path, directory, bytes, QDateTime::currentDateTime(),
                                               ArchiveCompression::deflate, sink);
                !added)
                return added;
        }
        auto finished = state.finish(sink);
        if (!finished)
            return std::unexpected(finished.error());
        total = *finished;
        return {};
    }));
    ASSERT_OK((*writer)->commit());
    const QString ours = base + QStringLiteral("/dest/Ours.zip");
    EXPECT_EQ(QFileInfo(ours).size(), total);

    // Ours → bsdtar: the same names, and the same bytes out.
    const QByteArray listing = run(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), ours});
    // The folder was added as Docs and is listed as Docs/, the trailing slash being ZIP's mark of
    // a folder. Empty parts are skipped because the listing ends with a line feed.
    EXPECT_EQ(QString::fromUtf8(listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("Docs/"), QStringLiteral("Docs/caf\u00e9.txt"),
                           QStringLiteral("Docs/random.bin"), QStringLiteral("empty.txt")}));
    const QString out = base + QStringLiteral("/bsdtar-out");
    ASSERT_TRUE(QDir().mkpath(out));
    run(QStringLiteral("bsdtar"), {QStringLiteral("-xf"), ours, QStringLiteral("-C"), out});
    for (const auto& [path, directory, bytes] : entries) {
        if (directory)
            continue;
        QFile file(out + QLatin1Char('/') + path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(file.readAll(), bytes) << path.toStdString();
    }

    // bsdtar → ours: its data descriptors and extra fields are in the subset.
    const QString theirs = base + QStringLiteral("/theirs.zip");
    // Packs what bsdtar has just unpacked, with out as the working folder so that the names are
    // relative; parse refuses absolute paths.
    run(QStringLiteral("bsdtar"), {QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral("-cf"), theirs,
                                   QStringLiteral("Docs"), QStringLiteral("empty.txt")},
        out);
    QFile theirFile(theirs);
    ASSERT_TRUE(theirFile.open(QIODevice::ReadOnly));
    const auto parsed = ZIPContents::parse(theirFile.readAll(), QStringLiteral("theirs.zip"), std::nullopt);
    ASSERT_OK(parsed);
    QMap<QString, QByteArray> read;
    for (const ZIPEntry& entry : parsed->entries) {
        const auto bytes = parsed->extractEntry(entry);
        ASSERT_OK(bytes);
        read.insert(entry.path, *bytes);
    }
    for (const auto& [path, directory, bytes] : entries) {
        // parse keeps the slash at the end of a folder's path, while the list above has none. A
        // folder extracts to no bytes, which equals its empty third field.
        const QString key = directory ? path + QLatin1Char('/') : path;
        ASSERT_TRUE(read.contains(key)) << key.toStdString();
        EXPECT_EQ(read.value(key), bytes) << key.toStdString();
    }
    EXPECT_EQ(parsed->fileCount(), 3);
}

TEST(ZIPBuildStateTest, FieldsOfTheWrittenEntries)
{
    // 13:05:59 is written as 13:05:58; 1979 and 2108 as 1 January 1980.
    const QDateTime afternoon(QDate(2024, 3, 9), QTime(13, 5, 59), Qt::LocalTime);
    // The upper half is the date: years since 1980 (44 for 2024), month and day. The lower half is
    // the time in two-second steps, so 59 seconds become 29 and read back as 58.
    EXPECT_EQ(dosDateTime(afternoon), (quint32((44 << 9) | (3 << 5) | 9) << 16) | quint32((13 << 11) | (5 << 5) | 29));
    // 0x0021 is year 0, month 1, day 1, with a zero time below it. Seven bits of year reach from
    // 1980 to 2107, so this date and the next each miss the range by one year.
    EXPECT_EQ(dosDateTime(QDateTime(QDate(1979, 6, 1), QTime(0, 0), Qt::LocalTime)), 0x0021u << 16);
    EXPECT_EQ(dosDateTime(QDateTime(QDate(2108, 6, 1), QTime(0, 0), Qt::LocalTime)), 0x0021u << 16);
    // Random bytes do not deflate shorter, so they are stored; an empty file never reaches zlib.
    EXPECT_FALSE(deflateRaw(QByteArray::fromHex("8f3a99c1d2e4f5061728394a5b6c7d8e9fa0b1c2"))->size() < 20);
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

// The destination already holds victim.txt, so a test can tell whether a job leaves other files
// alone.
class ZIPExtractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/dest")));
        QFile victim(base + QStringLiteral("/dest/victim.txt"));
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write("victim");
        victim.close();
        auto captured = ArchiveDestination::capture(ops, base + QStringLiteral("/dest"));
        ASSERT_OK(captured);
        destination = *captured;
    }

    QString base;
    FileOpsLinux ops;
    ArchiveDestination destination;
};

TEST_F(ZIPExtractionTest, ExtractsThePreviewedEntriesIntoANewFolder)
{
    RawEntry deflated{"docs/notes.txt", rawDeflate(QByteArray("notes ").repeated(100))};
    deflated.method = zip::methodDeflated;
    deflated.declaredSize = 600;
    deflated.crcOverride = zipCRC32(QByteArray("notes ").repeated(100));
    // There is no entry for docs, only a file below it, while empty/ has an entry and no files.
    // Both folders have to appear in the output.
    const auto contents = ZIPContents::parse(rawZip({{"empty/", ""}, deflated, {"top.txt", "top"}}),
                                             QStringLiteral("a.zip"), std::nullopt);
    ASSERT_OK(contents);
    QStringList reports;
    const auto output = ArchiveOperations::extractZIP(ops, *contents, destination, QStringLiteral("a"),
                                                      [&](const ArchiveProgress& p) { reports.append(p.phase + QLatin1Char(':') + p.item); });
    ASSERT_OK(output);
    EXPECT_TRUE(output->directory);
    // Two files, as empty/ is not counted, and 600 + 3 = 603 bytes, measured after unpacking.
    EXPECT_EQ(output->fileCount, 2);
    EXPECT_EQ(output->outputBytes, 603);
    EXPECT_EQ(reports, (QStringList{QStringLiteral("Extracting ZIP:empty/"), QStringLiteral("Extracting ZIP:docs/notes.txt"),
                                    QStringLiteral("Extracting ZIP:top.txt")}));
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/dest/a/empty")).isDir());
    QFile notes(base + QStringLiteral("/dest/a/docs/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("notes ").repeated(100));
}

TEST_F(ZIPExtractionTest, ACorruptEntryCleansUpAndAChangedArchiveIsRefusedBeforeWriting)
{
    // The bad entry comes second, so a.txt has been handled by the time the checksum fails and
    // there is something to clean up.
    RawEntry bad{"z.txt", "zzz"};
    bad.crcOverride = 7;
    const auto contents = ZIPContents::parse(rawZip({{"a.txt", "aaa"}, bad}), QStringLiteral("b.zip"), std::nullopt);
    ASSERT_OK(contents);
    QStringList phases;
    const auto failed = ArchiveOperations::extractZIP(ops, *contents, destination, QStringLiteral("b"),
                                                      [&](const ArchiveProgress& p) { phases.append(p.phase); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, ArchiveError::corruptEntry(QStringLiteral("z.txt")).message);
    EXPECT_EQ(phases.last(), QStringLiteral("Cleaning Up"));
    EXPECT_EQ(QDir(base + QStringLiteral("/dest")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("victim.txt")});

    // The list of entries is changed and the archive's bytes are not. The entry removed is the
    // corrupt one, so invalidZIP comes from the mismatch between list and bytes and not from a
    // checksum.
    ZIPContents swapped = *contents;
    swapped.entries.removeLast();
    const auto refused = ArchiveOperations::extractZIP(ops, swapped, destination, QStringLiteral("c"), {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, ArchiveError::invalidZIP().message);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/dest/c")));
}

// The hidden name a running job writes under in the destination.
QString workingFolder(const QString& dest)
{
    const QStringList hidden = QDir(dest).entryList({QStringLiteral(".talvorn-partial-*")}, QDir::AllEntries | QDir::Hidden);
    // With no match or several there is no telling which folder is meant, so the path is empty.
    // Callers ask from the progress callback, while the job's folder exists.
    return hidden.size() == 1 ? dest + QLatin1Char('/') + hidden.first() : QString();
}

// Races from the job's own progress callback, as a user or another program could make them.
TEST_F(ZIPExtractionTest, AFolderSwappedForALinkMidJobFailsAndNothingReachesOutside)
{
    const QString outside = base + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    const auto contents = ZIPContents::parse(rawZip({{"a/", ""}, {"a/x.txt", "x"}, {"a/y.txt", "y"}}),
                                             QStringLiteral("r.zip"), std::nullopt);
    ASSERT_OK(contents);
    QString working;
    const auto output = ArchiveOperations::extractZIP(ops, *contents, destination, QStringLiteral("r"),
                                                      [&](const ArchiveProgress& p) {
        if (p.item != QStringLiteral("a/y.txt"))
            return;
        working = workingFolder(base + QStringLiteral("/dest"));
        // The real folder is moved away and a link of the same name takes its place. A job that
        // now opened a/y.txt by its path would write into outside.
        QDir().rename(working + QStringLiteral("/a"), base + QStringLiteral("/moved"));
        ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(working + QStringLiteral("/a")).constData()), 0);
    });
    ASSERT_FALSE(output);
    // The expected message contains the working folder, which is why the callback hands its path
    // out through working.
    EXPECT_EQ(output.error().message, ArchiveError::cleanupIncomplete(working).message);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/dest/r"))) << "nothing under the final name";
    EXPECT_TRUE(QDir(outside).isEmpty());
}

TEST_F(ZIPExtractionTest, AFileReplacedBeforeCommitIsKeptAndReported)
{
    const auto contents = ZIPContents::parse(rawZip({{"x.txt", "ours"}, {"y.txt", "later"}}), QStringLiteral("k.zip"),
                                             std::nullopt);
    ASSERT_OK(contents);
    QString working;
    const auto output = ArchiveOperations::extractZIP(ops, *contents, destination, QStringLiteral("k"),
                                                      [&](const ArchiveProgress& p) {
        if (p.item != QStringLiteral("y.txt"))
            return;
        working = workingFolder(base + QStringLiteral("/dest"));
        QFile::remove(working + QStringLiteral("/x.txt"));
        // Destroyed when the callback returns, which flushes and closes the file before the job
        // goes on.
        QFile replacement(working + QStringLiteral("/x.txt"));
        ASSERT_TRUE(replacement.open(QIODevice::WriteOnly));
        replacement.write("theirs");
    });
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().message, ArchiveError::cleanupIncomplete(working).message);
    // The working folder stays behind under its hidden name. The x.txt in it is not the one the
    // job wrote, so clean-up must leave it.
    QFile kept(working + QStringLiteral("/x.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "theirs");
}

} // namespace
} // namespace talvorn
