/*
 * Drives the archive output writer inside the test process, on a real temporary folder, through
 * opening, writing, commit and discard. A destination is captured first, a writer is opened on it,
 * files are written through producers that fill a sink, and the job ends with a commit that
 * publishes the output or a discard that removes it. Some tests change the disk behind the
 * writer's back between these steps, others wrap the real file operations to make a chosen call
 * fail. Most of them end by checking that what was there before is still there.
 */
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/ArchiveOutputWriter.h"
#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/output/FileJobCause.h"
#include "tests/output/FaultyFileOps.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace talvorn {
namespace {

using testing::FaultyFileOps;
using Call = FaultyFileOps::Call;

constexpr qint64 limit = ArchiveOutputWriter::defaultFileLimit;

// The marker keeps a file that cannot be opened apart from one that is empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed ASSERT leaves just this helper; the calling test goes on and meets the missing file in
// its own checks.
void writeText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Makes a producer that writes the given data in one go. The lambda holds its own copy of the
// array, so the producer stays usable after the argument is gone, and the result of the sink is
// passed on as the result of the producer.
ArchiveOutputWriter::Producer bytes(const QByteArray& data)
{
    return [data](ArchiveFileSink& sink) { return sink.write(data); };
}

// A destination with an existing victim inside and a sentinel folder beside it: nothing the writer
// does may reach either.
class ArchiveOutputWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        dest = base + QStringLiteral("/dest");
        outside = base + QStringLiteral("/outside");
        ASSERT_TRUE(QDir().mkpath(dest));
        ASSERT_TRUE(QDir().mkpath(outside));
        writeText(dest + QStringLiteral("/victim.txt"), "victim");
        writeText(outside + QStringLiteral("/sentinel.txt"), "sentinel");
        // The capture comes after the folders exist. Writers are opened against this record and
        // not against the path, which is what lets a replaced folder be noticed later.
        auto captured = ArchiveDestination::capture(real, dest);
        ASSERT_OK(captured);
        destination = *captured;
    }

    void expectUntouched()
    {
        EXPECT_EQ(readAll(dest + QStringLiteral("/victim.txt")), "victim");
        // Hidden and System make the list include dot files and broken links, so a stray item of
        // those kinds is caught too.
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("sentinel.txt")});
        EXPECT_EQ(readAll(outside + QStringLiteral("/sentinel.txt")), "sentinel");
    }

    QStringList destEntries() const
    {
        return QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                    QDir::Name);
    }

    // Opens a folder output with no origin mark and no ZIP suffix, and makes its folder. The
    // failure is recorded here but the caller gets a null pointer, so tests must check the writer
    // before they use it.
    std::unique_ptr<ArchiveOutputWriter> openFolder(FileOps& ops, const QString& name = QStringLiteral("Out"))
    {
        auto writer = ArchiveOutputWriter::open(ops, destination, name, true, std::nullopt, false, limit);
        EXPECT_OK(writer);
        if (!writer)
            return nullptr;
        EXPECT_OK((*writer)->makeDirectory());
        return std::move(*writer);
    }

    FileOpsLinux real;
    QString base;
    QString dest;
    QString outside;
    ArchiveDestination destination;
};

// The modes a new item takes from the user's umask, read without changing it.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            // The kernel prints the mask in octal, as in "Umask: 0022", so the six characters of
            // the label are cut off and the rest is read in base 8. The umask() call can tell the
            // mask only by setting another one.
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    }
    // Used when the status file cannot be opened or has no such line; 022 is the customary
    // default.
    return 022;
}

