/*
 * Checks that archives other than plain ZIPs are listed, cleaned of harmful names and extracted
 * without leaving anything behind on failure. A test makes an archive with an outside tool, reads
 * it into a listing, then hands that listing to the extraction together with the destination
 * captured in the fixture. The listing carries the format, the cleaned entries, the skipped count
 * and the user's confirmation of a large expansion, so the extraction depends on what was
 * previewed. Failures are checked twice: by the error, and by the destination still holding just
 * the file it began with. The last two tests cover name cleaning and split sets without
 * extracting.
 */
#include "TALVORN/files/archives/ArchiveOperations.h"
#include "TALVORN/files/archives/OtherArchiveListing.h"
#include "TALVORN/files/archives/ZIPContents.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "tests/output/FaultyFileOps.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QLocale>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace talvorn {
namespace {

using testing::FaultyFileOps;

// A file that can't be opened gives a marker text and not an empty array, so a missing file can't
// pass for an empty one in a comparison.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Fixtures made at test time by another implementation: python's tarfile, bsdtar and zip.
class OtherArchiveTest : public ::testing::Test {
protected:
    // Lays out two folders side by side: dest, where extractions go, and outside, which they must
    // not reach. Each gets one known file whose name and content are compared later.
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        dest = base + QStringLiteral("/dest");
        outside = base + QStringLiteral("/outside");
        ASSERT_TRUE(QDir().mkpath(dest));
        ASSERT_TRUE(QDir().mkpath(outside));
        // Sits in the destination before any extraction, so it shows both that existing files
        // survive and, as the one name left, that a failed run cleaned up.
        QFile victim(dest + QStringLiteral("/victim.txt"));
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write("victim");
        QFile sentinel(outside + QStringLiteral("/sentinel.txt"));
        ASSERT_TRUE(sentinel.open(QIODevice::WriteOnly));
        sentinel.write("sentinel");
        // Captured once the folder exists, then shared by the extractions of a test, so repeated
        // failures also show that one capture can be used again.
        auto captured = ArchiveDestination::capture(real, dest);
        ASSERT_OK(captured);
        destination = *captured;
    }

    // Runs in base, so scripts can name their archives without a path. A script that fails ends
    // this helper with python's error text, and the test continues from there with the failure
    // recorded.
    void python(const QString& script)
    {
        QProcess process;
        process.setWorkingDirectory(base);
        process.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    // False means that the program isn't installed, and the caller then skips its test. A program
    // that runs but fails still gives true, with the failure recorded through EXPECT.
    bool tool(const QString& program, const QStringList& arguments)
    {
        if (QStandardPaths::findExecutable(program).isEmpty())
            return false;
        QProcess process;
        process.setWorkingDirectory(base);
        process.start(program, arguments);
        process.waitForFinished(30000);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return true;
    }

    void expectOutsideUntouchedAndNoSpecialItems()
    {
        EXPECT_EQ(readAll(dest + QStringLiteral("/victim.txt")), "victim");
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("sentinel.txt")});
        EXPECT_EQ(readAll(outside + QStringLiteral("/sentinel.txt")), "sentinel");
        // Hidden and System are needed for the search to mean anything: without them, dot files,
        // FIFOs, devices and broken links would be passed over silently.
        QDirIterator it(dest, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            // The link test has to be there beside the other two, because isFile() and isDir()
            // follow a link and would accept one that points to an ordinary file.
            EXPECT_TRUE(!info.isSymLink() && (info.isFile() || info.isDir())) << info.filePath().toStdString();
        }
    }

    // Works on the real disk. Tests that need a full one wrap it in FaultyFileOps and still write
    // real files.
    FileOpsLinux real;
    QString base;
    QString dest;
    QString outside;
    ArchiveDestination destination;
};

