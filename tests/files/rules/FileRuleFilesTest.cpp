// The folder scan and the six actions on real folders: which entries take part, the filters and
// limits, output conflicts, receipts, the checks before a run, and actions that never replace.

#include "TALVORN/files/duplicates/FileNameText.h"
#include "TALVORN/output/ImageToolError.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "tests/output/FaultyFileOps.h"
#include "tests/files/rules/FileRuleTesting.h"

#include <QBuffer>
#include <QImage>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::files {
namespace {

using namespace talvorn::files::testing;
using Code = FileRuleError::Code;

// Runs a simulation at the current time. The receipts are those of files already handled. An error
// is recorded with its message and gives an empty simulation.
FileRuleSimulation simulated(FileRuleFiles& files, const FileRule& rule, const QSet<QString>& receipts = {}) {
    auto simulation = files.simulate(rule, receipts, QDateTime::currentDateTime(), {});
    EXPECT_TRUE(simulation) << (simulation ? std::string() : simulation.error().message.toStdString());
    return simulation ? *simulation : FileRuleSimulation{};
}

// The pointer leads into simulation.items, so it is valid only as long as that simulation lives.
// Callers that pass a temporary must copy the candidate within the same statement. An unknown name
// gives null.
const FileRuleCandidate* candidate(const FileRuleSimulation& simulation, const QString& name) {
    for (const FileRuleCandidate& each : simulation.items)
        if (each.name == name)
            return &each;
    return nullptr;
}

TEST(FileRuleFilesTest, OnlyPlainVisibleFilesTakePartAndTheFiltersChoose) {
    Folders folders;
    writeFile(folders.in("report.pdf"), "pdf");
    writeFile(folders.in("notes.txt"), "text");
    writeFile(folders.in(".hidden.pdf"), "hidden");
    QDir(folders.source).mkdir("sub");
    // The link's own name ends in .pdf and would pass the extension filter, so only its being a
    // link keeps it out.
    ASSERT_EQ(::symlink("report.pdf", QFile::encodeName(folders.in("link.pdf")).constData()), 0);
    FileRule rule = ruleFor(folders, FileRuleAction::copy);
    rule.extensions = QStringLiteral("pdf");
    FileRuleFiles files;
    const FileRuleSimulation simulation = simulated(files, rule);
    EXPECT_EQ(simulation.scanned, 4); // hidden names are not counted
    EXPECT_EQ(simulation.skipped, 2); // the folder and the link
    // Of the four entries counted, two are skipped by type. notes.txt is a plain file that the
    // filter turns down, so it is in neither skipped nor items.
    ASSERT_EQ(simulation.items.size(), 1);
    EXPECT_EQ(simulation.items.first().name, "report.pdf");
    EXPECT_EQ(simulation.items.first().outputName, "report.pdf");
    EXPECT_FALSE(simulation.items.first().issue);
}

TEST(FileRuleFilesTest, FilterTable) {
    Folders folders;
    // 3,000 bytes lie between 2 KiB (2,048) and 3 KiB (3,072). The size rows below therefore fail
    // if sizes are rounded to whole KiB: rounding down would pass "at most 2", rounding up "at
    // least 3".
    writeFile(folders.in("Café Menu.txt"), QByteArray(3000, 'x'));
    // Each row changes one field of a fresh rule, so a wrong result points to a single filter. The
    // file has no tags yet while these rows run.
    const struct {
        const char* what;
        std::function<void(FileRule&)> set;
        bool matches;
    } cases[] = {
        {"name, accent- and case-blind", [](FileRule& r) { r.nameContains = "cafe menu"; }, true},
        {"name absent", [](FileRule& r) { r.nameContains = "dinner"; }, false},
        {"extension", [](FileRule& r) { r.extensions = "TXT"; }, true},
        {"other extension", [](FileRule& r) { r.extensions = "pdf"; }, false},
        {"kind text", [](FileRule& r) { r.kind = FileRuleKind::text; }, true},
        {"kind image", [](FileRule& r) { r.kind = FileRuleKind::image; }, false},
        {"at least 2 KiB", [](FileRule& r) { r.minimumKiB = 2; }, true},
        {"at least 3 KiB", [](FileRule& r) { r.minimumKiB = 3; }, false},
        {"at most 2 KiB", [](FileRule& r) { r.maximumKiB = 2; }, false},
        {"older than a day", [](FileRule& r) { r.olderThanDays = 1; }, false},
        {"a tag it lacks", [](FileRule& r) { r.requiredTag = "Work"; }, false},
    };
    FileRuleFiles files;
    for (const auto& each : cases) {
        FileRule rule = ruleFor(folders, FileRuleAction::copy);
        each.set(rule);
        EXPECT_EQ(simulated(files, rule).items.size(), each.matches ? 1 : 0) << each.what;
    }
    ASSERT_TRUE(setTags(folders.in("Café Menu.txt"), "work,Home")) << "the volume takes no extended attributes";
    FileRule tagged = ruleFor(folders, FileRuleAction::copy);
    // The required tag is compared without regard to case, but the candidate reports the tags as
    // stored, in their stored order.
    tagged.requiredTag = QStringLiteral("WORK");
    const FileRuleSimulation simulation = simulated(files, tagged);
    ASSERT_EQ(simulation.items.size(), 1);
    EXPECT_EQ(simulation.items.first().tags, (QStringList{"work", "Home"}));
}

// Both limits are inclusive: 1,000 visible entries and 200 matches pass, and one more of either
// fails the whole simulation instead of cutting the list short.
TEST(FileRuleFilesTest, LimitsOfEntriesAndMatches) {
    Folders folders;
    for (int index = 0; index < 1000; ++index)
        writeFile(folders.in(QStringLiteral("f%1.dat").arg(index, 4, 10, QLatin1Char('0'))), {});
    writeFile(folders.in(".one-more-hidden"), {});
    FileRule rule = ruleFor(folders, FileRuleAction::copy);
    // No file has this extension, so the limit on matches cannot step in and the limit on entries
    // is tested alone.
    rule.extensions = QStringLiteral("none");
    FileRuleFiles files;
    EXPECT_EQ(simulated(files, rule).scanned, 1000);
    // This is visible entry 1,001. The hidden file above did not count towards the limit.
    writeFile(folders.in("visible.dat"), {});
    auto over = files.simulate(rule, {}, QDateTime::currentDateTime(), {});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().code, Code::limit);