TEST_F(ArchiveOutputWriterTest, FolderOutputCommitsWithTheModesTheUmaskGives)
{
    auto writer = openFolder(real);
    ASSERT_TRUE(writer);
    ASSERT_OK(writer->writeFile(QStringLiteral("a/b/one.txt"), bytes("one")));
    ASSERT_OK(writer->writeFile(QStringLiteral("two.txt"), bytes(QByteArray(600000, 'x'))));
    ASSERT_OK(writer->commit());
    EXPECT_TRUE(writer->discard()); // after commit: nothing removed
    EXPECT_EQ(readAll(dest + QStringLiteral("/Out/a/b/one.txt")), "one");
    EXPECT_EQ(QFileInfo(dest + QStringLiteral("/Out/two.txt")).size(), 600000);
    struct stat s {};
    ASSERT_EQ(::stat(QFile::encodeName(dest + QStringLiteral("/Out/a")).constData(), &s), 0);
    // With a mask of 022 the folder gets 0755 and the file below 0644: the writer asks for full
    // modes and the mask takes its bits away.
    EXPECT_EQ(s.st_mode & 0777, 0777u & ~currentUmask());
    ASSERT_EQ(::stat(QFile::encodeName(dest + QStringLiteral("/Out/a/b/one.txt")).constData(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0666u & ~currentUmask());
    EXPECT_EQ(writer->receipts().size(), 4); // a, a/b, a/b/one.txt, two.txt
    expectUntouched();
}

TEST_F(ArchiveOutputWriterTest, FileOutputGetsTheZipSuffixOnlyWhenMissing)
{
    auto photos = ArchiveOutputWriter::open(real, destination, QStringLiteral("Photos"), false, std::nullopt, true, limit);
    ASSERT_OK(photos);
    EXPECT_EQ((*photos)->name(), QStringLiteral("Photos.zip"));
    auto backup = ArchiveOutputWriter::open(real, destination, QStringLiteral("backup.ZIP"), false, std::nullopt, true, limit);
    ASSERT_OK(backup);
    EXPECT_EQ((*backup)->name(), QStringLiteral("backup.ZIP"));

    ASSERT_OK((*photos)->writeFile(QStringLiteral("Photos.zip"), bytes("PK")));
    ASSERT_OK((*photos)->commit());
    EXPECT_EQ(readAll(dest + QStringLiteral("/Photos.zip")), "PK");
    // A file output takes just the one file that carries its own name; another name is refused
    // even though it is a valid path.
    const auto other = (*backup)->writeFile(QStringLiteral("other.zip"), bytes("PK"));
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error(), ArchiveError::unsafePath(QStringLiteral("other.zip")));
}

TEST_F(ArchiveOutputWriterTest, TakenNamesAreRefusedAtOpening)
{
    // A name counts as taken not only when the item itself exists. "Companion" is blocked by its
    // AppleDouble partner "._Companion", and "Dangling" by a link whose target does not exist,
    // which a check that follows links would report as free.
    writeText(dest + QStringLiteral("/._Companion"), "apple double");
    ASSERT_EQ(::symlink("/nonexistent/target", QFile::encodeName(dest + QStringLiteral("/Dangling")).constData()), 0);
    for (const QString& name : {QStringLiteral("victim.txt"), QStringLiteral("Companion"), QStringLiteral("Dangling")}) {
        const auto writer = ArchiveOutputWriter::open(real, destination, name, true, std::nullopt, false, limit);
        ASSERT_FALSE(writer) << name.toStdString();
        EXPECT_EQ(writer.error(), ArchiveError::destinationExists()) << name.toStdString();
    }
    expectUntouched();
}

TEST_F(ArchiveOutputWriterTest, ADestinationReplacedAfterChoosingIsChanged)
{
    // The path is the same afterwards but the folder is another one, so opening has to compare the
    // folder with the captured record.
    ASSERT_TRUE(QDir().rename(dest, base + QStringLiteral("/dest-moved")));
    ASSERT_TRUE(QDir().mkpath(dest));
    const auto writer = ArchiveOutputWriter::open(real, destination, QStringLiteral("Out"), true, std::nullopt, false, limit);
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error(), ArchiveError::changed());
    EXPECT_TRUE(QDir(dest).isEmpty());
}