// The zip-slip table on the libarchive side: unsafe names are cleaned or left out, links, devices and
// FIFOs are never made, and nothing reaches outside the new folder.
TEST_F(OtherArchiveTest, HostileTarEntriesStayInsideTheNewFolder)
{
    python(QStringLiteral(R"(
import tarfile, io
def add(t, name, data=b"x", kind=tarfile.REGTYPE, link=""):
    i = tarfile.TarInfo(name); i.type = kind; i.linkname = link
    i.size = len(data) if kind == tarfile.REGTYPE else 0
    t.addfile(i, io.BytesIO(data) if kind == tarfile.REGTYPE else None)
with tarfile.open("hostile.tar", "w", format=tarfile.GNU_FORMAT) as t:
    add(t, "./", kind=tarfile.DIRTYPE)
    add(t, "../evil.txt")
    add(t, "a/../../evil2.txt")
    add(t, "/etc/passwd", b"not really")
    add(t, "a\\b:c.txt", b"cleaned")
    add(t, "./d/./e.txt", b"dotted")
    add(t, "link", kind=tarfile.SYMTYPE, link=")") + outside + QStringLiteral(R"(")
    add(t, "link/pwn.txt", b"inside")
    add(t, "hard", kind=tarfile.LNKTYPE, link="/etc/passwd")
    add(t, "fifo", kind=tarfile.FIFOTYPE)
    add(t, "dev", kind=tarfile.CHRTYPE)
    add(t, "__MACOSX/._a.txt")
    add(t, "._a.txt")
    add(t, ".DS_Store")
    add(t, "tab\there.txt", b"tab")
    add(t, "Readme.txt", b"first")
    add(t, "README.TXT", b"second")
    add(t, "caf\u00e9", b"nfc")
    add(t, "cafe\u0301", b"nfd")
    add(t, "x" * 300 + ".txt", b"long")
)"));
    const auto listing = OtherArchiveListing::read(real, {base + QStringLiteral("/hostile.tar")}, std::nullopt, false,
                                                   std::nullopt);
    ASSERT_OK(listing);
    QStringList paths;
    for (const OtherArchiveEntry& entry : listing->entries)
        paths.append(entry.path);
    // The order is that of the archive. The long name has 304 characters, 300 and ".txt", and is
    // cut to 255, which takes the extension with it. Of the twins, the first one met stays:
    // Readme.txt, and the composed spelling of the accented name.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("etc/passwd"), QStringLiteral("a/b-c.txt"), QStringLiteral("d/e.txt"),
                                  QStringLiteral("link/pwn.txt"), QStringLiteral("tab_here.txt"),
                                  QStringLiteral("Readme.txt"), QStringLiteral("caf\u00e9"),
                                  QString(255, QLatin1Char('x'))}))
        << paths.join(QLatin1Char('|')).toStdString();
    // ../, a/../../, link, hard link, FIFO, device, three Mac companions, two twins.
    EXPECT_EQ(listing->skipped, 11);
    // The count adds up: 20 entries are stored, 8 are listed and 11 skipped. The remaining one is
    // "./", the root itself, which counts as neither.
    EXPECT_EQ(listing->format, QStringLiteral("tar"));

    const auto output = ArchiveOperations::extractOther(real, *listing, std::nullopt, destination,
                                                        QStringLiteral("hostile"), false, {});
    ASSERT_OK(output);
    // The link entry was dropped, so "link" is an ordinary folder made for this file inside the
    // new one.
    EXPECT_EQ(readAll(dest + QStringLiteral("/hostile/link/pwn.txt")), "inside");
    // The leading slash is removed and the rest kept, so an absolute path becomes a relative one
    // under the new folder.
    EXPECT_EQ(readAll(dest + QStringLiteral("/hostile/etc/passwd")), "not really");
    // README.TXT came later and was skipped, so it must not have overwritten this content.
    EXPECT_EQ(readAll(dest + QStringLiteral("/hostile/Readme.txt")), "first");
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/evil2.txt")));
    expectOutsideUntouchedAndNoSpecialItems();
}

