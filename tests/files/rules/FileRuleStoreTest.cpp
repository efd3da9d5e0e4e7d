// The rule book's file: a first launch, a round trip, data it can't read left untouched, a file
// replaced behind its back, and the two ways a save can end half confirmed.

#include "TALVORN/files/rules/FileRuleStore.h"
#include "tests/files/rules/FakeRuleFiles.h"
#include "tests/files/rules/FileRuleTesting.h"

#include <sys/stat.h>

namespace talvorn::files {
namespace {

using namespace talvorn::files::testing;
using Call = FileRuleStore::Call;

// The name is spelled out here, so a store that wrote its record under another name would fail the
// tests that read this path.
QString dataFile(const FileRuleStore& store) {
    return store.directory() + QStringLiteral("/library-v1.json");
}

// The book carries one rule and one receipt of 64 characters, so comparing whole books in the
// round trip covers both collections.
FileRuleBook bookWith(const QString& name) {
    FileRuleBook book;
    book.rules.append(fakeRule(name));
    book.receipts.insert(QString(64, QLatin1Char('a')));
    return book;
}

TEST(FileRuleStoreTest, AFirstLaunchStartsEmptyAndTheFirstSaveMakesAPrivateFolder) {
    FileRuleStore store(talvorn::testing::temporaryFolder() + QStringLiteral("/TALVORN/FileRules"));
    ASSERT_FALSE(store.save(FileRuleBook{})) << "nothing is saved before a load";
    auto empty = store.load();
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, FileRuleBook{});
    // Loading where no folder exists gives an empty book and creates nothing; the folder appears
    // with the first save.
    EXPECT_FALSE(QFileInfo::exists(store.directory()));
    const FileRuleBook book = bookWith("Sort");
    ASSERT_TRUE(store.save(book));
    struct stat folder {};
    struct stat file {};
    ASSERT_EQ(::stat(QFile::encodeName(store.directory()).constData(), &folder), 0);
    ASSERT_EQ(::stat(QFile::encodeName(dataFile(store)).constData(), &file), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: the owner alone may
    // use the folder (0700) and the file (0600).
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    // A second store on the same folder has to get the book from disk, not from what the first one
    // remembers.
    FileRuleStore again(store.directory());
    auto loaded = again.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, book);
    ASSERT_TRUE(again.save(bookWith("Second")));
}

TEST(FileRuleStoreTest, DataItCantReadIsNeverOverwritten) {
    // Three ways to be unreadable: one byte over the size limit, text that is not JSON, and
    // well-formed JSON with version 2.
    const QList<QByteArray> unreadable{QByteArray(FileRuleStore::byteLimit + 1, ' '), "not json",
                                       R"({"version":2,"rules":[],"receipts":[]})"};
    for (const QByteArray& bytes : unreadable) {
        FileRuleStore store(talvorn::testing::temporaryFolder() + QStringLiteral("/FileRules"));
        // The folder is made with mode 0700, so the load is refused for the bytes in the file and
        // not for an open folder.
        ASSERT_EQ(::mkdir(QFile::encodeName(store.directory()).constData(), 0700), 0);
        writeFile(dataFile(store), bytes);
        ASSERT_FALSE(store.load());
        // The failed load leaves the store as unable to save as no load at all, so even an empty
        // book can't replace the bytes.
        EXPECT_FALSE(store.save(FileRuleBook{}));
        EXPECT_EQ(readFile(dataFile(store)), bytes);
    }
}

TEST(FileRuleStoreTest, AFileReplacedBehindItsBackIsNotOverwritten) {
    FileRuleStore store(talvorn::testing::temporaryFolder() + QStringLiteral("/FileRules"));
    ASSERT_TRUE(store.load());
    ASSERT_TRUE(store.save(bookWith("Mine")));
    // The second store loads and saves in the same folder, so the file is no longer the one the
    // first store wrote.
    FileRuleStore other(store.directory());
    ASSERT_TRUE(other.load());
    ASSERT_TRUE(other.save(bookWith("Theirs")));
    const QByteArray theirs = readFile(dataFile(store));
    EXPECT_FALSE(store.save(bookWith("Mine again")));
    EXPECT_EQ(readFile(dataFile(store)), theirs);
    // Loading again makes the store take the file now on disk as its own, and the save refused
    // above goes through.
    ASSERT_TRUE(store.load());
    EXPECT_TRUE(store.save(bookWith("Mine again")));
}

TEST(FileRuleStoreTest, AFailedWriteLeavesTheOldFile) {
    // Each of these steps fails before the new file has taken the old one's name, so the old bytes
    // must survive.
    for (const Call call : {Call::write, Call::syncFile, Call::rename}) {
        FileRuleStore store(talvorn::testing::temporaryFolder() + QStringLiteral("/FileRules"));
        ASSERT_TRUE(store.load());
        ASSERT_TRUE(store.save(bookWith("Old")));
        const QByteArray old = readFile(dataFile(store));
        // The hook is asked at each step and answers with an errno to fail with, or 0 to let the
        // step go on.
        store.setFaultHook([call](Call at) { return at == call ? EIO : 0; });
        EXPECT_FALSE(store.save(bookWith("New")));
        EXPECT_EQ(readFile(dataFile(store)), old);
        // QDir::Hidden is needed because entryList leaves out names that start with a dot, where a
        // leftover could go unseen.
        EXPECT_EQ(QDir(store.directory()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";
        store.setFaultHook({});
        EXPECT_TRUE(store.save(bookWith("New")));
    }
}

TEST(FileRuleStoreTest, AHalfConfirmedSaveLetsTheNextOneContinue) {
    // The folder's synchronisation not confirmed: the new file is in place and the next save goes on.
    FileRuleStore store(talvorn::testing::temporaryFolder() + QStringLiteral("/FileRules"));
    ASSERT_TRUE(store.load());
    store.setFaultHook([](Call at) { return at == Call::syncFolder ? EIO : 0; });
    EXPECT_FALSE(store.save(bookWith("One")));
    store.setFaultHook({});
    // No load comes between the two saves: the store must recognise the file it put in place
    // itself, unlike one replaced by another store.
    EXPECT_TRUE(store.save(bookWith("Two")));

    // The new file's identity unreadable after the rename: the retry reads it again instead of
    // refusing until a relaunch.
    store.setFaultHook([](Call at) { return at == Call::stampAfterRename ? EIO : 0; });
    EXPECT_FALSE(store.save(bookWith("Three")));
    store.setFaultHook({});
    EXPECT_TRUE(store.save(bookWith("Three")));
    FileRuleStore reader(store.directory());
    // "Three" was saved twice, failing once and then succeeding, and a fresh reader finds it as
    // the first rule.
    EXPECT_EQ(reader.load()->rules.first().name, "Three");
}

} // namespace
} // namespace talvorn::files