// The writer refuses every unsafe relative path itself, whoever calls it; nothing is created outside.
TEST_F(ArchiveOutputWriterTest, ZipSlipPathsAreRefusedByTheWriter)
{
    auto writer = openFolder(real);
    ASSERT_TRUE(writer);
    // The path of 1,025 characters breaks both the limit for one component and the limit for the
    // whole. The NUL case passes its length so that the bytes after the NUL are kept.
    const QString paths[] = {
        QStringLiteral("../x"), QStringLiteral("a/../../x"), QStringLiteral("/etc/x"), QStringLiteral("..\\x"),
        QStringLiteral("C:x"), QStringLiteral("C:\\x"), QStringLiteral("__MACOSX/x"), QStringLiteral("._x"),
        QStringLiteral("a\tb"), QString::fromUtf8("a\0b", 3), QStringLiteral("a\u202Eb"), QStringLiteral("."),
        QStringLiteral("a/./b"), QString(1025, QLatin1Char('x')), QStringLiteral("a//b"),
    };
    for (const QString& path : paths) {
        const auto written = writer->writeFile(path, bytes("evil"));
        ASSERT_FALSE(written) << path.toStdString();
        EXPECT_EQ(written.error().kind, ArchiveError::Kind::unsafePath) << path.toStdString();
    }
    // Components are handed over already split here, so a slash inside one, an empty one or ".."
    // must be refused again at this entry point.
    for (const QStringList& components : {QStringList{QStringLiteral("..")}, QStringList{QStringLiteral("a/b")},
                                          QStringList{QString()}, QStringList{QStringLiteral("../../outside")}}) {
        const auto opened = writer->openDirectory(components, true);
        ASSERT_FALSE(opened) << components.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(opened.error().kind, ArchiveError::Kind::unsafePath);
    }
    // Refusal comes before anything is made, so not even the "a" of "a/../../x" may be left
    // behind.
    EXPECT_TRUE(QDir(dest + QStringLiteral("/Out")).isEmpty());
    EXPECT_TRUE(writer->discard());
    EXPECT_EQ(destEntries(), QStringList{QStringLiteral("victim.txt")});
    expectUntouched();
}

TEST_F(ArchiveOutputWriterTest, NamesAlreadyWrittenCannotBeWrittenAgainOrUsedAsFolders)
{
    auto writer = openFolder(real);
    ASSERT_TRUE(writer);
    ASSERT_OK(writer->writeFile(QStringLiteral("a"), bytes("file a")));
    EXPECT_EQ(writer->writeFile(QStringLiteral("a"), bytes("again")).error(), ArchiveError::destinationExists());
    // This path needs "a" as a folder, but the job has already written a file of that name.
    EXPECT_EQ(writer->writeFile(QStringLiteral("a/b.txt"), bytes("b")).error(), ArchiveError::destinationExists());
    ASSERT_OK(writer->commit());
    // The two refused writes neither changed the first file nor kept the job from being committed.
    EXPECT_EQ(readAll(dest + QStringLiteral("/Out/a")), "file a");
}

TEST_F(ArchiveOutputWriterTest, APartialFileFromAFailingProducerIsRemovedByDiscard)
{
    auto writer = openFolder(real);
    ASSERT_TRUE(writer);
    const auto written = writer->writeFile(QStringLiteral("d/partial.bin"), [](ArchiveFileSink& sink) {
        if (auto first = sink.write(QByteArray(300000, 'p')); !first)
            return first;
        // The producer's own error must come back from writeFile unchanged and not be replaced by
        // a general write failure.
        return std::expected<void, ArchiveError>(std::unexpected(ArchiveError::corruptEntry(QStringLiteral("d/partial.bin"))));
    });
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), ArchiveError::corruptEntry(QStringLiteral("d/partial.bin")));
    // One receipt for the folder "d" and one for the unfinished file.
    ASSERT_EQ(writer->receipts().size(), 2);
    // The receipt of a failed file still tells how much was written, here the 300,000 bytes from
    // before the error.
    EXPECT_EQ(writer->receipts().last().bytes, 300000);
    EXPECT_TRUE(writer->discard());
    EXPECT_EQ(destEntries(), QStringList{QStringLiteral("victim.txt")});
}