TEST_F(OtherArchiveTest, APartReplacedAfterThePreviewIsNeverExtracted)
{
    // Both archives hold one entry with the same name, and tarfile pads both to 10240 bytes, so
    // neither the listing nor the archive's length would give the exchange away.
    python(QStringLiteral(R"(
import tarfile, io
for name, data in (("first.tar", b"previewed"), ("second.tar", b"swapped in")):
    with tarfile.open(name, "w") as t:
        i = tarfile.TarInfo("note.txt"); i.size = len(data); t.addfile(i, io.BytesIO(data))
)"));
    const QString archive = base + QStringLiteral("/first.tar");
    const auto listing = OtherArchiveListing::read(real, {archive}, std::nullopt, false, std::nullopt);
    ASSERT_OK(listing);
    ASSERT_TRUE(QFile::remove(archive));
    // A rename puts another file under the path that was previewed, so a check of the path alone
    // would still succeed.
    ASSERT_TRUE(QFile::rename(base + QStringLiteral("/second.tar"), archive));
    EXPECT_EQ(listing->verifyParts(real).error(), ArchiveError::changed());
    // The extraction must come to the same refusal by itself, without relying on the caller to run
    // verifyParts first.
    const auto output = ArchiveOperations::extractOther(real, *listing, std::nullopt, destination,
                                                        QStringLiteral("note"), true, {});
    ASSERT_FALSE(output);
    ASSERT_TRUE(output.error().archiveError());
    EXPECT_EQ(*output.error().archiveError(), ArchiveError::changed());
    EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("victim.txt")});
}

TEST_F(OtherArchiveTest, ACompressedStreamPastTheFreeSpaceStopsWithNoSpaceAndLeavesNothing)
{
    // Three million equal bytes shrink to a little under 3,000, which gives a stream small on disk
    // and large when unpacked.
    python(QStringLiteral(R"(
import gzip
with gzip.open("notes.txt.gz", "wb") as f:
    f.write(b"z" * 3000000)
)"));
    const QString archive = base + QStringLiteral("/notes.txt.gz");
    // A bare gzip stream has no entries of its own, so it is refused while the fourth argument is
    // false. With true it is listed as one file, named after the archive without ".gz".
    auto listing = OtherArchiveListing::read(real, {archive}, std::nullopt, false, std::nullopt);
    ASSERT_FALSE(listing);
    listing = OtherArchiveListing::read(real, {archive}, std::nullopt, true, std::nullopt);
    ASSERT_OK(listing);
    EXPECT_EQ(listing->format, QStringLiteral("compressed file"));
    ASSERT_EQ(listing->entries.size(), 1);
    EXPECT_EQ(listing->entries.first().path, QStringLiteral("notes.txt"));
    // No size is known in advance, so a lack of space can't be foreseen from the listing and has
    // to be noticed while the data is written.
    EXPECT_FALSE(listing->entries.first().sizeDeclared);

    // Changes the reported free space alone; reading and writing still go through the real
    // operations.
    FaultyFileOps tight(real);
    tight.availableBytesOverride = otherArchiveFreeSpaceMargin + 1000000; // room for 1 MB of the 3 MB
    QStringList phases;
    const auto output = ArchiveOperations::extractOther(tight, *listing, std::nullopt, destination,
                                                        QStringLiteral("notes.txt"), true,
                                                        [&](const ArchiveProgress& p) { phases.append(p.phase); });
    ASSERT_FALSE(output);
    ASSERT_TRUE(output.error().otherError()) << output.error().message.toStdString();
    // Space is the first limit to be met: 1 MB is used up well before the output passes 1,000
    // times the archive, which is nearly 3 MB. That is why the error isn't largeExpansion here.
    EXPECT_EQ(output.error().otherError()->kind, OtherArchiveError::Kind::noSpace);
    EXPECT_TRUE(output.error().message.startsWith(QStringLiteral("Not enough free space: extracting needs more than ")))
        << "a stream that declares no size needs more than was written when it stopped: "
        << output.error().message.toStdString();
    // The margin it stopped at is named beside the need, and so is what is free.
    const auto size = [](qint64 bytes) { return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat); };
    EXPECT_TRUE(output.error().message.contains(
        QStringLiteral(", and TALVORN keeps %1 free beside it, so more than ").arg(size(otherArchiveFreeSpaceMargin))))
        << output.error().message.toStdString();
    EXPECT_TRUE(output.error().message.endsWith(
        QStringLiteral(" in all; %1 is free.").arg(size(otherArchiveFreeSpaceMargin + 1000000))))
        << output.error().message.toStdString();
    // The partial file is removed as a reported phase of its own, and it must be the last one the
    // user sees.
    EXPECT_EQ(phases.last(), QStringLiteral("Cleaning Up"));
    // Hidden is included so that a partial file left under a dot name would show up as well.
    EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("victim.txt")});

    // With room, 3 MB out of a few kilobytes is past 1,000 times the archive: asked first, nothing kept.
    ASSERT_LT(listing->archiveBytes() * OtherArchiveListing::expansionRatio, 3000000);
    const auto bomb = ArchiveOperations::extractOther(real, *listing, std::nullopt, destination,
                                                      QStringLiteral("notes.txt"), true, {});
    ASSERT_FALSE(bomb);
    ASSERT_TRUE(bomb.error().otherError()) << bomb.error().message.toStdString();
    EXPECT_EQ(bomb.error().otherError()->kind, OtherArchiveError::Kind::largeExpansion);
    EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("victim.txt")});

    // Once the user confirmed, the single file lands under the output name.
    OtherArchiveListing confirmed = *listing;
    confirmed.largeExpansionConfirmed = true;
    const auto whole = ArchiveOperations::extractOther(real, confirmed, std::nullopt, destination,
                                                       QStringLiteral("notes.txt"), true, {});
    ASSERT_OK(whole);
    // One file and no folder around it: the sixth argument was true, and the output name became
    // the file's own name.
    EXPECT_FALSE(whole->directory);
    EXPECT_EQ(QFileInfo(dest + QStringLiteral("/notes.txt")).size(), 3000000);
}