    Folders few;
    for (int index = 0; index < 201; ++index)
        writeFile(few.in(QStringLiteral("m%1.txt").arg(index, 3, 10, QLatin1Char('0'))), "x");
    FileRule all = ruleFor(few, FileRuleAction::copy);
    auto tooMany = files.simulate(all, {}, QDateTime::currentDateTime(), {});
    ASSERT_FALSE(tooMany);
    EXPECT_EQ(tooMany.error().code, Code::limit);
    // Removes the last of m000 to m200, which leaves exactly 200 matches.
    ASSERT_TRUE(QFile::remove(few.in("m200.txt")));
    EXPECT_EQ(simulated(files, all).items.size(), 200);
}

// Output names are compared without regard to accents or case, even where the volume keeps such
// names apart. All files of a clashing group get the issue, so none of them wins by being scanned
// first.
TEST(FileRuleFilesTest, ConflictsAndTakenOutputNames) {
    Folders folders;
    writeFile(folders.in("café.txt"), "1");
    writeFile(folders.in("cafe.txt"), "2");
    writeFile(folders.in("Report.txt"), "3");
    writeFile(folders.in("report.TXT"), "4");
    writeFile(folders.in("taken.txt"), "5");
    writeFile(folders.in("shadow.txt"), "6");
    writeFile(folders.in("free.txt"), "7");
    writeFile(folders.out("taken.txt"), "old");
    // Only the "._" companion is present in the output folder, not shadow.txt itself. That is
    // already enough for the output name to count as taken.
    writeFile(folders.out("._shadow.txt"), "companion");
    FileRuleFiles files;
    const FileRuleSimulation simulation = simulated(files, ruleFor(folders, FileRuleAction::copy));
    const QString clash = QStringLiteral("Two matching files produce the same output name.");
    for (const char* name : {"café.txt", "cafe.txt", "Report.txt", "report.TXT"}) {
        ASSERT_TRUE(candidate(simulation, name)) << name;
        EXPECT_EQ(candidate(simulation, name)->issue, clash) << name;
    }
    EXPECT_EQ(candidate(simulation, "taken.txt")->issue, ArchiveError::destinationExists().message);
    EXPECT_EQ(candidate(simulation, "shadow.txt")->issue, ArchiveError::destinationExists().message);
    EXPECT_FALSE(candidate(simulation, "free.txt")->issue);
    EXPECT_EQ(simulation.matches().size(), 1);
    // Seven files: four clash with one another and two names are taken, which makes six conflicts
    // and leaves free.txt as the one match.
    EXPECT_EQ(simulation.conflictCount(), 6);
}