TEST_F(ArchiveOutputWriterTest, AFileChangedAfterWritingFailsCommitAndIsKept)
{
    auto writer = openFolder(real);
    ASSERT_TRUE(writer);
    // Kept from before the commit, because the checks below look at the items under the working
    // name.
    const QString working = writer->path();
    ASSERT_OK(writer->writeFile(QStringLiteral("keep/a.txt"), bytes("a")));
    ASSERT_OK(writer->writeFile(QStringLiteral("b.txt"), bytes("b")));
    {
        QFile file(working + QStringLiteral("/keep/a.txt"));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("!");
    }
    EXPECT_EQ(writer->commit().error(), ArchiveError::changed());
    // False because something had to be kept. The changed file stays with the user's byte in it,
    // while "b.txt", which is as the job left it, is still removed.
    EXPECT_FALSE(writer->discard());
    EXPECT_EQ(readAll(working + QStringLiteral("/keep/a.txt")), "a!");
    EXPECT_FALSE(QFileInfo::exists(working + QStringLiteral("/b.txt")));
    expectUntouched();
}

TEST_F(ArchiveOutputWriterTest, AFileReplacedByTheUserBeforeCommitIsKept)
{
    auto writer = openFolder(real);
    ASSERT_TRUE(writer);
    const QString working = writer->path();
    ASSERT_OK(writer->writeFile(QStringLiteral("x.txt"), bytes("ours")));
    ASSERT_OK(writer->writeFile(QStringLiteral("y.txt"), bytes("ours too")));
    ASSERT_TRUE(QFile::remove(working + QStringLiteral("/x.txt")));
    writeText(working + QStringLiteral("/x.txt"), "ours"); // same bytes, another file
    // The contents are equal, so comparing bytes would let this pass; the writer has to notice
    // that the file is not the one it made.
    EXPECT_EQ(writer->commit().error(), ArchiveError::changed());
    EXPECT_FALSE(writer->discard());
    EXPECT_EQ(readAll(working + QStringLiteral("/x.txt")), "ours");
    EXPECT_FALSE(QFileInfo::exists(working + QStringLiteral("/y.txt")));
}

// A race from the job's own callbacks: the folder it made is swapped for a link to the outside.
TEST_F(ArchiveOutputWriterTest, AMadeFolderSwappedForALinkFailsTheNextWrite)
{
    auto writer = openFolder(real);
    ASSERT_TRUE(writer);
    const QString working = writer->path();
    ASSERT_OK(writer->writeFile(QStringLiteral("a/first.txt"), bytes("1")));
    ASSERT_TRUE(QDir().rename(working + QStringLiteral("/a"), base + QStringLiteral("/stolen")));
    // From here on the path "a" leads to the outside folder. A writer that followed the link would
    // put second.txt beside the sentinel, which expectUntouched would see.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(working + QStringLiteral("/a")).constData()),
              0);
    EXPECT_EQ(writer->writeFile(QStringLiteral("a/second.txt"), bytes("2")).error(), ArchiveError::changed());
    EXPECT_FALSE(writer->discard());
    expectUntouched();
    // The folder that was moved away is not followed either: its file survives the discard.
    EXPECT_EQ(readAll(base + QStringLiteral("/stolen/first.txt")), "1");
}