// The review's case: "needs about 10.0 kB" with 2.2 MB free, the 50 MB margin it really asks for
// unsaid.
TEST_F(OtherArchiveTest, ATooFullDiskIsRefusedWithTheMarginInTheSentence)
{
    // The tar header states the size, 10000 bytes, so the need is known from the listing. The
    // sentence can therefore say "about" and give an exact sum, where the gzip stream above could
    // say just "more than".
    python(QStringLiteral(R"(
import tarfile, io
with tarfile.open("small.tar", "w") as t:
    i = tarfile.TarInfo("note.txt"); i.size = 10000; t.addfile(i, io.BytesIO(b"n" * 10000))
)"));
    const auto listing =
        OtherArchiveListing::read(real, {base + QStringLiteral("/small.tar")}, std::nullopt, false, std::nullopt);
    ASSERT_OK(listing);
    FaultyFileOps tight(real);
    // Plenty for the 10 kB file itself, but far below the margin, so it is the margin that
    // decides.
    tight.availableBytesOverride = 2200000;
    const auto output = ArchiveOperations::extractOther(tight, *listing, std::nullopt, destination,
                                                        QStringLiteral("small"), true, {});
    ASSERT_FALSE(output);
    ASSERT_TRUE(output.error().otherError());
    EXPECT_EQ(output.error().otherError()->kind, OtherArchiveError::Kind::noSpace);
    // The whole sentence is compared, with its four amounts in order: the file, the margin, their
    // sum and the free space. They are formatted with the system locale, like the message.
    EXPECT_EQ(output.error().message,
              QStringLiteral("Not enough free space: extracting needs about %1, and TALVORN keeps %2 free beside it, "
                             "so %3 in all; %4 is free.")
                  .arg(QLocale::system().formattedDataSize(10000, 1, QLocale::DataSizeSIFormat),
                       QLocale::system().formattedDataSize(otherArchiveFreeSpaceMargin, 1, QLocale::DataSizeSIFormat),
                       QLocale::system().formattedDataSize(otherArchiveFreeSpaceMargin + 10000, 1,
                                                           QLocale::DataSizeSIFormat),
                       QLocale::system().formattedDataSize(2200000, 1, QLocale::DataSizeSIFormat)));
    EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("victim.txt")});
}

