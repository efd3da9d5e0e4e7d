/*
 * Exercises the store's basic promises: reading creates nothing, writing needs an exclusive lock,
 * and damaged or oversized records are refused with a fitting kind of error. Imports are planted
 * directly into the folder by the shared fixtures, so loading is tested apart from preparing. The
 * tests then read back through the store, or check modes, links and locks with system calls. The
 * later tests finish an import or record a failure and look at the status that results.
 */
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"

#include "tests/maintenance/transfer/ConfigurationFixtures.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Kind = ConfigurationTransferError::Kind;

// Uses the store with its default file operations, so these tests run against the real file system
// in a temporary folder.
class ConfigurationFileStoreTest : public ::testing::Test {
protected:
    QString folder = temporaryFolder() + QStringLiteral("/TALVORN/Configuration");
    ConfigurationFileStore store{folder};

    QString path(const QString& name) const { return folder + QLatin1Char('/') + name; }

    // The ASSERT macros return without a value and cannot be used in a function that returns one.
    // This therefore records a failure with EXPECT and falls back to an empty status, so a missing
    // record is never dereferenced.
    ConfigurationTransferStatus status() const {
        const auto loaded = store.loadStatus();
        EXPECT_OK(loaded);
        EXPECT_TRUE(loaded && *loaded);
        return loaded && *loaded ? **loaded : ConfigurationTransferStatus{};
    }
};