TEST_F(ArchiveOutputWriterTest, EmptyFolderOutputCommitsAndAnUnmadeOneDoesNot)
{
    auto empty = openFolder(real, QStringLiteral("Empty"));
    ASSERT_TRUE(empty);
    EXPECT_OK(empty->commit());
    auto unmade = ArchiveOutputWriter::open(real, destination, QStringLiteral("Unmade"), true, std::nullopt, false, limit);
    ASSERT_OK(unmade);
    // Opening does not make the folder, so without makeDirectory there is nothing to publish. An
    // empty folder that was made is a valid output, as the first half shows.
    EXPECT_EQ((*unmade)->commit().error(), ArchiveError::changed());
    // Nothing was made, so there is nothing that could not be removed.
    EXPECT_TRUE((*unmade)->discard());
    EXPECT_EQ((*unmade)->makeDirectory().has_value(), true);
    // The folder can be made just once per writer; the call before this one has already made it.
    EXPECT_EQ((*unmade)->makeDirectory().error(), ArchiveError::writeFailed());
}

// One fault to plant and its expected result. The field nth counts the calls of that kind from 1,
// and the tests further down pass 0 where no particular call is meant.
struct FaultCase {
    const char* label;
    Call call;
    int nth;
    int error;
    std::optional<ArchiveError> expected; // at writing; nullopt: the job commits
};

TEST_F(ArchiveOutputWriterTest, FaultsOfTheFileSystemEndInTheRightErrorAndLeaveNothing)
{
    // The second mkdirat is chosen because the first makes the output folder in openFolder, which
    // must succeed; the second makes "sub". The second write is chosen so that part of the file is
    // already on disk when the space runs out.
    const FaultCase cases[] = {
        {"EIO on write", Call::write, 1, EIO, ArchiveError::writeFailed()},
        {"ENOSPC on write", Call::write, 2, ENOSPC, ArchiveError::writeFailed(ENOSPC)},
        {"ENOSPC on mkdirat", Call::makeFolder, 2, ENOSPC, ArchiveError::writeFailed(ENOSPC)},
        {"EIO on create", Call::createFile, 1, EIO, ArchiveError::writeFailed()},
        {"EACCES on create", Call::createFile, 1, EACCES, ArchiveError::writeFailed(EACCES)},
        {"EIO on the job's one flush", Call::syncFileSystem, 1, EIO, ArchiveError::writeFailed()},
        {"a rename that fails", Call::renameNew, 1, EIO, ArchiveError::writeFailed()},
    };
    int round = 0;
    for (const auto& c : cases) {
        FaultyFileOps faulty(real);
        faulty.failAt(c.call, c.nth, c.error);
        // A new name for each round, Out1, Out2 and so on, so that one round cannot make the next
        // fail with a name that is taken.
        const QString name = QStringLiteral("Out%1").arg(++round);
        auto writer = openFolder(faulty, name);
        ASSERT_TRUE(writer) << c.label;
        auto written = writer->writeFile(QStringLiteral("sub/big.bin"), bytes(QByteArray(700000, 'z')));
        // Faults of the flush and the rename show up only here, and they end in the same variable
        // as the faults of writing, so the checks below serve both.
        if (written)
            written = writer->commit();
        if (c.expected) {
            ASSERT_FALSE(written) << c.label;
            EXPECT_EQ(written.error(), *c.expected) << c.label;
            EXPECT_EQ(written.error().message, c.expected->message) << c.label;
            EXPECT_TRUE(writer->discard()) << c.label;
            EXPECT_FALSE(QFileInfo::exists(dest + QLatin1Char('/') + name)) << c.label;
        } else {
            EXPECT_OK(written) << c.label;
        }
    }
    expectUntouched();
}

