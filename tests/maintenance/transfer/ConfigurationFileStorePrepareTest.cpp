/*
 * Checks how a configuration import is prepared on disk, and how it is listed, cancelled and read
 * back. A preparation runs inside a store transaction, which holds the folder's lock while the
 * import, a recovery copy of the current values and a status are written. The tests then look at
 * the folder through the store's readers and through plain directory listings, so both the records
 * and the leftovers are covered. Failures are produced by substituted file operations or by files
 * planted directly in the folder. The last test reads the same folder through a snapshot, which
 * gathers import, copies and status into one result.
 */
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "TALVORN/maintenance/transfer/ConfigurationFileSnapshot.h"

#include "tests/maintenance/transfer/ConfigurationFixtures.h"
#include "tests/maintenance/transfer/RecordingFileOps.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <sys/stat.h>
#include <sys/types.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Kind = ConfigurationTransferError::Kind;
using Source = PendingConfiguration::Source;
using State = ConfigurationTransferStatus::State;

// These sections own the four keys listed in baselineValues() and desiredValues(). The store
// refuses a set of values that lacks a key of its sections, so this list and those fixtures have
// to change together.
const QList<ConfigurationSection> importSections{ConfigurationSection::switcher, ConfigurationSection::utilities};

// Each test gets its own store over a folder that does not exist yet. Tests that plant files
// before the store has written anything must create the folder first.
class ConfigurationFileStorePrepareTest : public ::testing::Test {
protected:
    QString folder = temporaryFolder() + QStringLiteral("/TALVORN/Configuration");
    // The store shares this object, so a test can set a refusal on it after the store has been
    // built. It is declared before the store because members are initialised in order of
    // declaration.
    std::shared_ptr<RecordingFileOps> ops = std::make_shared<RecordingFileOps>();
    ConfigurationFileStore store{folder, ops};

    QString path(const QString& name) const { return folder + QLatin1Char('/') + name; }

    // Runs a preparation under the store's lock. The transaction's callback can answer only
    // success or an error, so the prepared import travels out through a captured optional. The
    // callback itself returns success even when the preparation is refused, which keeps a lock
    // failure apart from a refusal.
    std::expected<ConfigurationFileStore::Prepared, ConfigurationTransferError> prepare() const {
        std::optional<std::expected<ConfigurationFileStore::Prepared, ConfigurationTransferError>> result;
        const auto locked = store.withTransaction([&]() -> std::expected<void, ConfigurationTransferError> {
            result = store.prepare(desiredValues(), baselineValues(), Source::shared, importSections);
            return {};
        });
        // This check has to come before the dereference below: without the lock there may be no
        // result to unwrap.
        if (!locked)
            return std::unexpected(locked.error());
        return *result;
    }

    // Hidden entries are included so that lock and temporary files count too. Sorting makes two
    // listings comparable whatever order the directory gives.
    QStringList entries() const {
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    // A status that cannot be read and a status that is absent both come out as nullopt here.
    // Tests that care about the difference call loadStatus() themselves.
    std::optional<ConfigurationTransferStatus> status() const {
        const auto loaded = store.loadStatus();
        return loaded ? *loaded : std::nullopt;
    }

    // Copies written straight into the folder, `count` of them, one second apart.
    void addCopies(int count) {
        // The records bypass the store, so its limit on copies does not stop the setup.
        // makePending() draws a new id on each call, which gives each copy its own file name.
        for (int index = 0; index < count; ++index) {
            ConfigurationRecovery copy = makeRecovery(makePending());
            // Distinct times give the listing a definite order: with three copies the seconds end
            // in 000, 001 and 002, and the last one is the newest.
            copy.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + index, Qt::UTC);
            writeRecord(folder, ConfigurationFileStore::recoveryFileName(copy.id), copy.toJson());
        }
    }
};

