/*
 * Makes real ZIPs from a small tree of files in a temporary folder. Capturing the chosen paths
 * gives a plan, capturing the output folder gives a destination, and createZIP takes both; the
 * result is then read back with ZIPContents and with bsdtar or unzip. The order matters, because
 * the plan records the sources as they were when captured, and an edit made between capture and
 * creation must end in an error. Refusals are checked by their error and, where a creation was
 * tried, by what the output folder holds afterwards.
 */
#include "TALVORN/files/archives/ArchiveOperations.h"
#include "TALVORN/files/archives/ZIPContents.h"
#include "TALVORN/output/ArchiveCreatePlan.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

// Makes missing parent folders first, so a test can name a file at any depth. WriteOnly truncates,
// so a second call on the same path replaces the text, and the bytes are flushed when the file
// closes on return. A failed ASSERT leaves only this helper; the calling test carries on with the
// failure recorded.
void writeText(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // An unreadable file gives a marker text rather than an empty array, so a failed comparison
    // tells a missing file from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class ArchiveCreateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        // Four bytes repeated 500 times make 2000 bytes, which the total in the first test counts
        // on.
        writeText(base + QStringLiteral("/Docs/a/b.txt"), QByteArray("bee ").repeated(500));
        writeText(base + QStringLiteral("/Docs/photo.jpg"), "jpeg");
        // This file and the next are the Mac companions that a plan must leave out.
        writeText(base + QStringLiteral("/Docs/.DS_Store"), "finder");
        writeText(base + QStringLiteral("/Docs/._photo.jpg"), "apple double");
        writeText(base + QStringLiteral("/single.txt"), "single");
        // The output folder lies beside Docs, not in it, since a destination inside a chosen
        // folder is refused.
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/dest")));
        auto captured = ArchiveDestination::capture(ops, base + QStringLiteral("/dest"));
        ASSERT_OK(captured);
        destination = *captured;
    }

    QString base;
    FileOpsLinux ops;
    ArchiveDestination destination;
};

TEST_F(ArchiveCreateTest, CapturesChosenItemsSortedAndWithoutMacCompanions)
{
    const auto plan = ArchiveCreatePlan::capture(ops, {base + QStringLiteral("/Docs"), base + QStringLiteral("/single.txt")});
    ASSERT_OK(plan);
    QStringList paths;
    // Joins both paths of an entry so that one list checks them together. The archive path starts
    // with the chosen item's own name and the relative path starts below it, so b.txt gives
    // "Docs/a/b.txt|a/b.txt" and a chosen item itself has nothing after the bar.
    for (const ArchiveSourceEntry& entry : plan->entries)
        paths.append(entry.archivePath + QLatin1Char('|') + entry.relativePath);
    EXPECT_EQ(paths, (QStringList{QStringLiteral("Docs|"), QStringLiteral("Docs/a|a"), QStringLiteral("Docs/a/b.txt|a/b.txt"),
                                  QStringLiteral("Docs/photo.jpg|photo.jpg"), QStringLiteral("single.txt|")}));
    // Only b.txt, photo.jpg and single.txt count; Docs and Docs/a are entries too, but folders.
    EXPECT_EQ(plan->fileCount(), 3);
    // The texts "bee " times 500, "jpeg" and "single" add up to 2010 bytes, with nothing from the
    // two Mac companions.
    EXPECT_EQ(plan->totalBytes, 2000 + 4 + 6);
}

TEST_F(ArchiveCreateTest, RefusesLinksFifosAndCountsOutsideTheLimits)
{
    // The link sits inside the chosen folder, so one unsupported item at any depth has to fail the
    // whole capture rather than be skipped.
    ASSERT_EQ(::symlink("/etc/passwd", QFile::encodeName(base + QStringLiteral("/Docs/link")).constData()), 0);
    EXPECT_EQ(ArchiveCreatePlan::capture(ops, {base + QStringLiteral("/Docs")}).error(),
              ArchiveError::unsupportedSource(QStringLiteral("selected item")));
    // The link goes first, so that the next refusal can only come from the FIFO.
    ASSERT_EQ(::unlink(QFile::encodeName(base + QStringLiteral("/Docs/link")).constData()), 0);
    // A plain open of a FIFO for reading blocks until a writer comes, and none does here, so a
    // capture that simply opened it would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(base + QStringLiteral("/Docs/pipe")).constData(), 0600), 0);
    EXPECT_EQ(ArchiveCreatePlan::capture(ops, {base + QStringLiteral("/Docs")}).error(),
              ArchiveError::unsupportedSource(QStringLiteral("selected item")));
    EXPECT_EQ(ArchiveCreatePlan::capture(ops, {}).error(), ArchiveError::limit());
    QStringList many;
    // The same valid path 201 times must still be refused; if repeats were folded into one item
    // first, no error would come.
    for (int i = 0; i < 201; ++i)
        many.append(base + QStringLiteral("/single.txt"));
    EXPECT_EQ(ArchiveCreatePlan::capture(ops, many).error(), ArchiveError::limit());
}

