/*
 * Runs the disk-space scan over small trees in a temporary folder and checks totals, categories,
 * rankings, limits and issue texts. Expected figures come from find, du or stat on the same tree,
 * or from the sizes given to put. ScriptedFileOps plays cases that are hard to set up for real,
 * such as a folder on another device. The fixture holds the tree, the folder access and the
 * progress reports, and its scan builds a fresh scanner on them. One test drives the controller
 * and view over such a tree, and the last compares one thread with several.
 */
#include "tests/files/duplicates/DuplicateTestSupport.h"
#include "TALVORN/files/diskactivity/DiskSpaceController.h"
#include "TALVORN/files/diskactivity/DiskSpaceScanner.h"
#include "TALVORN/files/diskactivity/DiskSpaceView.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

using testing::ScriptedFileOps;
using testing::TestFolderAccess;
using testing::writeFile;

TEST(DiskSpaceModelTest, SizesSaturateAndSayAtLeastWhereTheyMust) {
    // Adding 10 to a value 7 below the maximum passes it by 3, so logical stops at the maximum and
    // overflow is set, while allocated adds up to 105 as usual. The flag covers the whole size:
    // the allocated text says "At least" too, though only the logical sum overflowed.
    DiskSpaceSize size{std::numeric_limits<qint64>::max() - 7, 100, 0, false};
    size.add(10, 5, 0, false);
    EXPECT_EQ(size.logical, std::numeric_limits<qint64>::max());
    EXPECT_EQ(size.allocated, 105);
    EXPECT_TRUE(size.overflow);
    EXPECT_TRUE(displayText(size, DiskSpaceMetric::allocated).startsWith(QStringLiteral("At least ")));
    // Without overflow, a third value above zero turns the allocated figure into a lower bound and
    // leaves the logical one exact.
    const DiskSpaceSize unknown{2000, 4096, 3, false};
    EXPECT_EQ(displayText(unknown, DiskSpaceMetric::allocated), QStringLiteral("At least 4 KB"));
    EXPECT_EQ(displayText(unknown, DiskSpaceMetric::logical), QStringLiteral("2 KB"));
    // The text has to match exactly, case included; "logical size" in small letters gives no
    // metric.
    EXPECT_EQ(diskSpaceMetric(QStringLiteral("Allocated Size")), DiskSpaceMetric::allocated);
    EXPECT_FALSE(diskSpaceMetric(QStringLiteral("logical size")).has_value());

    using C = DiskContentCategory;
    // The scan classifies the read's UTF-8 names: both forms must agree, also where lower-casing
    // outside ASCII makes an extension (the Kelvin sign is a "k").
    const std::pair<const char*, C> names[] = {{"Photo.JPG", C::images},      {"backup.tar.gz", C::archives}, {"README.md", C::code},
                                               {"Makefile", C::other},        {"slides.key", C::documents},  {".bashrc", C::other},
                                               {"Sheet.NUMBERS", C::documents}, {"a.numbersx", C::other},      {"trail.", C::other},
                                               {"k.\u212Aey", C::documents}, {"\u00e9t\u00e9.P\u00c9F", C::other}};
    // The names cover upper case, a double extension, a leading and a trailing dot, which leave no
    // extension to go by, and numbersx, which must not pass for numbers.
    for (const auto& [name, category] : names) {
        const QString text = QString::fromUtf8(name);
        EXPECT_EQ(classifyContent(text, false), category) << name;
        // The view points into a temporary that lives until the end of this statement, so it must
        // not be kept in a variable.
        EXPECT_EQ(classifyContent(QByteArrayView(text.toUtf8()), false), category) << name;
    }
    // With true the extension no longer matters: a png counts as application, as files inside an
    // app folder do in the scan tests below.
    EXPECT_EQ(classifyContent(QByteArrayView("icon.png"), true), C::applications);
    EXPECT_EQ(classifyContent(QStringLiteral("icon.png"), true), C::applications);

    const DiskSpaceEntry b{QStringLiteral("a/b"), false, {4096, 4096, 0, false}, false};
    const DiskSpaceEntry c{QStringLiteral("a/c"), false, {4096, 4096, 0, false}, false};
    // Equal sizes are decided by path. Asking both ways round shows that exactly one of the two
    // comes first, which sorting needs.
    EXPECT_TRUE(DiskSpaceEntry::ordering(b, c, DiskSpaceMetric::logical));
    EXPECT_FALSE(DiskSpaceEntry::ordering(c, b, DiskSpaceMetric::logical));
}

