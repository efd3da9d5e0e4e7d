/*
 * Checks what a start does with a prepared import: apply it, finish one already in force, leave it
 * alone, or record a failure and put the settings back. Most tests prepare the import on disk,
 * choose in-memory settings that count, log, corrupt or refuse writes, call
 * completeInterruptedImport() and then read the status and the settings. Stores over the same
 * folder share state only through its files, so a run through a failing store can be inspected
 * through the fixture's plain one. A second call in a test plays the next start.
 */
#include "TALVORN/shell/entry/InterruptedImport.h"

#include "platform/testing/FakeDefaults.h"
#include "tests/shell/entry/SabotagedDefaults.h"
#include "tests/maintenance/transfer/ConfigurationFixtures.h"
#include "tests/maintenance/transfer/RecordingFileOps.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;

// A recorded message is this prefix, a description, an optional note and the suffix. The suffix
// and the note bring their own leading space, so the parts are joined without a separator.
const QString failurePrefix = QStringLiteral("Import was not completed. ");
const QString failureSuffix = QStringLiteral(
    " Review or cancel the prepared import in Configuration. Its local recovery copy has been kept.");


// In-memory defaults that write into `log` when the domain is written and when it is made durable.
class RecordingDefaults final : public platform::Defaults {
public:
    // The log is shared with the file operations of the store, so settings writes and file steps
    // land in one list and their order can be compared. It must not be null.
    RecordingDefaults(const QVariantMap& initial, std::shared_ptr<QStringList> log)
        : m_inner(initial)
        , m_log(std::move(log)) {}

    std::optional<QVariant> value(const QString& key) const override { return m_inner.value(key); }
    // Single-key writes pass through without a log entry; the ordering test looks only at the
    // whole-domain write and its flush.
    std::expected<void, platform::PlatformError> setValue(const QString& key, const QVariant& value) override {
        return m_inner.setValue(key, value);
    }
    std::expected<void, platform::PlatformError> remove(const QString& key) override { return m_inner.remove(key); }
    QVariantMap persistentDomain() const override { return m_inner.persistentDomain(); }
    std::expected<void, platform::PlatformError> setPersistentDomain(const QVariantMap& domain) override {
        // Logged before the call, so the entry marks the attempt and appears even if the write
        // fails.
        m_log->append(QStringLiteral("domain written"));
        return m_inner.setPersistentDomain(domain);
    }
    std::expected<void, platform::PlatformError> synchronize() override { return m_inner.synchronize(); }
    std::expected<void, platform::PlatformError> makeDurable() override {
        m_log->append(QStringLiteral("domain durable"));
        return m_inner.makeDurable();
    }

private:
    platform::FakeDefaults m_inner;
    std::shared_ptr<QStringList> m_log;
};

class InterruptedImportTest : public ::testing::Test {
protected:
    // A subfolder that does not exist yet, which lets a test prove that a start creates nothing.
    // It has to be declared before the store built from it.
    QString folder = temporaryFolder() + QStringLiteral("/Configuration");
    ConfigurationFileStore store{folder};

    QString path(const QString& name) const { return folder + QLatin1Char('/') + name; }

    // An unreadable status fails the test, while a missing one is an ordinary empty result. The
    // file is read anew on each call, so a test sees the latest record.
    std::optional<ConfigurationTransferStatus> status() const {
        const auto loaded = store.loadStatus();
        EXPECT_OK(loaded);
        return loaded ? *loaded : std::nullopt;
    }

    // Compares the whole text, so an unexpected note also fails: calling it without one asserts
    // that restoring was either not needed or confirmed.
    void expectFailure(const QString& description, const QString& note = {}) const {
        const auto recorded = status();
        ASSERT_TRUE(recorded);
        EXPECT_EQ(recorded->state, ConfigurationTransferStatus::State::failed);
        EXPECT_EQ(recorded->message, failurePrefix + description + note + failureSuffix);
        EXPECT_TRUE(store.hasPending()) << "a failed import stays prepared";
    }
};

// Even the store folder must stay absent, so a start without an import may not create it just to
// take the lock.
TEST_F(InterruptedImportTest, WithoutAPendingImportNothingIsTouched) {
    platform::FakeDefaults defaults(baselineDomain());
    completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(defaults.writeCount(), 0);
}