TEST_F(OtherArchiveTest, AnEncryptedZipFallsBackToLibarchiveAndAsksForItsPassword)
{
    QFile plain(base + QStringLiteral("/secret.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("the secret");
    // Closed before zip runs, so that the buffered text is on disk when the other process reads
    // it.
    plain.close();
    if (!tool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("opensesame"),
                                      QStringLiteral("locked.zip"), QStringLiteral("secret.txt")}))
        GTEST_SKIP() << "zip is not installed.";
    const QString archive = base + QStringLiteral("/locked.zip");
    // The refusal by the ZIP reader is pinned first, as it is the reason why this archive goes to
    // the other reader at all.
    EXPECT_EQ(ZIPContents::parse(readAll(archive), QStringLiteral("locked.zip"), std::nullopt).error(),
              ArchiveError::unsupportedZIP());
    // Listing works without a password, since this ZIP encryption covers the content of files and
    // not their names. The listing says that one will be needed.
    const auto listing = OtherArchiveListing::read(real, {archive}, std::nullopt, false, std::nullopt);
    ASSERT_OK(listing);
    EXPECT_TRUE(listing->encrypted);

    // No password and a wrong one are told apart: the first asks the user to type it, the second
    // to check it.
    const auto noPassword = ArchiveOperations::extractOther(real, *listing, std::nullopt, destination,
                                                            QStringLiteral("a"), false, {});
    ASSERT_FALSE(noPassword);
    EXPECT_EQ(noPassword.error().message,
              QStringLiteral("This archive is protected with a password. Type it and try again."));
    const auto wrong = ArchiveOperations::extractOther(real, *listing, QStringLiteral("guess"), destination,
                                                       QStringLiteral("b"), false, {});
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message, QStringLiteral("That password doesn't open this archive. Check it and try again."));
    // A wrong password passes the old ZIP encryption's one-byte check about once in 256 tries; the data
    // it decrypts to is garbage whose checksum fails, which must read as the wrong password, never as a
    // file extracted.
    for (int attempt = 0; attempt < 1200; ++attempt) {
        // A new output name for every try, so that anything left by one stays visible in the
        // folder check after the loop and can't be hidden by the next.
        const QString name = QStringLiteral("w%1").arg(attempt);
        const auto guessed = ArchiveOperations::extractOther(real, *listing, QStringLiteral("guess %1").arg(attempt),
                                                             destination, name, false, {});
        ASSERT_FALSE(guessed) << "\"guess " << attempt << "\" opened the archive";
        ASSERT_EQ(guessed.error().message, QStringLiteral("That password doesn't open this archive. Check it and try again."))
            << "guess " << attempt;
    }
    EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("victim.txt")});
    // Comes after the many failures, with the same listing, so it also shows that a wrong guess
    // spoils nothing for the right one.
    const auto right = ArchiveOperations::extractOther(real, *listing, QStringLiteral("opensesame"), destination,
                                                       QStringLiteral("c"), false, {});
    ASSERT_OK(right);
    EXPECT_EQ(readAll(dest + QStringLiteral("/c/secret.txt")), "the secret");
}