TEST(FileRuleFilesTest, ReceiptsAreExactAndMarkHandledFiles) {
    Folders folders;
    writeFile(folders.in("a.txt"), "a");
    const FileRule rule = ruleFor(folders, FileRuleAction::copy);
    FileRuleFiles files;
    const FileRuleCandidate first = simulated(files, rule).items.value(0);
    // Spells out the bytes behind a receipt: the file's fingerprint, the rule's revision in upper
    // case without braces, a line break, the source path, a line break and the name. Any change to
    // this layout makes stored receipts stop matching, so files already handled would be taken up
    // again.
    QByteArray bytes = first.stamp.fingerprintJson() + rule.revision.toString(QUuid::WithoutBraces).toUpper().toUtf8() + "\n"
        + rule.source->path.toUtf8() + "\na.txt";
    EXPECT_EQ(first.receipt, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(first.receipt.size(), 64);
    // A handled file stays in items and is only marked. It is matches() that leaves it out.
    EXPECT_TRUE(simulated(files, rule, {first.receipt}).items.value(0).alreadyHandled);
    FileRule saved = rule;
    // A new revision gives the same unchanged file a new receipt, so a handled file becomes
    // eligible again.
    saved.revision = QUuid::createUuid();
    EXPECT_NE(simulated(files, saved).items.value(0).receipt, first.receipt);
}

TEST(FileRuleFilesTest, AnEntryThatCantBeReadWaitsForTheNextPass) {
    Folders folders;
    writeFile(folders.in("a.txt"), "a");
    writeFile(folders.in("b.txt"), "b");
    FileOpsLinux real;
    auto faulty = std::make_shared<talvorn::testing::FaultyFileOps>(real);
    // Only the first open for reading fails. The checks below expect that to be a.txt, so they
    // rely on the scan reading a.txt before b.txt.
    faulty->failAt(talvorn::testing::FaultyFileOps::Call::openForReading, 1, EACCES);
    FileRuleFiles files(faulty);
    const FileRuleSimulation simulation = simulated(files, ruleFor(folders, FileRuleAction::copy));
    // One unreadable entry is counted as skipped and does not fail the simulation. It yields no
    // candidate and so no receipt, which leaves it free to match later.
    EXPECT_EQ(simulation.skipped, 1);
    ASSERT_EQ(simulation.items.size(), 1);
    EXPECT_EQ(simulation.items.first().name, "b.txt");
}

TEST(FileRuleFilesTest, AFolderReplacedOrLinkedIsRefused) {
    Folders folders;
    const FileRule rule = ruleFor(folders, FileRuleAction::copy);
    // The path is the same afterwards, but the folder is a new one. The rule was made before this,
    // so its reference to the source no longer fits, and the path alone must not be enough.
    ASSERT_TRUE(QDir(folders.source).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(folders.source));
    FileRuleFiles files;
    auto changed = files.simulate(rule, {}, QDateTime::currentDateTime(), {});
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().code, Code::changed);

    const QString link = folders.root + QStringLiteral("/link");
    ASSERT_EQ(::symlink(QFile::encodeName(folders.output).constData(), QFile::encodeName(link).constData()), 0);
    // The trailing slash matters: with it, lstat() follows the link and reports the folder behind
    // it. A check that left the slash on would miss the link.
    auto linked = files.folderReference(link + QStringLiteral("/"));
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().message, "Choose a folder without symbolic links in its path.");
}