// Both overrides add to one total: a path query followed by opening the folder would give 2 and
// fail.
TEST_F(InterruptedImportTest, AStartWithNothingPreparedCostsOneStatusQuery) {
    struct Counting final : ConfigurationFileOps {
        int calls = 0;
        int statusOfPath(const QByteArray& path, struct stat* status) override {
            ++calls;
            return ConfigurationFileOps::statusOfPath(path, status);
        }
        int openFolder(const QByteArray& path) override {
            ++calls;
            return ConfigurationFileOps::openFolder(path);
        }
    };
    // Held here as well as by the temporary store, so the count can be read once that store is
    // gone.
    const auto ops = std::make_shared<Counting>();
    platform::FakeDefaults defaults(baselineDomain());
    completeInterruptedImport(defaults, ConfigurationFileStore(folder, ops), &ConfigurationMutation::validateChanges);
    EXPECT_EQ(ops->calls, 1);
    EXPECT_EQ(defaults.writeCount(), 0);
}

// The whole domain is compared, not only the import's keys, so a setting lost by the transaction
// would show.
TEST_F(InterruptedImportTest, AppliesThePendingImportAsOneTransaction) {
    const PendingConfiguration pending = prepareImport(folder);
    platform::FakeDefaults defaults(baselineDomain());
    completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);

    EXPECT_EQ(defaults.persistentDomain(), desiredDomain());
    EXPECT_FALSE(store.hasPending());
    ASSERT_TRUE(status());
    EXPECT_EQ(status()->state, ConfigurationTransferStatus::State::applied);
    EXPECT_TRUE(QFileInfo::exists(path(ConfigurationFileStore::recoveryFileName(pending.id))));

    // A later start finds nothing to do.
    const int writes = defaults.writeCount();
    // Plays the next start. The count is compared with the one just taken, since the first start
    // has legitimately written.
    completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);
    EXPECT_EQ(defaults.writeCount(), writes);
}

// The order matters if the machine stops in between. A status of applied ahead of durable settings
// could announce values that were then lost, and removing the pending file ahead of the status
// would leave nothing for a later start to finish.
TEST_F(InterruptedImportTest, TheDomainIsDurableBeforeTheStatusSaysAppliedAndThePendingFileGoesLast) {
    prepareImport(folder);
    const auto log = std::make_shared<QStringList>();
    const ConfigurationFileStore recorded(folder, std::make_shared<RecordingFileOps>(log));
    RecordingDefaults defaults(baselineDomain(), log);
    completeInterruptedImport(defaults, recorded, &ConfigurationMutation::validateChanges);
    ASSERT_EQ(defaults.persistentDomain(), desiredDomain());

    // A missing entry gives -1. Once this index is known to be 0 or more, the chain of comparisons
    // below also proves that the rename, the removal and the flush took place.
    const qsizetype durable = log->indexOf(QStringLiteral("domain durable"));
    const qsizetype status = log->indexOf(QStringLiteral("rename status.json"));
    const qsizetype unlinked = log->indexOf(QStringLiteral("unlink pending.json"));
    // Searched from the removal onwards, because the folder may also be flushed earlier and those
    // entries read the same.
    const qsizetype synced = log->indexOf(QStringLiteral("sync folder"), unlinked);
    ASSERT_GE(durable, 0) << log->join(u", ").toStdString();
    EXPECT_LT(log->indexOf(QStringLiteral("domain written")), durable);
    EXPECT_LT(durable, status);
    EXPECT_LT(status, unlinked);
    EXPECT_LT(unlinked, synced);
    EXPECT_EQ(synced, log->size() - 1) << "the folder flush is the last step";
}

// The settings begin at the desired values, as after a start that died once it had written them.
// This start wrote nothing itself, so a refused status rename must neither roll the values back
// nor record a failure; the pending file stays, and the next start completes the record.
TEST_F(InterruptedImportTest, BookkeepingThatFailsWhileTheImportIsInForceIsRetriedNotRecordedAsFailed) {
    prepareImport(folder);
    const auto ops = std::make_shared<RecordingFileOps>();
    ops->refuse = QStringLiteral("rename status.json");
    const ConfigurationFileStore failing(folder, ops);
    platform::FakeDefaults defaults(desiredDomain());
    completeInterruptedImport(defaults, failing, &ConfigurationMutation::validateChanges);
    EXPECT_FALSE(status()) << "the imported values are in force: nothing may call the import failed";
    EXPECT_TRUE(store.hasPending());
    EXPECT_EQ(defaults.writeCount(), 0);

    completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);
    ASSERT_TRUE(status());
    EXPECT_EQ(status()->state, ConfigurationTransferStatus::State::applied);
    EXPECT_FALSE(store.hasPending());
}