TEST_F(ArchiveCreateTest, MakesAZipThatBsdtarExtractsByteForByte)
{
    const auto plan = ArchiveCreatePlan::capture(ops, {base + QStringLiteral("/Docs"), base + QStringLiteral("/single.txt")});
    ASSERT_OK(plan);
    QStringList items;
    // The name is given without a suffix, and the file checked below is Archive.zip.
    const auto output = ArchiveOperations::createZIP(ops, *plan, destination, QStringLiteral("Archive"),
                                                     ArchiveCompression::deflate,
                                                     [&](const ArchiveProgress& p) { items.append(p.item); });
    ASSERT_OK(output);
    const QString zip = base + QStringLiteral("/dest/Archive.zip");
    EXPECT_EQ(output->url, QUrl::fromLocalFile(zip));
    EXPECT_EQ(output->fileCount, 3);
    EXPECT_EQ(output->outputBytes, QFileInfo(zip).size());
    // Progress names as many items as the plan has entries: two folders and three files.
    EXPECT_EQ(items.size(), 5);
    const auto parsed = ZIPContents::parse(readAll(zip), QStringLiteral("Archive.zip"), std::nullopt);
    ASSERT_OK(parsed);
    // A folder is stored with a closing slash, so the plan's "Docs" is read back as "Docs/".
    EXPECT_EQ(parsed->entries.first().path, QStringLiteral("Docs/"));
    // Without bsdtar the test ends here and passes on the checks above.
    if (QStandardPaths::findExecutable(QStringLiteral("bsdtar")).isEmpty())
        return;
    const QString out = base + QStringLiteral("/out");
    // bsdtar changes into the -C folder and does not create it, so it must exist beforehand.
    ASSERT_TRUE(QDir().mkpath(out));
    QProcess bsdtar;
    bsdtar.start(QStringLiteral("bsdtar"), {QStringLiteral("-xf"), zip, QStringLiteral("-C"), out});
    ASSERT_TRUE(bsdtar.waitForFinished(30000));
    EXPECT_EQ(readAll(out + QStringLiteral("/Docs/a/b.txt")), QByteArray("bee ").repeated(500));
    EXPECT_EQ(readAll(out + QStringLiteral("/single.txt")), "single");
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/Docs/.DS_Store")));
}