TEST(FileRuleFilesTest, CopyAndZipWriteNewFilesAndLeaveTheSource) {
    Folders folders;
    writeFile(folders.in("a.txt"), "hello");
    FileRuleFiles files;
    for (const FileRuleAction action : {FileRuleAction::copy, FileRuleAction::archive}) {
        const FileRule rule = ruleFor(folders, action);
        const FileRuleSimulation simulation = simulated(files, rule);
        ASSERT_EQ(simulation.matches().size(), 1);
        const FileRuleCandidate file = simulation.matches().first();
        ASSERT_TRUE(files.recheck(file, rule));
        auto receipt = files.perform(file, rule, {});
        ASSERT_TRUE(receipt) << receipt.error().message.toStdString();
        // Copy and ZIP leave the source as it is, so the receipt from the simulation still
        // describes it and is returned unchanged. Move and Rename return a new one.
        EXPECT_EQ(*receipt, file.receipt);
        EXPECT_TRUE(QFileInfo::exists(folders.out(file.outputName))) << file.outputName.toStdString();
    }
    EXPECT_EQ(readFile(folders.out("a.txt")), "hello");
    // ZIP files begin with the letters PK, so this tells an archive from a plain copy under a .zip
    // name.
    EXPECT_TRUE(readFile(folders.out("a.txt.zip")).startsWith("PK"));
    EXPECT_EQ(readFile(folders.in("a.txt")), "hello");
}

TEST(FileRuleFilesTest, AnOutputThatAppearedIsNeverReplaced) {
    Folders folders;
    writeFile(folders.in("a.txt"), "new");
    FileRuleFiles files;
    const FileRule copy = ruleFor(folders, FileRuleAction::copy);
    const FileRuleCandidate file = simulated(files, copy).matches().value(0);
    // The name was free when the simulation looked, so perform() has to check the output itself.
    writeFile(folders.out("a.txt"), "theirs");
    auto copied = files.perform(file, copy, {});
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().message, ArchiveError::destinationExists().message);
    EXPECT_EQ(readFile(folders.out("a.txt")), "theirs");

    // A name taken between the check and the rename itself: the exclusive rename refuses.
    const FileRule rename = ruleFor(folders, FileRuleAction::rename);
    const FileRuleCandidate renamed = simulated(files, rename).matches().value(0);
    const QString target = folders.in(renamed.outputName);
    // Stands in for the rename step and creates the target just before the real call, after any
    // earlier check has passed. RENAME_NOREPLACE then makes the kernel refuse. The function
    // returns 0 or the errno value, not -1.
    FileRuleFiles racing({}, [&](int from, const QByteArray& name, int to, const QByteArray& newName) {
        writeFile(target, "raced");
        return ::renameat2(from, name.constData(), to, newName.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    });
    auto raced = racing.perform(renamed, rename, {});
    ASSERT_FALSE(raced);
    EXPECT_EQ(raced.error().code, Code::write);
    EXPECT_EQ(readFile(target), "raced");
    EXPECT_EQ(readFile(folders.in("a.txt")), "new");
}

TEST(FileRuleFilesTest, MoveAndRenameKeepTheFileAndItsNewNameCountsAsHandled) {
    Folders folders;
    writeFile(folders.in("a.txt"), "a");
    writeFile(folders.in("b.txt"), "b");
    FileRuleFiles files;
    const FileRule move = ruleFor(folders, FileRuleAction::move);
    // Copies the candidate, because the simulation it points into is gone at the end of this
    // statement.
    const FileRuleCandidate moving = *candidate(simulated(files, move), "a.txt");
    auto moved = files.perform(moving, move, {});
    ASSERT_TRUE(moved) << moved.error().message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folders.in("a.txt")));
    EXPECT_EQ(readFile(folders.out("a.txt")), "a");
    // Folder and name are part of a receipt, so the moved file needs a new one.
    EXPECT_NE(*moved, moving.receipt);

    const FileRule rename = ruleFor(folders, FileRuleAction::rename);
    const FileRuleSimulation before = simulated(files, rename);
    const FileRuleCandidate renaming = *candidate(before, "b.txt");
    EXPECT_EQ(renaming.outputName, "done-b.txt");
    // The returned receipt belongs to done-b.txt, not b.txt. Passing it to the next simulation
    // marks the renamed file as handled, which keeps a repeated rule from producing
    // done-done-b.txt.
    auto renamed = files.perform(renaming, rename, {});
    ASSERT_TRUE(renamed) << renamed.error().message.toStdString();
    EXPECT_EQ(readFile(folders.in("done-b.txt")), "b");
    // The renamed file already carries the prefix: a watched rule never renames it again.
    const FileRuleSimulation after = simulated(files, rename, {*renamed});
    ASSERT_TRUE(candidate(after, "done-b.txt"));
    EXPECT_TRUE(candidate(after, "done-b.txt")->alreadyHandled);
    EXPECT_TRUE(after.matches().isEmpty());
}