// Stands for a crash between the settings write and the bookkeeping: matching values are taken as
// already applied.
TEST_F(InterruptedImportTest, ChangesAlreadyInPlaceOnlyFinishTheBookkeeping) {
    prepareImport(folder);
    platform::FakeDefaults defaults(desiredDomain());
    completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);
    EXPECT_EQ(defaults.writeCount(), 0) << "the domain must not be written a second time";
    EXPECT_FALSE(store.hasPending());
    EXPECT_EQ(status()->state, ConfigurationTransferStatus::State::applied);
}

// One setting gets a value from neither side of the import, so the current values are no longer
// the reviewed ones, and applying would overwrite the user's edit.
TEST_F(InterruptedImportTest, ASettingChangedSinceTheReviewFailsAndChangesNothing) {
    prepareImport(folder);
    QVariantMap edited = baselineDomain();
    edited.insert(QStringLiteral("talvorn.textActions.transform.v1"), QStringLiteral("lowercase"));
    platform::FakeDefaults defaults(edited);
    completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);

    // Spelled out in full instead of using the shared prefix and suffix, so this test also pins
    // their wording.
    EXPECT_EQ(
        status()->message,
        QStringLiteral("Import was not completed. Settings changed after the import was reviewed. Review the "
                       "import again before applying it. Review or cancel the prepared import in "
                       "Configuration. Its local recovery copy has been kept."));
    EXPECT_TRUE(store.hasPending());
    EXPECT_EQ(defaults.persistentDomain(), edited);
    EXPECT_EQ(defaults.writeCount(), 0);
}

// The pending file is still there and the settings are at the baseline, so only the failed status
// holds the import back. The unchanged message shows that the record was not rewritten either.
TEST_F(InterruptedImportTest, AFailedImportIsNeverRetried) {
    prepareImport(folder);
    ASSERT_OK(store.recordFailure(QStringLiteral("Earlier failure.")));
    platform::FakeDefaults defaults(baselineDomain());
    completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);
    EXPECT_EQ(status()->message, QStringLiteral("Earlier failure."));
    EXPECT_EQ(defaults.writeCount(), 0);
}

// Differs from an ordinary failed import, whose record is left as it was: here the rejection comes
// first, so each start writes the failure again with a new date.
TEST_F(InterruptedImportTest, ARejectedChangeListIsReportedAgainAtEveryStart) {
    prepareImport(folder);
    platform::FakeDefaults defaults(baselineDomain());
    const ConfigurationChangeValidator rejecting = [](const ConfigurationMutation::List&) {
        return std::expected<void, ConfigurationTransferError>(std::unexpect,
                                                               ConfigurationTransferError::invalid());
    };
    completeInterruptedImport(defaults, store, rejecting);
    expectFailure(ConfigurationTransferError::invalid().message);
    const QDateTime first = status()->date;
    // The comparison needs a strictly later date, so the two records are kept apart in time.
    QThread::msleep(20);
    completeInterruptedImport(defaults, store, rejecting);
    EXPECT_GT(status()->date, first) << "the validator runs before the failed status is looked at";
    EXPECT_EQ(defaults.writeCount(), 0);
}

// The sabotage drops a key from what was written, so the settings do not match the import when
// checked. No note is expected in the message, which means the rollback itself was confirmed.
TEST_F(InterruptedImportTest, AWriteThatDoesNotVerifyRestoresTheWholeDomain) {
    prepareImport(folder);
    SabotagedDefaults defaults(baselineDomain());
    defaults.sabotage = [](QVariantMap& written) {
        written.remove(QStringLiteral("talvorn.rename.options.v1"));
    };
    completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);
    expectFailure(ConfigurationTransferError::storageUnavailable().message);
    EXPECT_EQ(defaults.persistentDomain(), baselineDomain());
}

// Here this start wrote the settings itself, so a failure in the bookkeeping rolls them back,
// unlike the case where they were already in force beforehand.
TEST_F(InterruptedImportTest, AFailureWhileFinishingRestoresTheWholeDomain) {
    prepareImport(folder);
    SabotagedDefaults defaults(baselineDomain());
    // The pending file turns into something that is no regular file once the settings are written.
    defaults.sabotage = [this](QVariantMap&) {
        // The file has to go first, as a folder cannot be made under a name that is taken.
        QFile::remove(path(ConfigurationFileStore::pendingFileName));
        QDir().mkpath(path(ConfigurationFileStore::pendingFileName));
    };
    completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);
    EXPECT_EQ(defaults.persistentDomain(), baselineDomain());
    // The state is checked directly, because expectFailure() would also ask for a pending import
    // and that name now belongs to a folder.
    ASSERT_TRUE(status());
    EXPECT_EQ(status()->state, ConfigurationTransferStatus::State::failed);
}