// A full disk and a folder that refuses are told in the words every file tool uses for them.
TEST(ArchiveErrorTest, AFullDiskAndARefusingFolderAreNamed)
{
    EXPECT_EQ(ArchiveError::writeFailed(ENOSPC).kind, ArchiveError::Kind::diskFull);
    // A used-up quota is reported in the same words as a full disk, and a read-only file system in
    // the same words as a folder without permission.
    EXPECT_EQ(ArchiveError::writeFailed(EDQUOT).message, fileJobCauseSentence(FileJobCause::diskFull));
    EXPECT_EQ(ArchiveError::writeFailed(EROFS).message, fileJobCauseSentence(FileJobCause::folderRefuses));
    EXPECT_EQ(ArchiveError::writeFailed(EACCES).kind, ArchiveError::Kind::folderRefuses);
    EXPECT_EQ(ArchiveError::writeFailed(EIO), ArchiveError::writeFailed()) << "no cause to name";
}

TEST_F(ArchiveOutputWriterTest, FoldersThatCannotBeFlushedCommitOnlyWhenTheFileSystemOffersNoFlush)
{
    // EOPNOTSUPP and EINVAL mean that the file system cannot flush in this way, which must not
    // fail the job. EIO means that a flush was tried and data may be lost, so the commit has to
    // fail.
    for (const int error : {EOPNOTSUPP, EINVAL, EIO}) {
        // Declared before the writer, and so destroyed after it, as the writer goes on calling
        // these operations after it has been opened.
        FaultyFileOps faulty(real);
        auto writer = openFolder(faulty, QStringLiteral("Out%1").arg(error));
        ASSERT_TRUE(writer);
        ASSERT_OK(writer->writeFile(QStringLiteral("sub/f.txt"), bytes("f")));
        // Planted after writing, so the fault is met by the commit alone.
        faulty.failAt(Call::syncFileSystem, 0, error);
        const auto committed = writer->commit();
        if (error == EIO) {
            EXPECT_EQ(committed.error(), ArchiveError::writeFailed());
            EXPECT_TRUE(writer->discard());
        } else {
            EXPECT_OK(committed) << error;
        }
    }
}

// Until commit the output lies under a hidden working name; commit flushes the file system once,
// with no flush per file, then publishes with one rename and makes the new name durable.
TEST_F(ArchiveOutputWriterTest, CommitFlushesOnceAndPublishesTheWorkingNameWithOneRename)
{
    FaultyFileOps faulty(real);
    auto writer = openFolder(faulty);
    ASSERT_TRUE(writer);
    const QString working = writer->path();
    EXPECT_TRUE(ArchiveWorkingNames::isWorkingName(QFileInfo(working).fileName())) << working.toStdString();
    ASSERT_OK(writer->writeFile(QStringLiteral("a/b/c/deep.txt"), bytes("deep")));
    ASSERT_OK(writer->writeFile(QStringLiteral("z/top.txt"), bytes("top")));
    EXPECT_EQ(faulty.count(Call::sync), 0) << "no flush per file";
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/Out"))) << "nothing under the final name before commit";
    QStringList calls;
    // Set just before the commit, so the list holds the flushes and renames of the commit and
    // nothing from the writing.
    faulty.beforeCall = [&](Call call, int fd) {
        if (call != Call::sync && call != Call::syncFileSystem && call != Call::renameNew)
            return;
        char link[64];
        // A descriptor is only a number; the link in /proc/self/fd gives the path of the folder
        // that the call was made on.
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const QString target = QFileInfo(QFile::decodeName(link)).symLinkTarget();
        calls.append(QString::number(int(call)) + QLatin1Char(' ') + target);
    };
    ASSERT_OK(writer->commit());
    // The links in /proc hold resolved paths, so the expected path must be resolved as well in
    // case the temporary folder is reached through a link.
    const QString canonical = QFileInfo(dest).canonicalFilePath();
    // The order is what counts. The data is flushed before the rename, or a crash could leave the
    // final name on incomplete files; the destination is flushed after it, or the new name itself
    // could be lost.
    EXPECT_EQ(calls, (QStringList{QString::number(int(Call::syncFileSystem)) + QLatin1Char(' ') + canonical + QLatin1Char('/')
                                      + QFileInfo(working).fileName(),
                                  QString::number(int(Call::renameNew)) + QLatin1Char(' ') + canonical,
                                  QString::number(int(Call::sync)) + QLatin1Char(' ') + canonical}));
    EXPECT_EQ(readAll(dest + QStringLiteral("/Out/a/b/c/deep.txt")), "deep");
    // path() follows the output: the working name before the commit, the final name after it.
    EXPECT_EQ(writer->path(), dest + QStringLiteral("/Out"));
    EXPECT_FALSE(QFileInfo::exists(working));
}