// Follows one successful preparation through the three records it leaves and ties them together by
// id, time and fingerprint.
TEST_F(ConfigurationFileStorePrepareTest, PreparingLeavesTheImportItsCopyAndThePreparedStatus) {
    const auto prepared = prepare();
    ASSERT_OK(prepared);
    EXPECT_TRUE(prepared->statusRecorded);
    const auto pending = store.loadPending();
    ASSERT_OK(pending);
    ASSERT_TRUE(*pending);
    EXPECT_EQ((*pending)->id, prepared->pending.id);
    // The copy is stored under the import's own id, so the id returned by the preparation is
    // enough to find it.
    const auto copy = store.readRecovery(prepared->pending.id);
    ASSERT_OK(copy);
    EXPECT_EQ(copy->createdAt, (*pending)->createdAt);
    EXPECT_EQ(copy->sections, importSections);
    EXPECT_EQ(copy->values, baselineValues());
    // The import's baseline fingerprint is the fingerprint of the copied values. That links the
    // import to the state it was prepared against.
    EXPECT_EQ(copy->fingerprint, (*pending)->baselineFingerprint);
    ASSERT_TRUE(status());
    EXPECT_EQ(status()->state, State::prepared);
    EXPECT_EQ(status()->message, ConfigurationFileStore::preparedMessage);
    // The expected names stand in sorted order, as entries() returns them. A leftover temporary
    // file would appear as a fifth name and fail the comparison.
    EXPECT_EQ(entries(), (QStringList{ConfigurationFileStore::pendingFileName,
                                      ConfigurationFileStore::recoveryFileName(prepared->pending.id),
                                      ConfigurationFileStore::statusFileName, ConfigurationFileStore::lockFileName}))
        << "the folder holds its own files only";

    // Files 0600 in a 0700 folder.
    struct stat mode;
    // The mask in the next check drops the file type bits from st_mode and leaves the nine
    // permission bits.
    ASSERT_EQ(::stat(QFile::encodeName(path(ConfigurationFileStore::pendingFileName)).constData(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0600u);
}

// Covers two refusals: a second import while one stands, and values that do not match the chosen
// sections.
TEST_F(ConfigurationFileStorePrepareTest, PreparingIsRefusedWhileAnImportStandsOrForOtherKeys) {
    ASSERT_OK(prepare());
    const QStringList before = entries();
    EXPECT_EQ(prepare().error().kind, Kind::pendingExists);
    EXPECT_EQ(entries(), before) << "a refused preparation writes nothing";

    // The standing import has to go first, otherwise the next preparation could be refused for it
    // and the missing key would go untested.
    ASSERT_OK(store.cancelPending());
    // mid(1) drops the window switcher's key, so three of the four baseline keys remain. The
    // expectation sits inside the callback, and the result checked afterwards speaks for the
    // transaction alone.
    const auto locked = store.withTransaction([&]() -> std::expected<void, ConfigurationTransferError> {
        EXPECT_EQ(store.prepare(desiredValues(), baselineValues().mid(1), Source::shared, importSections)
                      .error()
                      .kind,
                  Kind::invalid);
        return {};
    });
    ASSERT_OK(locked);
}

// Twenty valid copies fill the allowance. Both ways of making another copy must then fail, each
// with wording that fits what the user was doing.
TEST_F(ConfigurationFileStorePrepareTest, TwentyCopiesRefuseAnImportWithItsOwnSentenceAndABackupAsTooLarge) {
    addCopies(20);
    const auto refused = prepare();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, QStringLiteral("TALVORN keeps up to 20 local recovery copies. Delete one "
                                                      "before preparing an import."));
    const auto backup = store.createRecovery(importSections, baselineValues());
    ASSERT_FALSE(backup);
    EXPECT_EQ(backup.error().kind, Kind::tooLarge);
    EXPECT_EQ(backup.error().message, QStringLiteral("TALVORN keeps up to 20 local recovery copies. Delete one before "
                                                     "making another. Nothing was changed."))
        << "twenty copies are no size";
    // The refusal must come before the import is written, or a preparation reported as failed
    // would still leave something to apply.
    EXPECT_FALSE(store.hasPending());
}

// The status is the last record to go into place, so when its rename fails the import and its copy
// are already there. The store has to take the import back before it reports the error.
TEST_F(ConfigurationFileStorePrepareTest, AFailedStatusWithdrawsTheImportUnderTheSameLock) {
    ops->refuse = QStringLiteral("rename status.json");
    const auto failed = prepare();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, Kind::storageUnavailable);
    EXPECT_FALSE(store.hasPending()) << "no import may apply at the next launch after a reported failure";
    EXPECT_EQ(store.listRecoveries()->size(), 1) << "the copy of the current values stays, listed";

}