// Refused writes hit both the import and the attempt to undo it, so the message gains the note
// about restoring. The text of the platform error does not appear in it.
TEST_F(InterruptedImportTest, ARestoreThatCannotBeConfirmedSaysSo) {
    prepareImport(folder);
    platform::FakeDefaults defaults(baselineDomain());
    defaults.failWrites(platform::PlatformError{QStringLiteral("The disk is full.")});
    completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);
    expectFailure(
        ConfigurationTransferError::storageUnavailable().message,
        QStringLiteral(" Restoring previous settings could not be confirmed. Use the local recovery copy "
                       "to review them."));
}

TEST_F(InterruptedImportTest, ALockHeldElsewhereAppliesNothingUntilItIsFree) {
    prepareImport(folder);
    // flock conflicts between separate opens of a file even within one process, so this descriptor
    // can play another running instance. O_CREAT covers a lock file that does not exist yet.
    const int other = ::open(QFile::encodeName(path(ConfigurationFileStore::lockFileName)).constData(),
                             O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    platform::FakeDefaults defaults(baselineDomain());
    completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);
    EXPECT_EQ(defaults.writeCount(), 0);
    EXPECT_FALSE(status()) << "the failure cannot be recorded without the lock either";
    ::close(other);

    // Since no failure was recorded, the import is still open and this start applies it.
    completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);
    EXPECT_EQ(defaults.persistentDomain(), desiredDomain());
}

// Each case damages a freshly prepared store and names the description that must be reported. The
// settings sit at the baseline, so an import that slipped through would show as a write.
TEST_F(InterruptedImportTest, UnsafeOrOversizedStoreFilesAreRefused) {
    struct Case {
        const char* name;
        std::function<void()> damage;
        QString description;
    };
    const QList<Case> cases{
        {"pending file is a link",
         [this] {
             // The link leads to the intact record, so the content is valid and only the kind of
             // file can cause the refusal.
             QFile::rename(path(ConfigurationFileStore::pendingFileName), path(QStringLiteral("moved.json")));
             QFile::link(path(QStringLiteral("moved.json")), path(ConfigurationFileStore::pendingFileName));
         },
         ConfigurationTransferError::storageUnavailable().message},
        {"pending file too large",
         [this] {
             QFile big(path(ConfigurationFileStore::pendingFileName));
             big.open(QIODevice::ReadWrite);
             // One byte past the limit, which catches a comparison that is off by one.
             big.resize(ConfigurationFileStore::recordByteLimit + 1);
         },
         ConfigurationTransferError::tooLarge(ConfigurationFileStore::recordByteLimit).message},
        {"pending file is not JSON",
         [this] { writeFile(path(ConfigurationFileStore::pendingFileName), "{\"version\":1,"); },
         ConfigurationTransferError::undecodable().message},
        {"lock file is a folder", [this] { QDir().mkpath(path(ConfigurationFileStore::lockFileName)); },
         ConfigurationTransferError::storageUnavailable().message},
        {"a key that is not transferable",
         [this] {
             PendingConfiguration pending = makePending();
             pending.mutations.append(change(QStringLiteral("talvorn.enabledModules"), std::nullopt));
             // Recomputed over the extended list, so the record agrees with itself and the refusal
             // is due to the key, not to a fingerprint that does not match.
             pending.desiredFingerprint = *ConfigurationMutation::fingerprint(pending.mutations);
             writeRecord(folder, ConfigurationFileStore::pendingFileName, pending.toJson());
         },
         ConfigurationTransferError::invalid().message},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Clears the status of the previous case as well; a failure left behind could be mistaken
        // for the one this case has to produce.
        QDir(folder).removeRecursively();
        prepareImport(folder);
        each.damage();
        platform::FakeDefaults defaults(baselineDomain());
        completeInterruptedImport(defaults, store, &ConfigurationMutation::validateChanges);
        EXPECT_EQ(defaults.writeCount(), 0);
        // Recording a failure takes the lock too, so the case that replaces the lock file with a
        // folder can leave no status, and the message check is skipped for it.
        if (QFileInfo(path(ConfigurationFileStore::lockFileName)).isDir()) {
            EXPECT_FALSE(status()) << "no status can be written without the lock";
            continue;
        }
        const auto recorded = status();
        ASSERT_TRUE(recorded);
        // No note about restoring is expected: the refusal comes before any settings write, so
        // there is nothing to undo.
        EXPECT_EQ(recorded->message, failurePrefix + each.description + failureSuffix);
    }
}

} // namespace
} // namespace talvorn