// Guards against passing names through a lossy decoding. The byte FF never occurs in UTF-8 and
// would be read as U+FFFD, whose UTF-8 form is EF BF BD. Writing that back gives the second file's
// name, so the wrong file would move.
TEST(FileRuleFilesTest, ANameThatIsNotUtf8TakesPartAndMovesAsItself) {
    Folders folders;
    // "a\xff.txt" is not UTF-8; "a\xef\xbf\xbd.txt" is the name a lossy reading of it gives.
    const QByteArray source = QFile::encodeName(folders.source);
    const QByteArray output = QFile::encodeName(folders.output);
    const QByteArray bad("a\xff.txt");
    const QByteArray lookalike("a\xef\xbf\xbd.txt");
    for (const QByteArray& name : {bad, lookalike}) {
        // Created through the system call because the exact bytes matter. O_EXCL makes the test
        // fail if the name already exists.
        const int fd = ::open((source + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());
        ::close(fd);
    }
    // Removes both names from both folders by their bytes, also when an assertion below returns
    // early. Two of the four paths won't exist at that point, and those failed unlinks are
    // ignored.
    const auto cleanUp = qScopeGuard([&] {
        for (const QByteArray& name : {bad, lookalike}) {
            ::unlink((source + '/' + name).constData());
            ::unlink((output + '/' + name).constData());
        }
    });
    FileRuleFiles files;
    const FileRule move = ruleFor(folders, FileRuleAction::move);
    const FileRuleSimulation simulation = simulated(files, move);
    ASSERT_EQ(simulation.matches().size(), 2) << "both files take part";
    // Compares the bytes behind each name, since the displayed text of the two files could look
    // alike.
    const auto found = std::ranges::find(simulation.items, bad, [](const FileRuleCandidate& item) { return fileNameBytes(item.name); });
    ASSERT_NE(found, simulation.items.end());
    auto moved = files.perform(*found, move, {});
    ASSERT_TRUE(moved) << moved.error().message.toStdString();
    struct stat facts {};
    EXPECT_EQ(::lstat((output + '/' + bad).constData(), &facts), 0) << "the file arrives under its own bytes";
    EXPECT_EQ(::lstat((source + '/' + lookalike).constData(), &facts), 0) << "the look-alike stays where it was";
    EXPECT_NE(::lstat((source + '/' + bad).constData(), &facts), 0);
}

TEST(FileRuleFilesTest, AddTagAppendsOnceAndRefusesAChangedFile) {
    Folders folders;
    writeFile(folders.in("invoice.pdf"), "pdf");
    writeFile(folders.in("linked.pdf"), "pdf");
    if (!setTags(folders.in("invoice.pdf"), "Blue"))
        GTEST_SKIP() << "the temporary folder's volume takes no extended attributes";
    // The second link lies outside the source folder, so it is not scanned itself. It only raises
    // the link count of linked.pdf to two, which is what the issue below reports.
    ASSERT_EQ(::link(QFile::encodeName(folders.in("linked.pdf")).constData(),
                     QFile::encodeName(folders.root + "/second-link").constData()),
              0);
    const FileRule rule = ruleFor(folders, FileRuleAction::tag);
    FileRuleFiles files;
    const FileRuleSimulation simulation = simulated(files, rule);
    EXPECT_EQ(candidate(simulation, "linked.pdf")->issue, "Tags cannot be changed on a file with multiple hard links.");
    const FileRuleCandidate file = *candidate(simulation, "invoice.pdf");
    EXPECT_EQ(file.outputName, "invoice.pdf");
    auto tagged = files.perform(file, rule, {});
    ASSERT_TRUE(tagged) << tagged.error().message.toStdString();
    EXPECT_EQ(tagsOf(folders.in("invoice.pdf")), "Blue,Invoice");
    // No receipts are passed here, so the file counts as handled because it already carries the
    // tag. That is what keeps a second run from adding Invoice twice.
    EXPECT_TRUE(candidate(simulated(files, rule), "invoice.pdf")->alreadyHandled);

    writeFile(folders.in("other.pdf"), "pdf");
    const FileRuleCandidate other = *candidate(simulated(files, rule), "other.pdf");
    // Changes only the tags, not the content, after the simulation. perform() must notice this, or
    // it would write a list built from the old tags and lose Red.
    ASSERT_TRUE(setTags(folders.in("other.pdf"), "Red"));
    auto refused = files.perform(other, rule, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, Code::changed);
    EXPECT_EQ(tagsOf(folders.in("other.pdf")), "Red");
}

TEST(FileRuleFilesTest, OptimizeImageWritesASeparateJPEG) {
    Folders folders;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    writeFile(folders.in("photo.png"), png);
    // An image of zero bytes is turned down for its size, and the GIF below for its format. Both
    // stay in the simulation with an issue, so the user can see why they are not run.
    writeFile(folders.in("empty.png"), {});
    writeFile(folders.in("anim.gif"), "GIF89a");
    const FileRule rule = ruleFor(folders, FileRuleAction::optimize);
    FileRuleFiles files;
    const FileRuleSimulation simulation = simulated(files, rule);
    EXPECT_EQ(candidate(simulation, "empty.png")->issue, ImageToolError::limit().message);
    EXPECT_EQ(candidate(simulation, "anim.gif")->issue, ImageToolError::unsupported().message);
    const FileRuleCandidate photo = *candidate(simulation, "photo.png");
    // The suffix follows the full source name, so photo.png and a photo.jpg beside it would get
    // different output names.
    EXPECT_EQ(photo.outputName, "photo.png.optimized.jpg");
    auto done = files.perform(photo, rule, {});
    ASSERT_TRUE(done) << done.error().message.toStdString();
    // FF D8 is the marker that opens every JPEG, so the content was really converted and not just
    // renamed.
    EXPECT_TRUE(readFile(folders.out("photo.png.optimized.jpg")).startsWith("\xFF\xD8"));
    EXPECT_EQ(readFile(folders.in("photo.png")), png);
}

TEST(FileRuleFilesTest, AFileModifiedAfterTheSimulationFailsTheRecheck) {
    Folders folders;
    writeFile(folders.in("a.txt"), "a");
    const FileRule rule = ruleFor(folders, FileRuleAction::copy);
    FileRuleFiles files;
    const FileRuleCandidate file = simulated(files, rule).matches().value(0);
    // The file grows from one byte to seven, so the change shows in its size even if both writes
    // fall on the same timestamp.
    writeFile(folders.in("a.txt"), "changed");
    auto checked = files.recheck(file, rule);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().code, Code::changed);
}

// A full folder: of 1,000 entries, exactly the 200 the rule names match. How long it takes is the
// benchmark's to say (bench/FileRulesBench.cpp), not a test's.
TEST(FileRuleFilesTest, ASimulationOfAThousandEntriesMatchesExactlyTheNamedOnes) {
    Folders folders;
    // The remainder is 0 for 0, 5, 10 up to 995, which makes 200 PDFs and 800 text files. Both
    // numbers sit exactly on the limits of 1,000 entries and 200 matches, so one more of either
    // would fail the simulation.
    for (int index = 0; index < 1000; ++index)
        writeFile(folders.in(QStringLiteral("file-%1.%2").arg(index, 4, 10, QLatin1Char('0')).arg(index % 5 ? "txt" : "pdf")),
                  "content");
    FileRule rule = ruleFor(folders, FileRuleAction::copy);
    rule.extensions = QStringLiteral("pdf");
    FileRuleFiles files;
    EXPECT_EQ(simulated(files, rule).matches().size(), 200);
}

} // namespace
} // namespace talvorn::files
