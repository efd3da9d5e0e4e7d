#include "TALVORN/files/duplicates/FileNameText.h"
#include "TALVORN/files/storage/FolderExplorerModel.h"
#include "TALVORN/files/storage/FolderExplorerView.h"
#include "TALVORN/files/storage/StorageScanner.h"
#include "platform/testing/FakeTrash.h"
#include "tests/files/storage/EntryTrash.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

class FolderExplorerModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The tests compare path strings the model hands back, so the root is spelled without
        // links, whatever the working directory looks like.
        m_root = QDir(m_dir.path()).canonicalPath();
        // The sizes fix the order of the rows: "a" holds 210,000 bytes and "ab" 50,000. "ab" also
        // begins with "a", which catches code that takes a shared prefix for a parent folder.
        write(QStringLiteral("a/b/big.bin"), 200'000);
        write(QStringLiteral("a/small.bin"), 10'000);
        write(QStringLiteral("ab/other.bin"), 50'000);
        ASSERT_TRUE(QFile::link(m_root + QStringLiteral("/a/b/big.bin"), m_root + QStringLiteral("/link.bin")));
    }
    // An ASSERT in a helper leaves only the helper, so after a failure here the calling test still
    // runs on. The file is flushed and closed when `file` goes out of scope, before anything
    // measures it.
    void write(const QString& relative, qint64 bytes) {
        const QString path = m_root + QLatin1Char('/') + relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    }
    void settle() { ASSERT_TRUE(testing::waitUntil([&] { return !m_model.scanning(); }, 60'000)); }
    QStringList names() const {
        QStringList out;
        for (const auto& item : m_model.items())
            out.append(item.name);
        return out;
    }
    // A name with no row gives a default-built Item, not a failure, so a test that needs the row
    // to be real checks it first, as ASSERT_GT(big.bytes, 0) does.
    FolderExplorerModel::Item item(const QString& name) const {
        for (const auto& item : m_model.items())
            if (item.name == name)
                return item;
        return {};
    }

    QTemporaryDir m_dir{QDir::currentPath() + QStringLiteral("/explorer-XXXXXX")};
    QString m_root;
    // Has to stay above m_model, which is built with its address: members are destroyed in reverse
    // order, so the model goes before the Trash it points to.
    platform::FakeTrash m_trash;
    FolderExplorerModel m_model{&m_trash};
};

TEST_F(FolderExplorerModelTest, MeasuresOnceAndNavigatesInsideWithoutMeasuringAgain) {
    m_model.open(m_root);
    settle();
    EXPECT_EQ(names(), (QStringList{QStringLiteral("a"), QStringLiteral("ab")})) << "largest first, links not listed";
    // Counted through the whole tree, not just the rows of this folder: big.bin, small.bin and
    // other.bin. link.bin adds nothing.
    EXPECT_EQ(m_model.files(), 3);
    const qint64 total = m_model.currentBytes();
    struct stat own {};
    ASSERT_EQ(::lstat(QFile::encodeName(m_root).constData(), &own), 0);
    // st_blocks is in units of 512 bytes whatever block size the filesystem uses, hence the
    // factor.
    EXPECT_EQ(total, item(QStringLiteral("a")).bytes + item(QStringLiteral("ab")).bytes + qint64(own.st_blocks) * 512)
        << "a folder's total holds its own blocks too";
    m_model.open(m_root + QStringLiteral("/a/b"));
    EXPECT_FALSE(m_model.scanning()) << "inside the measured root: no new walk";
    // The trail starts at the measured root, not at "/", and ends with the current folder itself.
    EXPECT_EQ(m_model.trail(), (QStringList{m_root, m_root + QStringLiteral("/a"), m_root + QStringLiteral("/a/b")}));
    m_model.goUp();
    EXPECT_EQ(m_model.current(), m_root + QStringLiteral("/a"));
    m_model.open(m_root + QStringLiteral("/ab"));
    EXPECT_FALSE(m_model.scanning());
    // The two edges of a path prefix test. "/" already ends in a slash, so adding another before
    // comparing would find nothing inside it; and "/abc" starts with the text "/ab" without being
    // inside that folder.
    EXPECT_TRUE(FolderExplorerModel::isInside(QStringLiteral("/home/al"), QStringLiteral("/")));
    EXPECT_FALSE(FolderExplorerModel::isInside(m_root + QStringLiteral("/abc"), m_root + QStringLiteral("/ab")));

    m_model.open(m_root);
    // Answering true at once lets trashRow() below carry through to the Trash with nobody there to
    // confirm.
    FolderExplorerView view(FolderExplorerView::Dependencies{m_model, {}, [](const QString&, const QString&) { return true; }});
    view.resize(720, 560);
    testing::writeShot(view, QStringLiteral("storage-explorer"));
    // Row 0 is "a", the largest. Once its totals are gone it sorts behind "ab", which is why the
    // first name changes below.
    view.trashRow(0);
    EXPECT_EQ(m_trash.trashed(), QStringList{m_root + QStringLiteral("/a")});
    // The stand-in Trash leaves the folder where it was, so it is still listed, without its totals.
    EXPECT_EQ(names().first(), QStringLiteral("ab"));
    EXPECT_EQ(item(QStringLiteral("a")).bytes, 0) << "a folder in the Trash takes its totals with it";
}

TEST_F(FolderExplorerModelTest, TrashLowersTotalsUpToTheRootAndMeasuringAgainReturnsToTheFolder) {
    m_model.open(m_root);
    settle();
    const qint64 rootBefore = m_model.currentBytes();
    m_model.open(m_root + QStringLiteral("/a/b"));
    const auto big = item(QStringLiteral("big.bin"));
    // With a missing row or an empty file the subtractions below would hold even if trashing
    // changed no total.
    ASSERT_GT(big.bytes, 0);
    // A folder's total is read by standing in it, so this moves the model up to "a"; the open()
    // after it goes back to where big.bin is a row.
    const qint64 aBefore = [&] {
        m_model.goUp();
        return m_model.currentBytes();
    }();
    m_model.open(m_root + QStringLiteral("/a/b"));
    m_model.trash(big);
    EXPECT_EQ(m_trash.trashed(), QStringList{big.path});
    EXPECT_EQ(m_model.message(), QStringLiteral("Moved big.bin to the Trash. Empty the Trash to get the space."));
    m_model.goUp();
    EXPECT_EQ(m_model.currentBytes(), aBefore - big.bytes);
    m_model.open(m_root);
    EXPECT_EQ(m_model.currentBytes(), rootBefore - big.bytes);

    m_model.open(m_root + QStringLiteral("/a"));
    m_model.rescan();
    EXPECT_TRUE(m_model.scanning());
    // Measuring again starts from the measured root although "a" was open. The model shows the
    // root meanwhile and goes back to "a" when the walk has ended.
    EXPECT_EQ(m_model.current(), m_root);
    settle();
    EXPECT_EQ(m_model.current(), m_root + QStringLiteral("/a"));
}

TEST(FolderExplorerNames, EveryNameIsARowOfItsOwnFileWhateverItsBytesAndTheTrashTakesThatFile) {
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/names-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    // Kept as bytes because every path below is joined as bytes; a detour through QString could
    // turn one of the first two names into the other.
    const QByteArray root = QFile::encodeName(QDir(dir.path()).canonicalPath());
    // "c\xff" is not UTF-8; "c\xef\xbf\xbd" is the name a lossy decoding of it reads as.
    const QList<std::pair<QByteArray, qint64>> files = {
        {"c\xff", 300'000}, {"c\xef\xbf\xbd", 10}, {"new\nline", 40'000}, {"-lead", 20'000}};
    // Both maps are keyed by the raw name, so the two names that look alike as text stay separate
    // entries.
    QHash<QByteArray, ino_t> inodeOf;
    QHash<QByteArray, qint64> blocksOf;
    // Qt removes only the names it can spell, so the folder is emptied by bytes first.
    const auto emptied = qScopeGuard([&] {
        for (const auto& entry : files)
            ::unlink((root + '/' + entry.first).constData());
    });
    for (const auto& [name, bytes] : files) {
        const QByteArray path = root + '/' + name;
        // Opened by bytes, as the names may have no faithful QString. O_EXCL makes the open fail
        // if a name is already there, so two entries can't quietly end up as one file.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << path.toStdString();
        const QByteArray data(bytes, 'x');
        ASSERT_EQ(::write(fd, data.constData(), data.size()), data.size());
        ::close(fd);
        struct stat facts {};
        ASSERT_EQ(::lstat(path.constData(), &facts), 0);
        inodeOf.insert(name, facts.st_ino);
        blocksOf.insert(name, qint64(facts.st_blocks) * 512);
    }
    testing::EntryTrash trash;
    FolderExplorerModel model(&trash);
    model.open(fileNameText(root));
    ASSERT_TRUE(testing::waitUntil([&] { return !model.scanning(); }, 60'000)) << "the explorer's walk did not end";
    EXPECT_EQ(model.files(), files.size());
    ASSERT_EQ(model.items().size(), files.size()) << "one row per file";
    qint64 listed = 0;
    for (const auto& item : model.items()) {
        // The row's text has to turn back into the exact bytes on disk. If "c\xff" came back as
        // the three-byte name, the size check below would show it: 300,000 bytes were written to
        // one and 10 to the other.
        const QByteArray name = fileNameBytes(item.name);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(blocksOf.contains(name)) << "a row names a file that is not there";
        EXPECT_EQ(item.bytes, blocksOf.value(name)) << "the row's size is its own file's";
        EXPECT_EQ(fileNameBytes(item.path), root + '/' + name);
        listed += item.bytes;
    }
    struct stat own {};
    ASSERT_EQ(::lstat(root.constData(), &own), 0);
    // Closes the sum from the other side: a row listed twice or given its neighbour's size would
    // break it, even where each row looks plausible alone.
    EXPECT_EQ(model.currentBytes(), listed + qint64(own.st_blocks) * 512) << "the rows add up to the folder's total";

    const auto bad = std::ranges::find(model.items(), QByteArray("c\xff"), [](const auto& item) { return fileNameBytes(item.name); });
    ASSERT_NE(bad, model.items().end());
    model.trash(*bad);
    EXPECT_TRUE(trash.byPath.isEmpty()) << "moved by a path read back from text";
    // EntryTrash looks the entry up by its name in the open folder and notes the inode, which
    // tells the two similar names apart where their text could not.
    EXPECT_EQ(trash.inodes, QList<ino_t>{inodeOf.value("c\xff")}) << "the Trash was handed another file";
    ASSERT_TRUE(model.message());
    // The message is only for reading, so the byte that can't be decoded shows as the replacement
    // character here, while the file itself was moved by its bytes.
    EXPECT_EQ(*model.message(), QStringLiteral("Moved c\uFFFD to the Trash. Empty the Trash to get the space."));
}

// What `du -xB1` says of every folder of a tree, in one walk, keyed by path.
QHash<QString, qint64> duTotals(const QString& root) {
    QHash<QString, qint64> totals;
    // -x keeps du on one filesystem and -B1 makes it print allocated space in bytes, the same
    // measure as st_blocks * 512.
    const QByteArray command = "du -xB1 '" + QFile::encodeName(root) + "' 2>/dev/null";
    FILE* pipe = ::popen(command.constData(), "r");
    // A failed start gives an empty map, from which value() would read 0 for any folder. Callers
    // therefore check contains(root) before they compare.
    if (!pipe)
        return totals;
    char line[8192];
    while (std::fgets(line, sizeof line, pipe)) {
        const QString text = QString::fromUtf8(line).trimmed();
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        // du prints size, tab, path: "4096\t/t/n" becomes the key "/t/n" with 4096. A line with no
        // tab, or with nothing before it, is passed over.
        if (tab > 0)
            totals.insert(text.mid(tab + 1), text.left(tab).toLongLong());
    }
    ::pclose(pipe);
    return totals;
}

// The same callback goes in at both places walk() takes one, since the du figure this is compared
// with holds the blocks of the folders as well as those of the files.
qint64 walkerTotal(const QString& root) {
    qint64 total = 0;
    const auto add = [&](const QString&, qint64 bytes, const QString&) { total += bytes; };
    StorageScanner::walk(root, add, {}, add);
    return total;
}

struct TreeCase {
    const char* name;
    // Files as "path=bytes", folders as "path/", hard links as "path>existing".
    QStringList entries;
    // A file linked from two folders is counted in whichever the walk meets first, so only the
    // folder holding both has a total every walk agrees on.
    bool rootOnly = false;
};

// Entries are made in list order, so a hard link has to come after the file it names. Missing
// parent folders are created on the way.
void build(const QString& root, const QStringList& entries) {
    for (const QString& entry : entries) {
        if (entry.endsWith(QLatin1Char('/'))) {
            ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + entry));
        } else if (entry.contains(QLatin1Char('>'))) {
            // The new name stands on the left and the existing file on the right:
            // "h/one/g.bin>h/one/f.bin" links g.bin to f.bin.
            const QString target = root + QLatin1Char('/') + entry.section(QLatin1Char('>'), 1);
            const QString link = root + QLatin1Char('/') + entry.section(QLatin1Char('>'), 0, 0);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
            ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0) << entry.toStdString();
        } else {
            const QString path = root + QLatin1Char('/') + entry.section(QLatin1Char('='), 0, 0);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(entry.section(QLatin1Char('='), 1).toLongLong(), 'x'));
        }
    }
}

QStringList wideFolder() {
    // Enough long names that the folder itself takes more than one block.
    QStringList entries;
    // Each name is 54 to 56 bytes long, so 300 of them come to about 16,700 bytes of names alone,
    // more than four blocks of 4096. The "=1" is the file's size and not part of the name.
    for (int i = 0; i < 300; ++i)
        entries.append(QStringLiteral("wide/%1-a-name-long-enough-to-grow-the-folder-past-one-block=1").arg(i));
    return entries;
}

TEST(FolderExplorerTotals, EveryFolderAgreesWithTheWalkerAndDu) {
    const QList<TreeCase> cases{
        {"a chain of folders holding only folders", {QStringLiteral("n/a/b/c/one.bin=5000")}},
        {"folders-only chains side by side", {QStringLiteral("m/x/y/deep.bin=70000"), QStringLiteral("m/z/w/v/"), QStringLiteral("m/z/u/s.bin=1")}},
        {"empty folders only", {QStringLiteral("e/x/"), QStringLiteral("e/y/z/"), QStringLiteral("e/y/q/")}},
        {"two names of one file in one folder", {QStringLiteral("h/one/f.bin=90000"), QStringLiteral("h/one/g.bin>h/one/f.bin")}},
        {"two names of one file in two folders", {QStringLiteral("l/a/f.bin=90000"), QStringLiteral("l/b/c/g.bin>l/a/f.bin")}, true},
        {"a folder larger than a block", wideFolder()},
    };
    for (const TreeCase& tree : cases) {
        SCOPED_TRACE(tree.name);
        QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/totals-XXXXXX"));
        ASSERT_TRUE(dir.isValid());
        const QString root = QDir(dir.path()).canonicalPath();
        build(root, tree.entries);
        const QHash<QString, qint64> du = duTotals(root);
        ASSERT_TRUE(du.contains(root)) << "du answered nothing for " << root.toStdString();
        platform::FakeTrash trash;
        FolderExplorerModel model(&trash);
        model.open(root);
        ASSERT_TRUE(testing::waitUntil([&] { return !model.scanning(); }, 60'000)) << "the explorer's walk did not end";
        EXPECT_EQ(model.currentBytes(), du.value(root)) << "the root against du";
        EXPECT_EQ(walkerTotal(root), du.value(root)) << "the walker against du";
        if (tree.rootOnly)
            continue;
        for (auto it = du.cbegin(); it != du.cend(); ++it) {
            // du's paths begin with the same canonical root, so each key can be opened as it is,
            // and being inside the measured root it is answered from the walk already done.
            model.open(it.key());
            EXPECT_EQ(model.currentBytes(), it.value()) << it.key().toStdString();
        }
    }
}

TEST(FolderExplorerTotals, AFilesystemMountedInsideIsLeftOutAsDuLeavesItOut) {
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/mounted-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString root = QDir(dir.path()).canonicalPath();
    build(root, {QStringLiteral("kept/a.bin=20000"), QStringLiteral("over/under/")});
    // A private mount namespace is the only way to mount without privileges; where the kernel
    // refuses one the case cannot be made here.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child may leave only through _exit. Returning would run the rest of the test program a
    // second time and let its copy of `dir` delete the tree under the parent.
    if (child == 0) {
        // Read before unshare(): in the new user namespace the ids have no mapping yet and would
        // read as the overflow id.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(77);
        const auto put = [](const char* path, const QByteArray& text) {
            QFile file(QString::fromLatin1(path));
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        };
        // The kernel accepts a gid_map from an unprivileged process only after setgroups is
        // denied, so this write has to come first.
        put("/proc/self/setgroups", "deny");
        // A line holds the id inside, the id outside and a count: "1000 1000 1" maps user 1000 to
        // itself, so the child still owns the tree it was given.
        if (!put("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
            || !put("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1"))
            ::_exit(77);
        const QByteArray over = QFile::encodeName(root + QStringLiteral("/over"));
        // Covers "over", and with it the folder "under" made earlier. The mount ends with the
        // child's namespace, so the parent can still remove the tree.
        if (::mount("none", over.constData(), "tmpfs", 0, "size=16m") != 0)
            ::_exit(77);
        build(root, {QStringLiteral("over/hidden.bin=300000")});
        const QHash<QString, qint64> du = duTotals(root);
        const FolderSizeScanner::Result measured = FolderSizeScanner::scan(root, {});
        // contains(root) comes first, or an empty answer from du could pass for zero. "under" must
        // have no size, as the mount hides it, and the result must say it is partial because
        // something was left out.
        const bool agree = du.contains(root) && measured.sizes.value(root) == du.value(root) && walkerTotal(root) == du.value(root)
            && measured.sizes.value(root + QStringLiteral("/kept")) == du.value(root + QStringLiteral("/kept"))
            && !measured.sizes.contains(root + QStringLiteral("/over/under")) && measured.partial;
        ::_exit(agree ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only for a child that exited by itself; one ended by a signal
    // fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "This kernel lets no unprivileged process mount a filesystem.";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "inside the mount namespace the totals, the walker and du disagreed";
}

} // namespace
} // namespace talvorn