TEST(DiskSpaceModelTest, TrimmingKeepsWhatCanRankUnderEitherMetric) {
    QList<DiskSpaceEntry> entries;
    // Logical sizes rise from 0 to 9 while allocated ones fall from 100 to 91, so the two rankings
    // want opposite ends of the list.
    for (int i = 0; i < 10; ++i)
        entries.append(DiskSpaceEntry{QStringLiteral("f%1").arg(i), false, {qint64(i), qint64(100 - i), 0, false}, false});
    const QList<DiskSpaceEntry> kept = DiskSpaceScanner::trimLargest(entries, 2);
    QStringList paths;
    for (const DiskSpaceEntry& entry : kept)
        paths.append(entry.relativePath);
    // First the two largest by logical size, f9 and f8, then the two by allocated size, f0 and f1.
    // A limit of 2 can thus keep four entries, which lets the metric be changed without a new
    // scan.
    EXPECT_EQ(paths, (QStringList{"f9", "f8", "f0", "f1"}));
    DiskSpaceSnapshot snapshot;
    snapshot.files = kept;
    // The snapshot holds four entries, yet a ranking shows two: largestEntries ranks by the metric
    // asked for and cuts the list to this limit.
    snapshot.largestLimit = 2;
    EXPECT_EQ(snapshot.largestEntries(false, DiskSpaceMetric::allocated).value(0).relativePath, QStringLiteral("f0"));
    EXPECT_EQ(snapshot.largestEntries(false, DiskSpaceMetric::logical).size(), 2);
}

class DiskSpaceScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Resolves links in the temporary folder's path, so the root handed to the scan contains
        // none.
        m_base = QDir(m_dir.path()).canonicalPath();
        m_root = m_base + QStringLiteral("/root");
        ASSERT_TRUE(QDir().mkpath(m_root));
    }
    // Makes a file of exactly that many bytes. The tests count on writeFile to create the folders
    // in between.
    void put(const QString& relative, qint64 bytes) { writeFile(m_root + QLatin1Char('/') + relative, QByteArray(bytes, 'x')); }
    // Builds a new scanner for each call, so of the fixture's own state only m_reports grows from
    // one scan to the next within a test. Limits that are left out take their defaults.
    std::expected<DiskSpaceSnapshot, DiskSpaceFailure> scan(DiskSpaceScanner::Limits limits = {}) {
        const auto reference = m_access->makeReference(m_root, {});
        DiskSpaceScanner scanner(DiskSpaceScanner::Dependencies{m_access, m_ops, [](const QString&) { return std::optional<bool>(true); },
                                                                limits});
        return scanner.scan(*reference, [this](const DiskSpaceProgress& p) { m_reports.append(p); });
    }

    // Declared first, so it is destroyed last and removes the tree after the other members are
    // gone.
    QTemporaryDir m_dir{QDir::currentPath() + QStringLiteral("/disk-space-XXXXXX")};
    QString m_base;
    QString m_root;
    std::shared_ptr<TestFolderAccess> m_access = std::make_shared<TestFolderAccess>();
    ScriptedFileOps m_ops;
    QList<DiskSpaceProgress> m_reports;
};