TEST_F(ArchiveOutputWriterTest, ANameTakenWhileTheJobRanIsNeverReplaced)
{
    for (const bool folder : {true, false}) {
        const QString name = folder ? QStringLiteral("Taken") : QStringLiteral("Taken.bin");
        auto opened = ArchiveOutputWriter::open(real, destination, name, folder, std::nullopt, false, limit);
        ASSERT_OK(opened);
        ArchiveOutputWriter& writer = **opened;
        if (folder) {
            ASSERT_OK(writer.makeDirectory());
            ASSERT_OK(writer.writeFile(QStringLiteral("ours.txt"), bytes("ours")));
        } else {
            // A file output is written under its own name, as any other name is refused.
            ASSERT_OK(writer.writeFile(name, bytes("ours")));
        }
        // The other item appears after opening, when the first check of the name has already
        // passed, so only the commit can find it.
        if (folder) {
            ASSERT_TRUE(QDir().mkpath(dest + QLatin1Char('/') + name + QStringLiteral("/theirs")));
        } else {
            writeText(dest + QLatin1Char('/') + name, "theirs");
        }
        EXPECT_EQ(writer.commit().error(), ArchiveError::destinationExists()) << name.toStdString();
        // The job's own output is still under its working name and can be removed in full, without
        // touching the item that took the final name.
        EXPECT_TRUE(writer.discard());
        if (folder) {
            EXPECT_TRUE(QFileInfo(dest + QLatin1Char('/') + name + QStringLiteral("/theirs")).isDir());
        } else {
            EXPECT_EQ(readAll(dest + QLatin1Char('/') + name), "theirs");
        }
        for (const QString& entry : destEntries())
            EXPECT_FALSE(ArchiveWorkingNames::isWorkingName(entry)) << entry.toStdString();
    }
}

TEST_F(ArchiveOutputWriterTest, CancellationEndsTheWriteAndDiscardStillCleansUp)
{
    bool cancelled = false;
    auto opened = ArchiveOutputWriter::open(real, destination, QStringLiteral("Out"), true, std::nullopt, false, limit,
                                            [&] { return cancelled; });
    ASSERT_OK(opened);
    auto& writer = *opened;
    ASSERT_OK(writer->makeDirectory());
    // The first block of 262,144 bytes goes through, then the flag is set while the producer is
    // running, so it is the second write that must notice it.
    const auto written = writer->writeFile(QStringLiteral("big.bin"), [&](ArchiveFileSink& sink) {
        if (auto first = sink.write(QByteArray(262144, 'a')); !first)
            return first;
        cancelled = true;
        return sink.write(QByteArray(262144, 'b'));
    });
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().isCancellation());
    // The flag is still set at this point, so clean-up must not be stopped by the cancellation
    // that made it necessary.
    EXPECT_TRUE(writer->discard());
    EXPECT_EQ(destEntries(), QStringList{QStringLiteral("victim.txt")});
}

