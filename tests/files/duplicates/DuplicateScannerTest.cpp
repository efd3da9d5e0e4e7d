#include "tests/files/duplicates/DuplicateTestSupport.h"
#include "TALVORN/files/duplicates/DuplicateScanner.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include "TALVORN/files/duplicates/FileNameText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace talvorn {
namespace {

using testing::ScriptedFileOps;
using testing::TestFolderAccess;
using testing::writeFile;

// Real trees made at test time, on the disk that holds the build tree.
class DuplicateScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QDir(m_dir.path()).canonicalPath() + QStringLiteral("/root");
        ASSERT_TRUE(QDir().mkpath(m_root));
    }
    void put(const QString& relative, const QByteArray& contents) { writeFile(m_root + QLatin1Char('/') + relative, contents); }
    std::expected<DuplicateSnapshot, DuplicateFailure> scan(DuplicateScanner::Limits limits = {}) {
        const auto reference = m_access->makeReference(m_root, {});
        EXPECT_TRUE(reference.has_value());
        DuplicateScanner scanner(testing::scannerDependencies(m_access, m_ops, limits));
        return scanner.scan(*reference, [this](const DuplicateProgress& p) { m_reports.append(p); });
    }
    static QMap<QString, QStringList> groupsOf(const DuplicateSnapshot& snapshot) {
        QMap<QString, QStringList> out;
        for (const DuplicateGroup& group : snapshot.groups) {
            QStringList paths;
            for (const DuplicateFile& file : group.files)
                paths.append(file.relativePath);
            out.insert(group.id(), paths);
        }
        return out;
    }
    static QString idOf(const QByteArray& contents) {
        return QString::number(contents.size()) + QLatin1Char(':') +
               QString::fromLatin1(QCryptographicHash::hash(contents, QCryptographicHash::Sha256).toHex());
    }

    QTemporaryDir m_dir{QDir::currentPath() + QStringLiteral("/duplicates-XXXXXX")};
    QString m_root;
    std::shared_ptr<TestFolderAccess> m_access = std::make_shared<TestFolderAccess>();
    ScriptedFileOps m_ops;
    QList<DuplicateProgress> m_reports;
};