// The withdrawal itself can fail as well. The import then still stands, so reporting a failure
// would be untrue: the store answers success and marks the status as not recorded.
TEST_F(ConfigurationFileStorePrepareTest, AnImportThatCannotBeWithdrawnIsReportedPreparedWithoutItsStatus) {
    // The status cannot be renamed into place, and then the import cannot be removed either.
    struct Stubborn final : ConfigurationFileOps {
        // Behaves like a failing system call, with -1 as the answer and the reason in errno. Other
        // names go to the real operation, so the import and its copy are still written.
        int renameAt(int folder, const QByteArray& from, const QByteArray& to) override {
            if (to == "status.json") {
                errno = EIO;
                return -1;
            }
            return ConfigurationFileOps::renameAt(folder, from, to);
        }
        // Refuses the removal of the import alone. Removing temporary files keeps working.
        int unlinkAt(int folder, const QByteArray& name) override {
            if (name == "pending.json") {
                errno = EIO;
                return -1;
            }
            return ConfigurationFileOps::unlinkAt(folder, name);
        }
    };
    // A second store over the same folder is needed because the fixture's store was built with
    // other file operations. For the same reason the fixture's prepare() cannot be used here.
    ConfigurationFileStore stubborn{folder, std::make_shared<Stubborn>()};
    std::optional<std::expected<ConfigurationFileStore::Prepared, ConfigurationTransferError>> result;
    ASSERT_OK(stubborn.withTransaction([&]() -> std::expected<void, ConfigurationTransferError> {
        result = stubborn.prepare(desiredValues(), baselineValues(), Source::shared, importSections);
        return {};
    }));
    ASSERT_TRUE(result);
    ASSERT_OK(*result);
    EXPECT_FALSE((*result)->statusRecorded);
    EXPECT_TRUE(stubborn.hasPending());
}

// The 300 planted files exceed the limit of 256 entries, so the folder cannot be listed until
// something clears them.
TEST_F(ConfigurationFileStorePrepareTest, StaleTemporaryFilesAreRemovedUnderTheLockBeforeListing) {
    QDir().mkpath(folder);
    for (int index = 0; index < 300; ++index)
        writeFile(path(ConfigurationFileStore::temporaryPrefix + QString::number(index)), "x");
    EXPECT_EQ(store.listRecoveries().error().kind, Kind::tooLarge) << "a reader takes no lock and removes nothing";
    // Preparing also has to count the existing copies. It succeeds here because the stale files
    // are removed once the lock is held, before that count.
    ASSERT_OK(prepare());
    EXPECT_EQ(entries().filter(ConfigurationFileStore::temporaryPrefix), QStringList{});
    EXPECT_OK(store.listRecoveries());
}

// Four results are expected from five files: three readable copies, one damaged copy, and a name
// without a valid id that is left out.
TEST_F(ConfigurationFileStorePrepareTest, CopiesAreListedNewestFirstWithDamagedOnesLast) {
    addCopies(3);
    const QUuid damaged = QUuid::createUuid();
    // The name carries a valid id but the content is cut off JSON. The id can therefore still be
    // shown although nothing else can be read.
    writeFile(path(ConfigurationFileStore::recoveryFileName(damaged)), "{");
    writeFile(path(QStringLiteral("recovery-not-a-uuid.json")), "{}");
    const auto listed = store.listRecoveries();
    ASSERT_OK(listed);
    ASSERT_EQ(listed->size(), 4);
    EXPECT_GT(*(*listed)[0].createdAt, *(*listed)[1].createdAt);
    EXPECT_GT(*(*listed)[1].createdAt, *(*listed)[2].createdAt);
    EXPECT_EQ((*listed)[3].id, damaged);
    EXPECT_EQ((*listed)[3].error, ConfigurationRecoverySummary::unreadableMessage);
    EXPECT_EQ((*listed)[3].createdAt, std::nullopt);

    // 257 entries of any kind are too many to list.
    for (int index = entries().size(); index < 257; ++index)
        writeFile(path(QStringLiteral("other-") + QString::number(index)), "x");
    // Five entries exist before the loop, which adds other-5 to other-256 and so reaches 257, one
    // more than the limit.
    const auto crowded = store.listRecoveries();
    ASSERT_FALSE(crowded);
    EXPECT_EQ(crowded.error().kind, Kind::tooLarge);
    EXPECT_EQ(crowded.error().message, QStringLiteral("The folder “%1” holds more than 256 files, more than TALVORN reads "
                                                      "there. Move out the files TALVORN did not put there. Nothing was "
                                                      "changed.")
                                           .arg(folder));
}