// Info-ZIP's unzip translates the names of entries made on MS-DOS through an OEM code page; entries
// made on Unix with the UTF-8 flag keep their bytes, and their modes come back under the umask.
TEST_F(ArchiveCreateTest, DebiansUnzipListsAndExtractsNonAsciiNamesByteForByteWithTheirModes)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        TALVORN_SKIP_UNLESS_REQUIRED("Info-ZIP's unzip is not installed (scripts/install-deps installs it).");
    }
    const QStringList names{QStringLiteral("caf\u00e9-\u00fcml.txt"), QStringLiteral("\u65e5\u672c/\u00df\u00f8.txt"),
                            QStringLiteral("run.sh")};
    // Each file holds its own name as its text, so the comparison after extraction also shows a
    // name that ended up on the wrong content.
    for (const QString& name : names)
        writeText(base + QStringLiteral("/Na\u00efve/") + name, name.toUtf8());
    const QByteArray script = QFile::encodeName(base + QStringLiteral("/Na\u00efve/run.sh"));
    // The mode is set before the capture, so the plan and the file agree when the ZIP is made.
    ASSERT_EQ(::chmod(script.constData(), 0755), 0);
    const auto plan = ArchiveCreatePlan::capture(ops, {base + QStringLiteral("/Na\u00efve")});
    ASSERT_OK(plan);
    ASSERT_OK(ArchiveOperations::createZIP(ops, *plan, destination, QStringLiteral("Names"), ArchiveCompression::deflate, {}));
    const QString zip = base + QStringLiteral("/dest/Names.zip");

    QProcess list;
    list.start(QStringLiteral("unzip"), {QStringLiteral("-l"), zip});
    ASSERT_TRUE(list.waitForFinished(30000)) << "unzip -l did not end";
    // waitForFinished tells only that unzip ended within 30 seconds; the exit code tells whether
    // it succeeded.
    ASSERT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
    const QByteArray listed = list.readAllStandardOutput();
    for (const QString& name : names)
        EXPECT_TRUE(listed.contains((QStringLiteral("Na\u00efve/") + name).toUtf8())) << listed.toStdString();

    const QString out = base + QStringLiteral("/unzipped");
    QProcess extract;
    // Unlike bsdtar's -C, unzip's -d creates the folder it is given.
    extract.start(QStringLiteral("unzip"), {QStringLiteral("-q"), zip, QStringLiteral("-d"), out});
    ASSERT_TRUE(extract.waitForFinished(30000)) << "unzip did not end";
    ASSERT_EQ(extract.exitCode(), 0) << extract.readAllStandardError().toStdString();
    for (const QString& name : names)
        EXPECT_EQ(readAll(out + QStringLiteral("/Na\u00efve/") + name), name.toUtf8()) << name.toStdString();
    struct stat facts {};
    ASSERT_EQ(::stat(QFile::encodeName(out + QStringLiteral("/Na\u00efve/run.sh")).constData(), &facts), 0);
    // Only the owner's execute bit is checked, because the umask may clear others: under 077, 0755
    // comes out as 0700.
    EXPECT_TRUE(facts.st_mode & S_IXUSR) << "the execute bit came through";
    const auto parsed = ZIPContents::parse(readAll(zip), QStringLiteral("Names.zip"), std::nullopt);
    ASSERT_OK(parsed);
    // Without this flag the loop would pass silently if no entry ended in run.sh.
    bool scriptSeen = false;
    for (const ZIPEntry& entry : parsed->entries) {
        if (entry.path.endsWith(QStringLiteral("run.sh"))) {
            scriptSeen = true;
            EXPECT_EQ(entry.permissions, 0755u) << "our reader keeps the modes too";
        }
    }
    EXPECT_TRUE(scriptSeen);
}

TEST_F(ArchiveCreateTest, ASourceEditedAfterThePreviewFailsAndLeavesNothing)
{
    const auto plan = ArchiveCreatePlan::capture(ops, {base + QStringLiteral("/Docs")});
    ASSERT_OK(plan);
    // The text grows from 4 bytes to 6, so the change shows in the size even if both writes fall
    // within one tick of the file's timestamp.
    writeText(base + QStringLiteral("/Docs/photo.jpg"), "edited");
    const auto output = ArchiveOperations::createZIP(ops, *plan, destination, QStringLiteral("Archive"),
                                                     ArchiveCompression::store, {});
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().message, ArchiveError::changed().message);
    // Looks at the folder rather than at Archive.zip alone, so a partial file left under another
    // visible name fails too.
    EXPECT_TRUE(QDir(base + QStringLiteral("/dest")).isEmpty());
}

TEST_F(ArchiveCreateTest, ADestinationInsideAChosenFolderIsRefusedBeforeAnythingIsMade)
{
    const auto plan = ArchiveCreatePlan::capture(ops, {base + QStringLiteral("/Docs")});
    ASSERT_OK(plan);
    // Capturing this folder succeeds on its own; the refusal can come only from createZIP, where
    // the plan and the destination meet.
    const auto inside = ArchiveDestination::capture(ops, base + QStringLiteral("/Docs/a"));
    ASSERT_OK(inside);
    const auto output = ArchiveOperations::createZIP(ops, *plan, *inside, QStringLiteral("Archive"),
                                                     ArchiveCompression::deflate, {});
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().message, ArchiveError::outputInsideSource().message);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/Docs/a/Archive.zip")));
}

} // namespace
} // namespace talvorn