TEST_F(OtherArchiveTest, UnderTheCLocaleANonAsciiSevenZipListsWhole)
{
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/src")));
    QFile file(base + QStringLiteral("/src/r\u00e9sum\u00e9 \u65e5\u672c.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("cv");
    file.close();
    // Packs "." from inside src, so the archive holds the folder itself besides the file, and its
    // names don't start with "src".
    if (!tool(QStringLiteral("bsdtar"), {QStringLiteral("--format"), QStringLiteral("7zip"), QStringLiteral("-cf"),
                                         QStringLiteral("names.7z"), QStringLiteral("-C"), QStringLiteral("src"),
                                         QStringLiteral(".")}))
        GTEST_SKIP() << "bsdtar (libarchive-tools) is not installed.";
    // Copied into a string, because the pointer that setlocale returns may be overwritten by the
    // next call to it.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    // In the "C" locale, non-ASCII names can't be converted to the locale's bytes, so the reader
    // has to get the 7-Zip name by another way.
    std::setlocale(LC_CTYPE, "C");
    const auto listing = OtherArchiveListing::read(real, {base + QStringLiteral("/names.7z")}, std::nullopt, false,
                                                   std::nullopt);
    // Restored before the assertion: a failing ASSERT_OK returns at once and would leave the "C"
    // locale to the tests that run after it in this process.
    std::setlocale(LC_CTYPE, previous.c_str());
    ASSERT_OK(listing);
    EXPECT_EQ(listing->format, QStringLiteral("7-Zip"));
    // The file is the one entry. The packed "." folder is not listed, and with skipped at 0 it
    // isn't reported to the user as left out either.
    ASSERT_EQ(listing->entries.size(), 1);
    EXPECT_EQ(listing->entries.first().path, QStringLiteral("r\u00e9sum\u00e9 \u65e5\u672c.txt"));
    EXPECT_EQ(listing->skipped, 0);
}

TEST(OtherArchivePathsTest, CleansNamesByTheTable)
{
    // Stored name and cleaned path; nullopt means that the entry is left out. A backslash
    // separates folders, a colon becomes "-", and control and text-direction characters become
    // "_". Dots and spaces at the end of a part are dropped, so "dir. " becomes "dir", and "...",
    // which would leave nothing, becomes "_". A path that climbs above its start is refused and
    // not shortened: "a/../../b" doesn't turn into "b". Accents and characters outside the basic
    // plane stay as they are.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QStringLiteral("./a/./b.txt"), QStringLiteral("a/b.txt")},
        {QStringLiteral("a\\b:c.txt"), QStringLiteral("a/b-c.txt")},
        {QStringLiteral("dir. /file"), QStringLiteral("dir/file")},
        {QStringLiteral("..."), QStringLiteral("_")},
        {QStringLiteral("../evil.txt"), std::nullopt},
        {QStringLiteral("a/../../b"), std::nullopt},
        {QStringLiteral("__MACOSX/._a.txt"), std::nullopt},
        {QStringLiteral(".DS_Store"), std::nullopt},
        {QStringLiteral("a\u202Eb"), QStringLiteral("a_b")},
        {QStringLiteral("tab\there\x01.txt"), QStringLiteral("tab_here_.txt")},
        {QStringLiteral("smile \U0001F600/\u00e9t\u00e9.txt"), QStringLiteral("smile \U0001F600/\u00e9t\u00e9.txt")},
        {QStringLiteral("//srv/x"), QStringLiteral("srv/x")},
        {QString(), std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(sanitizedOtherArchivePath(name, false), expected) << name.toStdString();
    // Volume extensions count as archives too, the letters in either case and also bare numbers
    // such as ".001".
    EXPECT_TRUE(isOtherArchiveFile(QStringLiteral("/x/film.R17")));
    EXPECT_TRUE(isOtherArchiveFile(QStringLiteral("/x/disk.001")));
    EXPECT_FALSE(isOtherArchiveFile(QStringLiteral("/x/notes.txt")));
    // Valid UTF-8 is read as such. The bytes in the next check can't begin a UTF-8 character, yet
    // they must still give some name, so that the entry can be shown.
    EXPECT_EQ(decodeArchivePathBytes("caf\xC3\xA9"), QStringLiteral("caf\u00e9"));
    EXPECT_FALSE(decodeArchivePathBytes("\x80\x81\x82").isEmpty());
}

TEST(OtherArchivePathsTest, FindsThePartsOfASplitSetInNumericOrder)
{
    const QString folder = talvorn::testing::temporaryFolder();
    // Makes backup.part01.rar to backup.part10.rar. They stay empty, so the set has to be found by
    // the names alone.
    for (int i = 1; i <= 10; ++i) {
        QFile part(folder + QStringLiteral("/backup.part%1.rar").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    }
    // Starts from a middle part, so the search has to go back to part01 as well as on to part10.
    const QStringList parts = otherArchiveParts(folder + QStringLiteral("/backup.part03.rar"));
    // An ASSERT, because first() and last() below need a list that isn't empty.
    ASSERT_EQ(parts.size(), 10);
    EXPECT_TRUE(parts.last().endsWith(QStringLiteral("backup.part10.rar")));
    EXPECT_TRUE(parts.first().endsWith(QStringLiteral("backup.part01.rar")));
    // A single part without a leading zero, in the same folder: it forms a set of one, and the ten
    // backup parts beside it must not be drawn in.
    QFile lone(folder + QStringLiteral("/x.part1.rar"));
    ASSERT_TRUE(lone.open(QIODevice::WriteOnly));
    EXPECT_EQ(otherArchiveParts(folder + QStringLiteral("/x.part1.rar")).size(), 1);
}

} // namespace
} // namespace talvorn