TEST_F(DiskSpaceScannerTest, TotalsEqualWhatFindReportsAndCategoriesFollowNamesAndAppFolders) {
    put("Photos/a.jpg", 150'000);
    put("Photos/b.png", 3'000);
    put("Docs/report.pdf", 70'000);
    put("Docs/old/notes.txt", 12);
    // The folder's extension is matched without regard to case, and what lies below it counts as
    // application whatever its name says: 9000 + 400 = 9400. That is why readme.md brings no code
    // category into the result.
    put("Tool.APP/Contents/icon.png", 9'000);
    put("Tool.APP/Contents/Deep/readme.md", 400);
    put(".hidden/cache.bin", 5'000); // hidden items are measured too
    put("empty", 0);
    // The link and the FIFO are counted as skipped and add nothing to the totals. find's -type f
    // leaves them out as well, so the two sides stay comparable.
    ASSERT_TRUE(QFile::link(m_root + "/Photos", m_root + "/link"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_root + "/fifo").constData(), 0600), 0);
    put("mounted/big.iso", 1'000);
    // Makes the folder look like one on another device without mounting anything. Its 1000 bytes
    // must be missing from the totals, which is why find prunes the same folder.
    m_ops.otherDevice.insert("mounted");

    const auto result = scan();
    ASSERT_TRUE(result.has_value());
    // The oracle: find's own sizes and 512-byte blocks of every regular file outside the "mounted" folder.
    QProcess find;
    find.start(QStringLiteral("find"), {m_root, QStringLiteral("-path"), m_root + QStringLiteral("/mounted"), QStringLiteral("-prune"),
                                        QStringLiteral("-o"), QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-printf"),
                                        QStringLiteral("%s %b\\n")});
    ASSERT_TRUE(find.waitForFinished(20'000));
    qint64 logical = 0;
    qint64 allocated = 0;
    int files = 0;
    for (const QByteArray& line : find.readAllStandardOutput().split('\n')) {
        // The output ends in a line feed, so the last part is empty and has no second field to
        // read.
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split(' ');
        logical += parts[0].toLongLong();
        allocated += parts[1].toLongLong() * 512;
        ++files;
    }
    EXPECT_EQ(result->size.logical, logical);
    EXPECT_EQ(result->size.allocated, allocated);
    EXPECT_EQ(result->fileCount, files);
    EXPECT_EQ(result->skippedLinks, 1);
    EXPECT_EQ(result->skippedSpecial, 1);
    EXPECT_EQ(result->skippedMounts, 1);
    EXPECT_TRUE(result->isIncomplete());
    // Images are 150000 + 3000. Documents are 70000 + 12, as txt belongs there, and other is the
    // 5000 of cache.bin plus the empty file.
    EXPECT_EQ(result->categories.value(DiskContentCategory::images).logical, 153'000);
    EXPECT_EQ(result->categories.value(DiskContentCategory::applications).logical, 9'400);
    EXPECT_EQ(result->categories.value(DiskContentCategory::documents).logical, 70'012);
    EXPECT_EQ(result->categories.value(DiskContentCategory::other).logical, 5'000);
    EXPECT_FALSE(result->categories.contains(DiskContentCategory::code));
    // Folders carry the sum of what lies below them; the one beside the mount point is partial.
    const QList<DiskSpaceEntry> folders = result->largestEntries(true, DiskSpaceMetric::logical);
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders[0].relativePath, QStringLiteral("Photos"));
    EXPECT_EQ(folders[0].size.logical, 153'000);
    const auto docs = std::find_if(folders.begin(), folders.end(), [](const auto& e) { return e.relativePath == "Docs"; });
    ASSERT_NE(docs, folders.end());
    EXPECT_EQ(docs->size.logical, 70'012);
    EXPECT_EQ(result->largestEntries(false, DiskSpaceMetric::logical).value(0).relativePath, QStringLiteral("Photos/a.jpg"));
    ASSERT_FALSE(m_reports.isEmpty());
    // The last report has to carry the final count; a scan that ended on an earlier one would
    // leave a progress display short.
    EXPECT_EQ(m_reports.last().files, files);
}

// du is the peer a user checks the figures with. Every name of a file counts, as `du --count-links`
// counts them; the folders' and links' own blocks and lengths, which du adds, are taken from its sums.
TEST_F(DiskSpaceScannerTest, TotalsEqualDuToTheByteWithSparseFilesAndHardLinks) {
    if (QStandardPaths::findExecutable(QStringLiteral("du")).isEmpty() || QStandardPaths::findExecutable(QStringLiteral("find")).isEmpty())
        GTEST_SKIP() << "du or find is not installed.";
    // Thirty files over the folders b0 to b3, of varied sizes below 70000. The first is empty, so
    // a file without blocks is among them.
    for (int i = 0; i < 30; ++i)
        put(QStringLiteral("a/b%1/c/f%2.txt").arg(i % 4).arg(i), (i * 7919) % 70'000);
    put("big.bin", 1'000'003);
    QFile sparse(m_root + QStringLiteral("/sparse.img"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(sparse.resize(64 << 20)); // 64 MiB long, hardly any of it on the disk
    // Writing 5000 bytes at 40 MiB leaves a hole on both sides. The length stays 67108864 bytes,
    // while only the blocks around the data are taken.
    ASSERT_TRUE(sparse.seek(40 << 20));
    ASSERT_EQ(sparse.write(QByteArray(5000, 's')), 5000);
    sparse.close();
    // One file with two names. The scan counts both, so its 1000003 bytes enter the totals twice.
    ASSERT_EQ(::link(QFile::encodeName(m_root + "/big.bin").constData(), QFile::encodeName(m_root + "/a/again.bin").constData()), 0);
    // Points back to a folder above itself, so a walk that followed links would go round in a
    // loop.
    ASSERT_TRUE(QFile::link(m_root + "/a", m_root + "/a/b0/up"));
    // Names of any bytes count: not UTF-8, a line feed, a leading dash.
    const QList<QByteArray> oddNames = {"a\xff\xfe", "a/\xff" "1", "-lead", "new\nline"};
    for (const QByteArray& name : oddNames) {
        const int fd = ::open((QFile::encodeName(m_root) + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, QByteArray(1000, 'x').constData(), 1000), 1000);
        ::close(fd);
    }
    // Runs at each return from here on, before the fixture removes its folder.
    const auto removeByBytes = qScopeGuard([&] {
        for (const QByteArray& name : oddNames)
            ::unlink((QFile::encodeName(m_root) + '/' + name).constData());
    });

    const auto result = scan();
    ASSERT_TRUE(result.has_value());
    // Adds up the number before the first tab of each line. du prints size, tab and path; find
    // prints a bare number, which is then the whole line. An empty last line converts to 0 and
    // changes nothing.
    const auto sum = [&](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(20'000)) << program.toStdString();
        qint64 total = 0;
        for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
            total += line.split('\t').value(0).trimmed().toLongLong();
        return total;
    };
    // The folders' and the link's own share, which the scan leaves out.
    const QStringList notFiles{m_root, QStringLiteral("-mindepth"), QStringLiteral("0"), QStringLiteral("("), QStringLiteral("-type"),
                               QStringLiteral("d"), QStringLiteral("-o"), QStringLiteral("-type"), QStringLiteral("l"),
                               QStringLiteral(")"), QStringLiteral("-printf")};
    const qint64 otherBlocks = sum(QStringLiteral("find"), notFiles + QStringList{QStringLiteral("%b\n")}) * 512;
    const qint64 otherLengths = sum(QStringLiteral("find"), notFiles + QStringList{QStringLiteral("%s\n")});
    // -B1 gives allocated bytes and -b in the next line the lengths. --count-links makes du count
    // a file once per name, as the scan does.
    const qint64 allocated = sum(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("--count-links"), QStringLiteral("-B1"), m_root});
    const qint64 logical = sum(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("--count-links"), QStringLiteral("-b"), m_root});
    EXPECT_EQ(result->size.allocated, allocated - otherBlocks);
    EXPECT_EQ(result->size.logical, logical - otherLengths);
    // The 33 are the thirty files, big.bin, its second name and sparse.img.
    EXPECT_EQ(result->fileCount, 33 + oddNames.size());
    EXPECT_EQ(result->issueCount, 0) << result->issues.join(" | ").toStdString();
    EXPECT_EQ(result->skippedLinks, 1);
    // Counted once, as plain du counts it, the second name of big.bin is what the scan has more.
    const qint64 once = sum(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("-B1"), m_root});
    struct stat big {};
    ASSERT_EQ(::stat(QFile::encodeName(m_root + "/big.bin").constData(), &big), 0);
    // Both figures leave out folders and links, so the difference is one more copy of big.bin's
    // blocks.
    EXPECT_EQ(result->size.allocated - (once - otherBlocks), qint64(big.st_blocks) * 512);
    EXPECT_LT(result->size.allocated, 4 << 20) << "the sparse file counts its blocks, not its length";
    EXPECT_GT(result->size.logical, 64 << 20);
}

TEST_F(DiskSpaceScannerTest, TheEntryAndDepthLimitsCutTheScanAndMarkOpenFoldersPartial) {
    QString path;
    // Makes one chain of 66 nested folders, each with a one-byte file, so the number of files
    // tells how deep a scan went.
    for (int level = 1; level <= 66; ++level) {
        path += QStringLiteral("d/");
        put(path + "x", 1);
    }
    const auto deep = scan();
    ASSERT_TRUE(deep.has_value());
    EXPECT_TRUE(deep->limitReached);
    // Of the 66 files 63 are counted, so the folders at levels 64 to 66 are not read. The walk
    // ends at the first of them, which is why there is one issue and not three.
    EXPECT_EQ(deep->fileCount, 63);
    EXPECT_EQ(deep->issueCount, 1);
    EXPECT_TRUE(deep->issues.value(0).endsWith(QStringLiteral("d: Folder depth limit reached.")));

    // Five entries, 64 levels and 1000 kept per ranking. The tree is a single chain, so what the
    // cut leaves unread lies below the folders already met, and their sums are incomplete.
    const auto cut = scan({5, 64, 1000});
    ASSERT_TRUE(cut.has_value());
    EXPECT_TRUE(cut->limitReached);
    for (const DiskSpaceEntry& folder : cut->directories)
        EXPECT_TRUE(folder.isPartial) << folder.relativePath.toStdString();

    // Each folder of the chain is named d, yet one issue is expected: the topmost cannot be
    // opened, so nothing below it is met.
    m_ops.unopenable.insert("d");
    const auto locked = scan();
    ASSERT_TRUE(locked.has_value());
    EXPECT_EQ(locked->issues, QStringList{QStringLiteral("d: Could not open this folder. Check access.")});
}

TEST_F(DiskSpaceScannerTest, ALimitOfExactlyTheTreesEntriesIsNotReached) {
    put("a/one", 1);
    put("a/two", 2);
    put("three", 3); // four entries: the folder and three files
    struct Case {
        qint64 entries;
        bool limited;
        qint64 files;
    };
    // Four is exactly the size of the tree, so nothing is left out and the flag stays clear; it
    // tells that something was cut, not that the count was met. With a limit of three, only the
    // file "three" can come before the folder a, so a takes one place and two files remain, in
    // whatever order the names are read.
    for (const Case& c : {Case{4, false, 3}, Case{5, false, 3}, Case{3, true, 2}}) {
        const auto result = scan({c.entries, 64, 1000});
        ASSERT_TRUE(result.has_value()) << c.entries;
        EXPECT_EQ(result->limitReached, c.limited) << c.entries;
        EXPECT_EQ(result->fileCount, c.files) << c.entries;
        EXPECT_EQ(result->isIncomplete(), c.limited) << c.entries;
    }
}

TEST_F(DiskSpaceScannerTest, FilesTiedInSizeRankByPathWhateverOrderTheWalkMeetsThem) {
    // Far more ties than the kept rankings hold, so they are cut many times during the walk.
    for (int i = 0; i < 60; ++i)
        put(QStringLiteral("%1/t%2").arg(QChar(u'z' - i % 7)).arg(59 - i, 2, 10, QLatin1Char('0')), 10);
    // The files above run from z/t59 for i = 0 to w/t00 for i = 59, so they are not created in
    // path order. This one has 50 bytes against their 10 and is the clear winner by logical size.
    put("m/big", 50);
    for (const int threads : {1, 8}) {
        // Two entries are kept per ranking, out of 61 files. The answer has to be the same with
        // one thread and with eight.
        const auto result = scan({100000, 64, 2, threads});
        ASSERT_TRUE(result.has_value());
        QStringList all;
        for (int i = 0; i < 60; ++i)
            all.append(QStringLiteral("%1/t%2").arg(QChar(u'z' - i % 7)).arg(59 - i, 2, 10, QLatin1Char('0')));
        // Sorts by the rule that breaks ties, so all.first() is the one of the sixty equal files
        // that may stand beside m/big. In plain text order that is t/t04, made for i = 55.
        std::sort(all.begin(), all.end(), duplicateTextLess);
        const auto names = [&](DiskSpaceMetric metric) {
            QStringList out;
            for (const DiskSpaceEntry& entry : result->largestEntries(false, metric))
                out.append(entry.relativePath);
            return out;
        };
        EXPECT_EQ(names(DiskSpaceMetric::logical), (QStringList{"m/big", all.first()})) << threads;
        // Small files mostly take the same whole blocks: ties again, ranked by path.
        std::vector<std::pair<qint64, QString>> allocated;
        // By blocks, m/big may tie with the small files, so its place is not fixed in advance. The
        // expected pair is worked out from stat by the same rule: larger first, then by path.
        for (const QString& path : all + QStringList{"m/big"}) {
            struct stat facts {};
            ASSERT_EQ(::stat(QFile::encodeName(m_root + QLatin1Char('/') + path).constData(), &facts), 0);
            allocated.emplace_back(qint64(facts.st_blocks) * 512, path);
        }
        std::sort(allocated.begin(), allocated.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : duplicateTextLess(a.second, b.second);
        });
        EXPECT_EQ(names(DiskSpaceMetric::allocated), (QStringList{allocated[0].second, allocated[1].second})) << threads;
    }
}

TEST_F(DiskSpaceScannerTest, TheControllerScansKeepsItsMetricAndSaysWhatHappened) {
    put("a/big.bin", 20'000);
    put("small.txt", 10);
    // Filled before the controller is made, so the first check shows that it takes up the stored
    // metric. Changing the metric later has to write the new text back.
    platform::FakeDefaults defaults;
    (void)defaults.setValue(DiskSpaceController::metricKey, QStringLiteral("Allocated Size"));
    QStringList revealed;
    DiskSpaceController controller(DiskSpaceController::Dependencies{
        defaults,
        std::make_shared<DiskSpaceScanner>(
            DiskSpaceScanner::Dependencies{m_access, m_ops, [](const QString&) { return std::optional<bool>(true); }}),
        m_access, [&](const QString& path) { revealed.append(path); }, [](const QString&) { return true; }});
    EXPECT_EQ(controller.metric(), DiskSpaceMetric::allocated);
    controller.setMetric(DiskSpaceMetric::logical);
    EXPECT_EQ(defaults.value(DiskSpaceController::metricKey).value_or(QVariant()).toString(), QStringLiteral("Logical Size"));
    controller.scan(m_root, std::nullopt);
    EXPECT_FALSE(controller.isScanning()); // off: nothing starts
    controller.setEnabled(true);

    DiskSpaceView view(DiskSpaceView::Dependencies{controller, [this](QWidget*) { return std::optional<QString>(m_root); }});
    view.resize(900, 1100);
    // Holds the scan at its folder access so that the running state can be observed; a scan of two
    // files could otherwise be over at once. It has to be released before the wait for the end.
    m_access->hold = true;
    view.chooseFolder();
    EXPECT_TRUE(controller.isScanning());
    testing::writeShot(view, QStringLiteral("disk-space-scanning"));
    m_access->hold = false;
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isScanning(); }, 30'000));
    EXPECT_EQ(controller.message(), QStringLiteral("Scan finished."));
    EXPECT_EQ(controller.runtimeState(), ModuleRuntimeState::ready);
    ASSERT_TRUE(controller.snapshot().has_value());
    testing::writeShot(view, QStringLiteral("disk-space-result"));
    // The caption names the limit of 1000, though the tree has only two files to show.
    EXPECT_TRUE(view.captionText().startsWith(QStringLiteral("Largest 1000 files by logical size · 2 shown.")));
    view.setShowDirectories(true);
    EXPECT_EQ(view.visibleEntries().value(0).relativePath, QStringLiteral("a"));
    view.setShowDirectories(false);
    // The filter ignores case: BIG finds a/big.bin and leaves out small.txt.
    view.setQuery(QStringLiteral("BIG"));
    ASSERT_EQ(view.visibleEntries().size(), 1);
    view.select(QStringLiteral("a/big.bin"));
    ASSERT_TRUE(view.selectedEntry().has_value());
    testing::writeShot(view, QStringLiteral("disk-space-largest"));

    // An item gone since the scan is not revealed.
    const DiskSpaceEntry big = *view.selectedEntry();
    QFile::remove(m_root + "/a/big.bin");
    controller.reveal(big);
    // The outcome is waited for, because until it arrives message() can still hold the text of the
    // finished scan.
    ASSERT_TRUE(testing::waitUntil([&] { return controller.message()->startsWith(QStringLiteral("Could not")); }, 30'000));
    EXPECT_EQ(controller.message(), QStringLiteral("Could not reveal the item. ") + errorDescription(DiskSpaceError::unavailableItem));
    EXPECT_TRUE(revealed.isEmpty());

    // No folder is given, so the scan fails. The earlier snapshot survives the failure, and the
    // message says so; switching the controller off below does drop it.
    controller.scan(std::nullopt, std::nullopt);
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isScanning(); }, 30'000));
    EXPECT_EQ(controller.message(), QStringLiteral("Scan failed. ") + errorDescription(DiskSpaceError::localFolderRequired) +
                                        QStringLiteral(" The last completed result is unchanged."));
    EXPECT_TRUE(controller.snapshot().has_value());

    controller.setEnabled(false);
    EXPECT_FALSE(controller.snapshot().has_value());
    testing::writeShot(view, QStringLiteral("disk-space-off"));
}

// Folders read ahead on several threads must give the walk of one: the same totals, lists, issues in
// their order and the same cut at every limit, on a tree made to trip each rule.
TEST_F(DiskSpaceScannerTest, ReadingAheadOnManyThreadsGivesTheOneThreadWalkAtEveryLimit) {
    // Forty folders with twelve files each give 480 files. That alone is more than the entry
    // limits of 1, 7, 150 and 401 below, so each of those cuts the scan, and at a different place.
    for (int folder = 0; folder < 40; ++folder)
        for (int file = 0; file < 12; ++file)
            put(QStringLiteral("f%1/s%2/n%3.%4").arg(folder).arg(file % 3).arg(file).arg(file % 2 ? "jpg" : "txt"),
                (folder * 131 + file * 17) % 5000);
    put("Tool.app/Contents/bin", 777);
    put("line\nbreak/=lead", 12);
    put("locked/inside", 5);
    // The file in this folder exists on the disk, but the scan has to report the folder as an
    // issue and go on.
    m_ops.unopenable.insert("locked");
    put("mnt/big.iso", 1'000);
    m_ops.otherDevice.insert("mnt");
    ASSERT_TRUE(QFile::link(m_root + "/f1", m_root + "/f2/link"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_root + "/f3/fifo").constData(), 0600), 0);
    // Put together as bytes, because FF FE is not valid UTF-8 and a QString could not carry it.
    const QByteArray badName = QFile::encodeName(m_root + "/f4/") + QByteArray("bad\xff\xfename");
    const int fd = ::open(badName.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Seventy nested folders, from deep itself down, so the chain passes the limit of 64 levels.
    // The files in it grow by one byte per level, starting from an empty one.
    QString chain = QStringLiteral("deep");
    for (int level = 0; level < 70; ++level, chain += QStringLiteral("/d"))
        put(chain + QStringLiteral("/x"), level);

    // The temporary folder's clean-up cannot name what does not decode.
    const auto unlinkBadName = qScopeGuard([&] { ::unlink(badName.constData()); });
    // Takes its arguments by value so that the two times, which differ from run to run, can be
    // made equal. The comparison is then left to the snapshot's own operator.
    const auto same = [](DiskSpaceSnapshot one, DiskSpaceSnapshot many) {
        many.startedAt = one.startedAt;
        many.completedAt = one.completedAt;
        return one == many;
    };
    // Entries, depth and entries kept per ranking, in that order. The rows stop the walk at the
    // first entry, early, midway and late, then by a depth of 3, and the last one shortens the
    // rankings to three.
    const QList<DiskSpaceScanner::Limits> limits = {
        {}, {1, 64, 1000}, {7, 64, 1000}, {150, 64, 5}, {401, 64, 1000}, {100000, 3, 1000}, {100000, 64, 3},
    };
    // A copy for each row, as threads is changed below. The scan with one thread is the reference
    // for the others.
    for (DiskSpaceScanner::Limits limit : limits) {
        limit.threads = 1;
        const auto one = scan(limit);
        ASSERT_TRUE(one.has_value());
        // Eight threads run three times, because the order in which they finish their folders can
        // change from run to run.
        for (const int threads : {2, 8, 8, 8}) {
            limit.threads = threads;
            const auto many = scan(limit);
            ASSERT_TRUE(many.has_value());
            EXPECT_TRUE(same(*one, *many)) << "entries " << limit.entries << ", depth " << limit.depth << ", "
                                           << threads << " threads: " << many->fileCount << " files, " << many->issueCount
                                           << " issues, against " << one->fileCount << " and " << one->issueCount;
        }
        // With these values the walk gets far enough to meet each planted case, so the counts are
        // checked outright. Equality alone would not notice a case that both scans missed.
        if (limit.entries == 100000 && limit.depth == 64) {
            EXPECT_EQ(one->issues.size(), 2) << one->issues.join(" | ").toStdString(); // locked, the depth
            EXPECT_EQ(one->skippedMounts, 1);
            EXPECT_EQ(one->skippedLinks, 1);
            EXPECT_EQ(one->skippedSpecial, 1);
        }
        // Two scans that both failed to set the flag would still be equal, so it is checked on its
        // own.
        if (limit.entries < 1000) {
            EXPECT_TRUE(one->limitReached);
        }
    }
}

} // namespace
} // namespace talvorn