// An absent import or status is a normal answer of nullopt, while asking for a particular copy
// that does not exist is an error. The final check makes sure that none of these reads created the
// folder.
TEST_F(ConfigurationFileStoreTest, ReadingAnEmptyStoreCreatesNothing) {
    EXPECT_FALSE(store.hasPending());
    EXPECT_EQ(store.loadPending(), std::nullopt);
    EXPECT_EQ(store.loadStatus(), std::nullopt);
    EXPECT_EQ(store.readRecovery(QUuid::createUuid()).error().kind, Kind::storageUnavailable);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// An empty transaction is enough to create the folder and the lock file, whose modes are checked
// before the file is used to block the store.
TEST_F(ConfigurationFileStoreTest, ATransactionCreatesThePrivateFolderAndExcludesASecondWriter) {
    ASSERT_OK(store.withTransaction([] { return std::expected<void, ConfigurationTransferError>(); }));
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(path(ConfigurationFileStore::lockFileName)).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const int other =
        ::open(QFile::encodeName(path(ConfigurationFileStore::lockFileName)).constData(), O_RDWR);
    ASSERT_GE(other, 0);
    // A flock belongs to the open file, not to the process, so this second descriptor competes
    // with the store even inside one program. That it succeeds also shows that the finished
    // transaction gave up its lock.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(store.recordFailure(QStringLiteral("Held.")).error().kind, Kind::storageUnavailable);
    EXPECT_EQ(store.loadStatus(), std::nullopt) << "nothing may be written without the lock";
    ::close(other);
    // Closing the descriptor released the lock, so the same call that was refused now succeeds.
    EXPECT_OK(store.recordFailure(QStringLiteral("Free.")));
}

// Creating the folder under the lock's name also creates the store folder above it, which the
// second half needs for its link.
TEST_F(ConfigurationFileStoreTest, ALockFileThatIsALinkOrAFolderIsRefused) {
    QDir().mkpath(path(ConfigurationFileStore::lockFileName));
    EXPECT_EQ(store.recordFailure(QStringLiteral("x")).error().kind, Kind::storageUnavailable);
    QDir(path(ConfigurationFileStore::lockFileName)).removeRecursively();
    writeFile(path(QStringLiteral("elsewhere")), {});
    // The link points to an ordinary, existing file. A lock opened through it would work, so the
    // refusal must come from the link itself.
    QFile::link(path(QStringLiteral("elsewhere")), path(ConfigurationFileStore::lockFileName));
    EXPECT_EQ(store.recordFailure(QStringLiteral("x")).error().kind, Kind::storageUnavailable);
}

// The fixture writes both files without the store, which shows that the reader depends on the
// format alone.
TEST_F(ConfigurationFileStoreTest, LoadsAPreparedImportAndItsRecoveryCopy) {
    const PendingConfiguration pending = prepareImport(folder);
    const auto loaded = store.loadPending();
    ASSERT_OK(loaded);
    ASSERT_TRUE(*loaded);
    EXPECT_EQ((*loaded)->id, pending.id);
    EXPECT_EQ((*loaded)->mutations, pending.mutations);
    const auto recovery = store.readRecovery(pending.id);
    ASSERT_OK(recovery);
    EXPECT_EQ(recovery->fingerprint, pending.baselineFingerprint);

    // A copy whose id is not the one asked for is refused.
    QFile::copy(path(ConfigurationFileStore::recoveryFileName(pending.id)),
                path(ConfigurationFileStore::recoveryFileName(
                    QUuid(QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}")))));
    // The file's name now carries one id while its content still carries the import's. The reader
    // compares the two, since a renamed copy could otherwise be restored as something else.
    EXPECT_EQ(
        store.readRecovery(QUuid(QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}"))).error().kind,
        Kind::invalid);
}

// Each step spoils one thing and leaves the others in order, so that the error can be traced to a
// single cause.
TEST_F(ConfigurationFileStoreTest, RefusesPendingFilesThatAreLinksOversizedOrInconsistent) {
    prepareImport(folder);
    // The valid record is moved and kept as the link's target, so its content would load. What is
    // refused is reaching it through a link.
    QFile::rename(path(ConfigurationFileStore::pendingFileName), path(QStringLiteral("real.json")));
    QFile::link(path(QStringLiteral("real.json")), path(ConfigurationFileStore::pendingFileName));
    EXPECT_EQ(store.loadPending().error().kind, Kind::storageUnavailable);

    // The link must go before the next file is written, because opening it for writing would
    // follow it and change real.json instead.
    QFile::remove(path(ConfigurationFileStore::pendingFileName));
    QFile big(path(ConfigurationFileStore::pendingFileName));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(ConfigurationFileStore::recordByteLimit + 1)); // sparse: nothing is read
    big.close();
    EXPECT_EQ(store.loadPending().error().kind, Kind::tooLarge);
    EXPECT_EQ(store.loadPending().error().message,
              QStringLiteral("The configuration exceeds the supported size limit of 24 MB. Nothing was changed."));

    // The record is otherwise complete; its baseline fingerprint alone is one short at the end.
    PendingConfiguration shortBaseline = makePending();
    shortBaseline.baselineFingerprint.chop(1);
    writeRecord(folder, ConfigurationFileStore::pendingFileName, shortBaseline.toJson());
    EXPECT_EQ(store.loadPending().error().kind, Kind::invalid);

    // Both lists lose the switcher's key and the fingerprints are computed from the shortened
    // lists. They therefore match, and the missing key is what makes the record invalid.
    PendingConfiguration missingKey = makePending(desiredValues().mid(1), baselineValues().mid(1));
    writeRecord(folder, ConfigurationFileStore::pendingFileName, missingKey.toJson());
    EXPECT_EQ(store.loadPending().error().kind, Kind::invalid);

    PendingConfiguration secondVersion = makePending();
    secondVersion.version = 2;
    writeRecord(folder, ConfigurationFileStore::pendingFileName, secondVersion.toJson());
    EXPECT_EQ(store.loadPending().error().kind, Kind::invalid);
}

// Checks the message at 8192 and 8193 characters, then the date, then the size of the whole file.
TEST_F(ConfigurationFileStoreTest, StatusReadsAreBounded) {
    QDir().mkpath(folder);
    QJsonObject status =
        ConfigurationTransferStatus{ConfigurationTransferStatus::State::applied,
                                    QDateTime::currentDateTimeUtc(), QString(8192, QLatin1Char('a'))}
            .toJson();
    writeRecord(folder, ConfigurationFileStore::statusFileName, status);
    EXPECT_OK(store.loadStatus());

    status.insert(QStringLiteral("message"), QString(8193, QLatin1Char('a')));
    writeRecord(folder, ConfigurationFileStore::statusFileName, status);
    EXPECT_EQ(store.loadStatus().error().kind, Kind::invalid);

    // Puts a valid message back, so that the date is the one remaining fault.
    status.insert(QStringLiteral("message"), QStringLiteral("Done."));
    // The stored date counts seconds from the start of 2001, which lies 978,307,200 seconds after
    // the Unix epoch. The first number is the start of the year 10000 in Unix time, so the stored
    // value is 252,423,993,600.
    status.insert(QStringLiteral("date"), 253'402'300'800.0 - 978'307'200.0); // year 10000
    writeRecord(folder, ConfigurationFileStore::statusFileName, status);
    EXPECT_EQ(store.loadStatus().error().kind, Kind::invalid);

    // One byte more than 16 KB. The size is judged before the content, since blanks alone would
    // otherwise be reported as invalid.
    writeFile(path(ConfigurationFileStore::statusFileName), QByteArray(16385, ' '));
    EXPECT_EQ(store.loadStatus().error().kind, Kind::tooLarge);
}

// The message depends on the source stored in the pending file, so the store has to read that file
// before it removes it.
TEST_F(ConfigurationFileStoreTest, FinishImportRecordsTheSourcesMessageAndRemovesThePendingFile) {
    prepareImport(folder,
                  makePending(desiredValues(), baselineValues(), PendingConfiguration::Source::rectangle));
    ASSERT_OK(store.finishApplied());
    EXPECT_FALSE(store.hasPending());
    EXPECT_EQ(status().state, ConfigurationTransferStatus::State::applied);
    EXPECT_EQ(status().message,
              QStringLiteral("Selected Rectangle shortcuts imported. Check their registration in "
                             "Settings → Shortcuts. Your other window settings are unchanged."));

    ASSERT_OK(store.finishApplied()); // nothing prepared any more: the general sentence
    EXPECT_EQ(status().message,
              QStringLiteral("Configuration imported. Imported rules remain paused. Review "
                             "mapped locations, shortcuts and hardware compatibility before use."));
    // Hidden files are listed as well, because the temporary names start with a dot. Two finished
    // transactions must leave none behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".transaction-")),
              QStringList{});
}

// An overlong failure text is shortened, not refused: 5000 characters go in and 4096 are kept, so
// the failure is still recorded.
TEST_F(ConfigurationFileStoreTest, RecordFailureKeepsTheFirst4096Characters) {
    ASSERT_OK(store.recordFailure(QString(5000, QLatin1Char('e'))));
    EXPECT_EQ(status().state, ConfigurationTransferStatus::State::failed);
    EXPECT_EQ(status().message.size(), 4096);
}

} // namespace
} // namespace talvorn