TEST_F(DuplicateScannerTest, AnAdversarialTreeGivesTheGroupsCountersAndIssuesOfItsOracle) {
    const QByteArray photo(300'000, 'p'); // more than one read chunk
    QByteArray decoy = photo;
    decoy[299'999] = 'q'; // the same size, one byte apart at the very end
    put("b/photo.jpg", photo);
    put("a/photo copy.jpg", photo);
    put("=photo.jpg", photo);              // a name a spreadsheet would run
    put("line\nbreak.jpg", photo);         // a name with a line feed
    put("decoy.jpg", decoy);
    put(".hidden/photo.jpg", photo);       // never entered
    put(".photo.jpg", photo);              // never compared
    put("empty1", "");
    put("sub/empty2", "");
    put("unique.txt", "only one of this size");
    put("pair1.txt", "12345");
    put("pair2.txt", "abcde");             // same size, different contents: no group
    // Whichever name the walk meets first is the one recorded.
    ASSERT_EQ(::link(QFile::encodeName(m_root + "/unique.txt").constData(),
                     QFile::encodeName(m_root + "/hardlink.txt").constData()), 0);
    ASSERT_TRUE(QFile::link(m_root + "/b/photo.jpg", m_root + "/link.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_root + "/fifo").constData(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(m_root + "/s");
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(sock);
    // A name that is not UTF-8 (one of the copies), a folder that cannot be opened, a volume mounted inside.
    const int bad = ::open((QFile::encodeName(m_root) + "/bad\xff.jpg").constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(bad, 0);
    ASSERT_EQ(::write(bad, photo.constData(), size_t(photo.size())), photo.size());
    ::close(bad);
    put("locked/photo.jpg", photo);
    m_ops.unopenable.insert("locked");
    put("mounted/photo.jpg", photo);
    m_ops.otherDevice.insert("mounted");

    const auto result = scan();
    ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
    const QMap<QString, QStringList> expected{
        {idOf(photo), {"=photo.jpg", "a/photo copy.jpg", "b/photo.jpg", fileNameText("bad\xff.jpg"), "line\nbreak.jpg"}},
        {idOf(""), {"empty1", "sub/empty2"}},
    };
    EXPECT_EQ(groupsOf(*result), expected);
    // The empty files' group comes last: its extra bytes are 0.
    EXPECT_EQ(result->groups.last().id(), idOf(""));
    EXPECT_EQ(result->skippedHidden, 2);
    EXPECT_EQ(result->skippedLinks, 1);
    EXPECT_EQ(result->skippedSpecial, 2);
    EXPECT_EQ(result->skippedMounts, 1);
    EXPECT_EQ(result->skippedHardLinks, 1);
    EXPECT_EQ(result->skippedPackages, 0);
    EXPECT_EQ(result->fileCount, 11);
    // Five photos and the decoy share a size, the two empties, the two five-byte files.
    EXPECT_EQ(result->candidateCount, 10);
    QStringList issues = result->issues;
    issues.sort();
    EXPECT_EQ(issues, (QStringList{"locked: Could not open this folder."}));
    EXPECT_EQ(result->issueCount, 1);
    EXPECT_FALSE(result->limitReached);
    EXPECT_TRUE(result->isPartial());
    EXPECT_EQ(result->root.lastKnownPath, m_root);
    // Every candidate byte read once: digests are taken while the files of one size are compared.
    EXPECT_EQ(result->bytesRead, 6 * 300'000 + 2 * 5);
    ASSERT_FALSE(m_reports.isEmpty());
    EXPECT_EQ(m_reports.last().checkedFiles, 10);
    // The temporary folder's clean-up goes by text: this one goes by its bytes.
    ::unlink((QFile::encodeName(m_root) + "/bad\xff.jpg").constData());
}

// fdupes is the peer a user checks the groups with: on a tree of names that are not UTF-8, hold a line
// feed or begin with a dash, both find the same sets and the same extra copies, and each name found
// leads back to its own bytes.
TEST_F(DuplicateScannerTest, NamesOfAnyBytesGroupAsFdupesGroupsThem) {
    if (QStandardPaths::findExecutable(QStringLiteral("fdupes")).isEmpty())
        GTEST_SKIP() << "fdupes is not installed.";
    const QByteArray root = QFile::encodeName(m_root);
    const QList<std::pair<QByteArray, QByteArray>> files = {
        {"a\xff" "1", QByteArray(1000, 'a')}, {"a\xff" "2", QByteArray(1000, 'a')}, {"a\xfe\xff", QByteArray(1000, 'b')},
        {"-lead", "dash"}, {"--lead copy", "dash"}, {"new\nline", "line"}, {"sub\xc3/\xe9t\xe9", "line"},
        {"plain", QByteArray(1000, 'b')},
    };
    for (const auto& [name, contents] : files) {
        if (name.contains('/')) {
            ASSERT_EQ(::mkdir((root + '/' + name.left(name.indexOf('/'))).constData(), 0700), 0);
        }
        const int fd = ::open((root + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << name.toStdString();
        ASSERT_EQ(::write(fd, contents.constData(), size_t(contents.size())), contents.size());
        ::close(fd);
    }
    // The temporary folder's clean-up goes by text: these go by their bytes.
    const auto removeByBytes = qScopeGuard([&] {
        for (const auto& [name, contents] : files)
            ::unlink((root + '/' + name).constData());
        ::rmdir((root + "/sub\xc3").constData());
    });

    const auto result = scan();
    ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
    EXPECT_EQ(result->issueCount, 0) << result->issues.join(" | ").toStdString();
    EXPECT_EQ(result->fileCount, files.size());
    qsizetype extra = 0;
    for (const DuplicateGroup& group : result->groups) {
        extra += group.files.size() - 1;
        for (const DuplicateFile& file : group.files) {
            struct stat status {};
            EXPECT_EQ(::lstat((root + '/' + fileNameBytes(file.relativePath)).constData(), &status), 0)
                << "the name leads back to its file";
            EXPECT_FALSE(shownFileName(file.relativePath).contains(QLatin1Char('\n'))) << "one line per name";
        }
    }
    QProcess fdupes;
    fdupes.start(QStringLiteral("fdupes"), {QStringLiteral("-r"), QStringLiteral("-m"), m_root});
    ASSERT_TRUE(fdupes.waitForFinished(20'000)) << "fdupes ends";
    const QString summary = QString::fromUtf8(fdupes.readAllStandardOutput());
    const QRegularExpressionMatch counted =
        QRegularExpression(QStringLiteral("(\\d+) duplicate files? \\(in (\\d+) sets?\\)")).match(summary);
    ASSERT_TRUE(counted.hasMatch()) << summary.toStdString();
    EXPECT_EQ(result->groups.size(), counted.captured(2).toInt()) << summary.toStdString();
    EXPECT_EQ(extra, counted.captured(1).toInt()) << summary.toStdString();
    EXPECT_EQ(result->groups.size(), 4);
}

TEST_F(DuplicateScannerTest, EachLimitCutsTheScanWhereItSays) {
    for (int i = 0; i < 6; ++i)
        put(QStringLiteral("f%1").arg(i), "same");
    struct Case {
        const char* name;
        DuplicateScanner::Limits limits;
        qint64 files;
        bool limited;
    };
    const QList<Case> cases{
        {"entries", {3, 10000, 64, 4194304, 1073741824}, 3, true},
        {"files", {100000, 4, 64, 4194304, 1073741824}, 4, true},
        {"files exactly", {100000, 6, 64, 4194304, 1073741824}, 6, false},
        {"path bytes", {100000, 10000, 64, 5, 1073741824}, 2, true},
    };
    for (const Case& c : cases) {
        const auto result = scan(c.limits);
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(result->fileCount, c.files) << c.name;
        EXPECT_EQ(result->limitReached, c.limited) << c.name;
    }

    // The content budget: 4 bytes read for the first digest, the second needs 4 more than remain.
    const auto budget = scan({100000, 10000, 64, 4194304, 7});
    ASSERT_TRUE(budget.has_value());
    EXPECT_TRUE(budget->limitReached);
    EXPECT_TRUE(budget->groups.isEmpty());
    EXPECT_EQ(budget->issues, QStringList{QStringLiteral("f1: ") + errorDescription(DuplicateError::budget)});
    // Each file costs its size once: three of the four-byte files fit 15 bytes, the fourth does not.
    const auto compared = scan({100000, 10000, 64, 4194304, 4 + 4 + 7});
    ASSERT_TRUE(compared.has_value());
    EXPECT_TRUE(compared->limitReached);
    EXPECT_EQ(compared->bytesRead, 12);
    EXPECT_EQ(groupsOf(*compared).value(idOf("same")), (QStringList{"f0", "f1", "f2"}));
    EXPECT_EQ(compared->issues, QStringList{QStringLiteral("f3: ") + errorDescription(DuplicateError::budget)});
}

TEST_F(DuplicateScannerTest, EachCandidateByteIsReadAtMostOnceWithFewFilesOpenAndAFileNoOtherMatchesIsLeftEarly) {
    struct Case {
        const char* name;
        qint64 size;
        int files;             // of that size: the first and the last hold the same bytes, the others differ at the start
        int copies;            // more copies of the first file's bytes
        qint64 bytesRead;
    };
    // Four 600,000-byte files in one window: the one that differs at its first byte is left after one
    // chunk. Two-chunk or 100,000-byte files more than the read block holds are more than one window
    // holds: every one is read to its end, once, and the first and the last, windows apart, are
    // matched by their checksum. Thirty two-chunk files, or three hundred small ones, fit one window
    // but are never all open at once.
    const auto beyondBlock = [](qint64 size) { return int(DuplicateFileReader::windowBlockBytes / size) + 20; };
    const QList<Case> cases{
        {"one window", 600'000, 2, 2, 3 * 600'000 + 262'144 + 0},
        {"several windows of long files", 270'000, beyondBlock(270'000), 0, beyondBlock(270'000) * qint64(270'000)},
        {"several windows of short files", 100'000, beyondBlock(100'000), 0, beyondBlock(100'000) * qint64(100'000)},
        {"more long files than are held open", 270'000, 30, 0, 30 * 270'000},
        {"many short files", 1'000, 300, 0, 300 * 1'000},
    };
    for (const Case& c : cases) {
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
        const QByteArray same(c.size, 's');
        for (int i = 0; i < c.files; ++i) {
            QByteArray body = same;
            if (i > 0 && i + 1 < c.files)
                body[0] = char('a' + i % 26), body[1] = char('a' + i / 26);
            if (i + 1 == c.files && c.files == 2)
                body[0] = '#'; // the pair's second file differs: it is the early decoy
            put(QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0')), body);
        }
        for (int i = 0; i < c.copies; ++i)
            put(QStringLiteral("copy%1").arg(i), same);
        for (int threads : {1, 4}) {
            DuplicateScanner::Limits limits;
            limits.threads = threads;
            m_ops.resetCounts();
            const auto result = scan(limits);
            ASSERT_TRUE(result.has_value()) << c.name;
            QStringList expected;
            for (int i = 0; i < c.copies; ++i)
                expected.append(QStringLiteral("copy%1").arg(i));
            expected.append(QStringLiteral("f000"));
            if (c.files > 2)
                expected.append(QStringLiteral("f%1").arg(c.files - 1, 3, 10, QLatin1Char('0')));
            EXPECT_EQ(groupsOf(*result), (QMap<QString, QStringList>{{idOf(same), expected}})) << c.name << " " << threads;
            EXPECT_EQ(result->bytesRead, c.bytesRead) << c.name << " " << threads;
            EXPECT_EQ(result->issueCount, 0) << c.name << " " << threads;
            // What the descriptors gave, not what the scan says it read.
            qint64 total = 0;
            const QHash<QByteArray, qint64> read = m_ops.bytesRead();
            for (auto it = read.cbegin(); it != read.cend(); ++it) {
                EXPECT_LE(*it, c.size) << c.name << " " << threads << ": " << it.key().toStdString() << " was read again";
                total += *it;
            }
            EXPECT_EQ(total, c.bytesRead) << c.name << " " << threads;
            EXPECT_LE(m_ops.mostOpenAtOnce(), 16 * threads) << c.name << " " << threads;
        }
    }
}

// Copies scattered through more files of one size than are read together, decoys a byte apart at
// the end, hard links and links among them: the groups are those of the files' whole contents.
TEST_F(DuplicateScannerTest, CopiesScatteredThroughASizeTooManyToReadTogetherGroupAsTheirContentsDo) {
    struct Case {
        const char* name;
        qint64 size;
        int files;
    };
    // More files than the read block holds, so a size's windows are several.
    const auto beyondBlock = [](qint64 size) { return int(DuplicateFileReader::windowBlockBytes / size) + 60; };
    for (const Case& c : {Case{"short", 40'000, beyondBlock(40'000)}, Case{"long", 270'000, beyondBlock(270'000)}}) {
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
        QList<QByteArray> bodies;
        for (int b = 0; b < 6; ++b)
            bodies.append(QByteArray(c.size, char('A' + b)));
        std::map<QByteArray, QStringList> byContents;
        for (int i = 0; i < c.files; ++i) {
            // Every third file a copy of one of six bodies, met again windows apart; every third one
            // of those bodies with its last byte changed; the rest each of its own.
            QByteArray body = bodies[(i / 3) % 6];
            if (i % 3 == 1)
                body[c.size - 1] = '#';
            else if (i % 3 == 2)
                body.replace(0, 9, QByteArray::number(100'000'000 + i));
            const QString name = QStringLiteral("d%1/f%2").arg(i % 7).arg(i, 3, 10, QLatin1Char('0'));
            put(name, body);
            byContents[body].append(name);
        }
        put("empty1", "");
        put("empty2", "");
        // Linked to a file of its own contents: whichever of its names the walk meets first, no group changes.
        ASSERT_EQ(::link(QFile::encodeName(m_root + "/d2/f002").constData(), QFile::encodeName(m_root + "/z-hardlink").constData()), 0);
        ASSERT_TRUE(QFile::link(m_root + "/d1/f001", m_root + "/z-link"));
        QMap<QString, QStringList> expected{{idOf(""), {"empty1", "empty2"}}};
        for (auto& [contents, names] : byContents) {
            names.sort();
            if (names.size() >= 2)
                expected.insert(idOf(contents), names);
        }
        for (int threads : {1, 4}) {
            DuplicateScanner::Limits limits;
            limits.threads = threads;
            m_ops.resetCounts();
            const auto result = scan(limits);
            ASSERT_TRUE(result.has_value()) << c.name;
            QMap<QString, QStringList> found = groupsOf(*result);
            for (QStringList& names : found)
                names.sort();
            EXPECT_EQ(found, expected) << c.name << " " << threads;
            EXPECT_EQ(result->skippedHardLinks, 1) << c.name;
            EXPECT_EQ(result->skippedLinks, 1) << c.name;
            EXPECT_EQ(result->issueCount, 0) << c.name << " " << threads;
            EXPECT_EQ(result->bytesRead, c.files * c.size) << c.name << " " << threads;
            const QHash<QByteArray, qint64> read = m_ops.bytesRead();
            EXPECT_EQ(read.size(), c.files) << c.name << " " << threads;
            for (auto it = read.cbegin(); it != read.cend(); ++it)
                EXPECT_EQ(*it, c.size) << c.name << " " << threads << ": " << it.key().toStdString();
        }
    }
}

// Files of one window alike at their start, middle and end but not between: what is alike in a few
// places only narrows the comparison, the whole bytes decide.
TEST_F(DuplicateScannerTest, FilesAlikeInPlacesButNotThroughoutStayApart) {
    for (const qint64 size : {qint64(5'000), qint64(300'000)}) {
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
        std::map<QByteArray, QStringList> byContents;
        for (int i = 0; i < 40; ++i) {
            QByteArray body(size, 'p');
            const qint64 at = 100 + (i / 2) * 7; // two files to each changed place
            body[at] = '#';
            const QString name = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
            put(name, body);
            byContents[body].append(name);
        }
        QMap<QString, QStringList> expected;
        for (const auto& [contents, names] : byContents)
            expected.insert(idOf(contents), names);
        for (int threads : {1, 4}) {
            DuplicateScanner::Limits limits;
            limits.threads = threads;
            const auto result = scan(limits);
            ASSERT_TRUE(result.has_value()) << size;
            EXPECT_EQ(groupsOf(*result), expected) << size << " " << threads;
            EXPECT_EQ(result->issueCount, 0) << size << " " << threads;
        }
    }
}

TEST_F(DuplicateScannerTest, ASeventyDeepChainIsScannedToTheSixtyFourthLevel) {
    QString path;
    for (int level = 1; level <= 70; ++level) {
        path += QStringLiteral("d/");
        put(path + "x", "deep");
    }
    const auto result = scan();
    ASSERT_TRUE(result.has_value());
    // The scanned folder is the first level: files in the 63 folders below it are recorded.
    EXPECT_EQ(result->fileCount, 63);
    EXPECT_TRUE(result->limitReached);
    EXPECT_EQ(result->issueCount, 1);
    EXPECT_TRUE(result->issues.value(0).endsWith(QStringLiteral("d: Folder depth limit reached.")));
}

TEST_F(DuplicateScannerTest, FilesThatChangeAfterTheWalkAreLeftOutAndARootSwappedAtTheEndFailsTheScan) {
    put("a.txt", "twin");
    put("b.txt", "twin");
    put("c.txt", "twin");
    m_ops.beforeFirstRead.insert("b.txt", [this] { writeFile(m_root + "/b.txt", "TWIN"); });
    // The second hook moves the root at one file's read: which other reads come after depends on
    // the order, so one reader does them all.
    DuplicateScanner::Limits serial;
    serial.threads = 1;
    const auto result = scan(serial);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(groupsOf(*result).value(idOf("twin")), (QStringList{"a.txt", "c.txt"}));
    EXPECT_EQ(result->issues, QStringList{QStringLiteral("b.txt: ") + errorDescription(DuplicateError::changed)});

    // The folder moved away during the scan and another took its name: the second resolve finds it elsewhere.
    m_access->resolved = 0;
    m_access->movedAfter = 1;
    m_access->moved = m_root;
    const QString away = m_root + QStringLiteral("-away");
    m_ops.beforeFirstRead.insert("a.txt", [&] {
        QDir().rename(m_root, away);
        QDir().mkpath(m_root);
        m_access->moved = away;
    });
    const auto swapped = scan(serial);
    ASSERT_FALSE(swapped.has_value());
    EXPECT_EQ(swapped.error(), DuplicateFailure::of(DuplicateError::rootChanged));
}

// Readers working ahead keep descriptor tables of their own: the program's other descriptors (here a
// pipe's ends) are not held open in them, so a reader ending a pipe's writer early or late cannot
// happen, and the scan leaves the program holding exactly the descriptors it held before.
TEST_F(DuplicateScannerTest, ReaderThreadsHoldNoneOfTheProgramsOtherDescriptors) {
    for (int size = 0; size < 40; ++size)
        for (int copy = 0; copy < 2; ++copy)
            put(QStringLiteral("s%1/c%2.bin").arg(size).arg(copy), QByteArray(1'000 + size, char('a' + size % 26)));
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(); };
    const auto before = openDescriptors();
    const std::thread::id scanning = std::this_thread::get_id();
    std::mutex lock;
    std::condition_variable readAhead;
    int offThread = 0;
    int pipeSeen = 0;
    // Every first copy's first read looks at the pipe from the thread that reads it.
    for (int size = 0; size < 40; ++size)
        put(QStringLiteral("s%1/first%1.bin").arg(size), QByteArray(1'000 + size, char('a' + size % 26)));
    for (int size = 0; size < 40; ++size)
        m_ops.beforeFirstRead.insert(QStringLiteral("first%1.bin").arg(size).toUtf8(), [&] {
            std::unique_lock guard(lock);
            if (std::this_thread::get_id() == scanning) {
                // The scanning thread can outrun readers that have not started yet: it waits here,
                // a bounded while, for one of them to read a file of its own.
                readAhead.wait_for(guard, std::chrono::seconds(10), [&] { return offThread > 0; });
                return;
            }
            ++offThread;
            readAhead.notify_all();
            // The numbers may name the reader's own files by now: only a pipe there is the program's.
            for (const int end : ends)
                if (struct stat facts {}; ::fstat(end, &facts) == 0 && S_ISFIFO(facts.st_mode))
                    ++pipeSeen;
        });
    DuplicateScanner::Limits limits;
    limits.threads = 4;
    const auto result = scan(limits);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->groups.size(), 40);
    EXPECT_GT(offThread, 0) << "no file was read ahead of the scanning thread";
    EXPECT_EQ(pipeSeen, 0) << "a reader thread held the program's pipe open";
    EXPECT_EQ(openDescriptors(), before);
    // The program's own descriptors are untouched.
    EXPECT_EQ(::write(ends[1], "x", 1), 1);
    ::close(ends[1]);
    char got[2] = {};
    EXPECT_EQ(::read(ends[0], got, sizeof got), 1);
    EXPECT_EQ(::read(ends[0], got, sizeof got), 0) << "the pipe's writer is still open somewhere";
    ::close(ends[0]);
}

TEST_F(DuplicateScannerTest, ReadersWorkingAheadGiveTheSerialScansResult) {
    // Groups of two to five, same-size decoys that differ at the start or the end, files larger than
    // a read chunk, a file that changes as it is first read, one that cannot be opened, a size of
    // enough files for its reading to be shared among the readers, folders read ahead of the walk,
    // and a content limit and an entry limit that cut the scan in the middle.
    for (int group = 0; group < 24; ++group) {
        const QByteArray body = QByteArray::number(group).repeated(group % 3 == 0 ? 40'000 : 700).left(group % 3 == 0 ? 270'000 : 1'500 + group);
        for (int copy = 0; copy < 2 + group % 4; ++copy)
            put(QStringLiteral("g%1/c%2.bin").arg(group).arg(copy), body);
        QByteArray early = body;
        early[0] = '#';
        QByteArray late = body;
        late[late.size() - 1] = '#';
        put(QStringLiteral("decoys/first%1.bin").arg(group), early);
        put(QStringLiteral("decoys/last%1.bin").arg(group), late);
    }
    put("g4/c1.bin", QByteArray(1'504, '!')); // the group's size, another contents
    for (int i = 0; i < 30; ++i)
        put(QStringLiteral("unique/u%1").arg(i), QByteArray(3'000 + i, 'u'));
    // Every third file of the shared size a copy of one of three, one that cannot be opened, spread
    // over nested folders.
    for (int i = 0; i < 70; ++i) {
        QByteArray body(2'222, char('k' + (i % 3 == 0 ? i % 9 : i % 50)));
        body[0] = char(i % 3 == 0 ? 'k' : i);
        put(QStringLiteral("shared/n%1/deep%2/m%3.bin").arg(i % 4).arg(i % 5).arg(i), body);
    }
    put("shared/n1/c0.bin", QByteArray(2'222, 'k'));
    m_ops.unreadable.insert("c0.bin"); // the first copy of every group
    const QByteArray fifth = QByteArray::number(5).repeated(700).left(1'505);
    const auto armChange = [&] {
        put("g5/changing.bin", fifth); // every scan starts from a copy of its group
        m_ops.beforeFirstRead.insert("changing.bin", [this] { writeFile(m_root + "/g5/changing.bin", QByteArray(1'505, 'x')); });
    };

    struct Cut {
        const char* name;
        qint64 contentBytes;
        qint64 entries;
    };
    for (const Cut& cut : {Cut{"whole", 1073741824, 100000}, Cut{"content", 1'500'000, 100000}, Cut{"entries", 1073741824, 150}}) {
        DuplicateScanner::Limits serial;
        serial.contentBytes = cut.contentBytes;
        serial.entries = cut.entries;
        serial.threads = 1;
        armChange();
        m_reports.clear();
        const auto oracle = scan(serial);
        ASSERT_FALSE(m_reports.isEmpty());
        const DuplicateProgress last = m_reports.last();
        ASSERT_TRUE(oracle.has_value()) << cut.name;
        EXPECT_FALSE(oracle->groups.isEmpty()) << cut.name;
        const bool whole = cut.contentBytes == 1073741824 && cut.entries == 100000;
        EXPECT_TRUE(oracle->issues.contains(QStringLiteral("g5/changing.bin: ") + errorDescription(DuplicateError::changed)) || !whole)
            << cut.name;
        EXPECT_TRUE(oracle->issues.contains(QStringLiteral("shared/n1/c0.bin: ") + errorDescription(DuplicateError::unavailable)) ||
                    !whole)
            << cut.name;
        if (cut.entries == 100000) {
            EXPECT_GE(oracle->issueCount, whole ? 17 : 16) << cut.name;
        }
        EXPECT_EQ(oracle->limitReached, !whole) << cut.name;
        for (int threads : {0, 2, 4, 8, 8, 8}) {
            armChange();
            m_reports.clear();
            DuplicateScanner::Limits parallel = serial;
            parallel.threads = threads;
            auto result = scan(parallel);
            ASSERT_TRUE(result.has_value()) << cut.name << " " << threads;
            result->startedAt = oracle->startedAt;
            result->completedAt = oracle->completedAt;
            EXPECT_EQ(*result, *oracle) << cut.name << " " << threads;
            EXPECT_EQ(result->issues, oracle->issues) << cut.name << " " << threads;
            EXPECT_EQ(result->bytesRead, oracle->bytesRead) << cut.name << " " << threads;
            ASSERT_FALSE(m_reports.isEmpty());
            EXPECT_EQ(m_reports.last().checkedFiles, last.checkedFiles) << cut.name << " " << threads;
            EXPECT_EQ(m_reports.last().bytesRead, last.bytesRead) << cut.name << " " << threads;
        }
    }
}

TEST_F(DuplicateScannerTest, ANetworkFolderIsRefusedAndACancelledScanEndsAsCancelled) {
    const auto reference = m_access->makeReference(m_root, {});
    auto dependencies = testing::scannerDependencies(m_access, m_ops);
    dependencies.isLocal = [](const QString&) { return std::optional<bool>(); };
    const auto remote = DuplicateScanner(dependencies).scan(*reference, {});
    ASSERT_FALSE(remote.has_value());
    EXPECT_EQ(remote.error(), DuplicateFailure::of(DuplicateError::localFolderRequired));

    std::stop_source stop;
    stop.request_stop();
    const auto cancelled = DuplicateScanner(testing::scannerDependencies(m_access, m_ops)).scan(*reference, {}, stop.get_token());
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_TRUE(cancelled.error().isCancelled());
}

} // namespace
} // namespace talvorn