// While an import stands, its copy is the way back to the earlier values, so deletion is tied to
// the import's state.
TEST_F(ConfigurationFileStorePrepareTest, TheImportsCopyIsDeletedOnlyOnceTheImportIsCancelled) {
    const auto prepared = prepare();
    ASSERT_OK(prepared);
    EXPECT_EQ(store.deleteRecovery(prepared->pending.id).error().kind, Kind::pendingExists);
    ASSERT_OK(store.cancelPending());
    EXPECT_FALSE(store.hasPending());
    EXPECT_EQ(status()->state, State::cancelled);
    EXPECT_EQ(status()->message, ConfigurationFileStore::cancelledMessage);
    ASSERT_OK(store.deleteRecovery(prepared->pending.id));
    EXPECT_EQ(store.listRecoveries()->size(), 0);
    // Deleting a copy that is already gone is an error, not a silent success.
    EXPECT_EQ(store.deleteRecovery(prepared->pending.id).error().kind, Kind::storageUnavailable);

    // Cancelling with nothing prepared still records the outcome.
    ASSERT_OK(store.cancelPending());
    EXPECT_EQ(status()->state, State::cancelled);
}

// A backup is made without any import. It goes through the same check of its keys as a copy made
// by a preparation.
TEST_F(ConfigurationFileStorePrepareTest, ABackupIsANewCopyThatValidates) {
    const auto copy = store.createRecovery(importSections, baselineValues());
    ASSERT_OK(copy);
    const auto read = store.readRecovery(copy->id);
    ASSERT_OK(read);
    EXPECT_EQ(read->values, baselineValues());
    EXPECT_EQ(store.createRecovery(importSections, baselineValues().mid(1)).error().kind, Kind::invalid)
        << "a copy must hold every key of its sections";
}

TEST_F(ConfigurationFileStorePrepareTest, AFifoUnderARecordsNameIsRefusedWithoutWaiting) {
    QDir().mkpath(folder);
    // Opening a FIFO for reading normally blocks until a writer appears, so a careless open would
    // hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(ConfigurationFileStore::pendingFileName)).constData(), 0600), 0);
    EXPECT_EQ(store.loadPending().error().kind, Kind::storageUnavailable);
}

// The folder is damaged in two steps, and each snapshot must still deliver whatever remains
// readable.
TEST_F(ConfigurationFileStorePrepareTest, AStateReadingReportsEachUnreadablePartAndReadsTheRest) {
    const auto prepared = prepare();
    ASSERT_OK(prepared);
    const ConfigurationFileSnapshot good = ConfigurationFileSnapshot::read(store);
    EXPECT_EQ(good.message, std::nullopt);
    ASSERT_TRUE(good.pending);
    EXPECT_EQ(good.pending->id, prepared->pending.id);
    EXPECT_EQ(good.recoveries.size(), 1);
    EXPECT_TRUE(good.hasPreparedRecord);

    // Replaces the import's content but keeps the file. The snapshot then has no import to show,
    // yet hasPreparedRecord stays true because the file is still there.
    writeFile(path(ConfigurationFileStore::pendingFileName), "{");
    const ConfigurationFileSnapshot unreadable = ConfigurationFileSnapshot::read(store);
    EXPECT_EQ(unreadable.pending, std::nullopt);
    EXPECT_TRUE(unreadable.hasPreparedRecord) << "an unreadable import still blocks a new one";
    EXPECT_EQ(unreadable.message, ConfigurationFileSnapshot::unreadablePendingMessage);
    EXPECT_EQ(unreadable.recoveries.size(), 1);

    // A valid JSON array is still no status record, which has to be an object.
    writeFile(path(ConfigurationFileStore::statusFileName), "[]");
    for (int index = 0; index < 257; ++index)
        writeFile(path(QStringLiteral("other-") + QString::number(index)), "x");
    // Three parts fail now, and their sentences are joined with spaces in a fixed order: the
    // import, the listing with its reason, then the status.
    const ConfigurationFileSnapshot broken = ConfigurationFileSnapshot::read(store);
    // The crowded folder is named with what to do, as the Create Local Backup that meets it says.
    EXPECT_EQ(broken.message, ConfigurationFileSnapshot::unreadablePendingMessage + QLatin1Char(' ') +
                                  ConfigurationFileSnapshot::unlistableMessage + QLatin1Char(' ') +
                                  ConfigurationTransferError::tooManyFiles(folder, ConfigurationFileStore::entryLimit).message +
                                  QLatin1Char(' ') + ConfigurationFileSnapshot::unreadableStatusMessage);
    EXPECT_TRUE(broken.recoveries.isEmpty());
    EXPECT_EQ(broken.status, std::nullopt);
}

} // namespace
} // namespace talvorn