TEST_F(ArchiveOutputWriterTest, TheOriginMarkReachesEveryItemOrIsLeftOffWhereUnsupported)
{
    const QByteArray mark("https://example.org/archive.tar.gz");
    const QByteArray probePath = QFile::encodeName(dest + QStringLiteral("/victim.txt"));
    // Tries the attribute on the victim first, since a file system without user attributes would
    // fail the test for a reason that is not the writer's. The trial value is taken off again.
    if (::setxattr(probePath.constData(), archiveQuarantineAttribute, "x", 1, 0) != 0)
        GTEST_SKIP() << "The temporary folder's file system keeps no user attributes.";
    ::removexattr(probePath.constData(), archiveQuarantineAttribute);

    auto opened = ArchiveOutputWriter::open(real, destination, QStringLiteral("Marked"), true, mark, false, limit);
    ASSERT_OK(opened);
    ASSERT_OK((*opened)->makeDirectory());
    ASSERT_OK((*opened)->writeFile(QStringLiteral("sub/f.txt"), bytes("f")));
    ASSERT_OK((*opened)->commit());
    for (const QString& item : {QStringLiteral("/Marked"), QStringLiteral("/Marked/sub"), QStringLiteral("/Marked/sub/f.txt")}) {
        // Zeroed because getxattr answers -1 when the mark is missing. QByteArray then reads up to
        // the first NUL and gives an empty value, which fails the comparison.
        char value[256] = {};
        const ssize_t size = ::getxattr(QFile::encodeName(dest + item).constData(), archiveQuarantineAttribute, value,
                                        sizeof value);
        EXPECT_EQ(QByteArray(value, int(size)), mark) << item.toStdString();
    }

    // A file system without user attributes (a FAT stick) leaves the mark off without failing.
    FaultyFileOps noAttributes(real);
    // The same mark is asked for, but setting it reports that attributes are not supported, and
    // the job must still commit.
    noAttributes.failAt(Call::setAttribute, 0, EOPNOTSUPP);
    auto plain = ArchiveOutputWriter::open(noAttributes, destination, QStringLiteral("Plain"), true, mark, false, limit);
    ASSERT_OK(plain);
    ASSERT_OK((*plain)->makeDirectory());
    ASSERT_OK((*plain)->writeFile(QStringLiteral("f.txt"), bytes("f")));
    EXPECT_OK((*plain)->commit());
    // Any other failure to set it fails the output.
    FaultyFileOps failing(real);
    failing.failAt(Call::setAttribute, 0, EIO);
    auto broken = ArchiveOutputWriter::open(failing, destination, QStringLiteral("Broken"), true, mark, false, limit);
    ASSERT_OK(broken);
    // The output folder is the first item to get the mark, so the failure shows before a file is
    // written.
    EXPECT_EQ((*broken)->makeDirectory().error(), ArchiveError::writeFailed());
    EXPECT_TRUE((*broken)->discard());
}

TEST_F(ArchiveOutputWriterTest, QuarantineReadsAbsentEmptyAndPresentValues)
{
    const QString path = dest + QStringLiteral("/victim.txt");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // No attribute is a valid answer and not an error: the result holds an empty optional.
    EXPECT_EQ(readQuarantine(real, fd).value(), std::optional<QByteArray>());
    // An attribute that is present with no bytes must stay distinct from one that is absent. The
    // check is passed over where the file system refuses the attribute.
    if (::fsetxattr(fd, archiveQuarantineAttribute, "", 0, 0) == 0) {
        EXPECT_EQ(readQuarantine(real, fd).value(), std::optional<QByteArray>(QByteArray("")));
        ::fremovexattr(fd, archiveQuarantineAttribute);
    }
    FaultyFileOps unsupported(real);
    // The fault is in asking for the size of the value. An unsupported attribute reads as absent,
    // while the EIO below must be reported as inaccessible.
    unsupported.failAt(Call::attributeSize, 0, EOPNOTSUPP);
    EXPECT_EQ(readQuarantine(unsupported, fd).value(), std::optional<QByteArray>());
    FaultyFileOps broken(real);
    broken.failAt(Call::attributeSize, 0, EIO);
    EXPECT_EQ(readQuarantine(broken, fd).error(), ArchiveError::inaccessible());
    ::close(fd);
}

} // namespace
} // namespace talvorn
