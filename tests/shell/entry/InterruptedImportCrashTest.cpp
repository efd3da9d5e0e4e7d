// A start applying a prepared settings import is killed before each of its file and settings writes,
// on the path that succeeds and on the one that fails and restores, and at random moments. Whatever
// the moment, the settings open with the import's keys exactly at their baseline or their desired
// values and every other key untouched, and a normal start afterwards ends applied or failed cleanly.
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "tests/maintenance/transfer/ConfigurationFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using State = ConfigurationTransferStatus::State;

// Applied to the start and to the end of the runner separately, so a hung run is reported after
// about a minute instead of stalling the suite.
constexpr int runnerDeadlineMilliseconds = 30'000;

// The import runs in a child process because SIGKILL runs no destructors: what is left afterwards
// is only what the child had put on disk, and this process inspects that.
class InterruptedImportCrashTest : public ::testing::Test {
protected:
    // Declared before the two folders below, which are built from it; members are initialised in
    // declaration order.
    QString root = temporaryFolder();
    QString storeFolder = root + QStringLiteral("/data/TALVORN/Configuration");
    QString settingsFolder = root + QStringLiteral("/config/TALVORN");
    // Set by lay(), which has to run first: the keys read back and the name of the recovery copy
    // come from here.
    PendingConfiguration pending;
    // Fingerprints over the import's keys alone, so settingsState() can recognise either complete
    // set of values with one comparison.
    QString baseline = *ConfigurationMutation::fingerprint(baselineValues());
    QString desired = *ConfigurationMutation::fingerprint(desiredValues());

    // A settings database at the baseline, and the import prepared beside its recovery copy.
    void lay() {
        // Both trees go, since the loops call lay() again and again: a failed status left by the
        // previous round would keep the next run from applying anything.
        QDir(root + QStringLiteral("/data")).removeRecursively();
        QDir(root + QStringLiteral("/config")).removeRecursively();
        {
            // The block ends this connection before the runner opens the same folder.
            platform::DefaultsSqlite database(settingsFolder);
            ASSERT_OK(database.setPersistentDomain(baselineDomain()));
        }
        pending = prepareImport(storeFolder);
    }

    // The operations count stays at -1 when the runner printed no number, as when it died before
    // its last step.
    struct Run {
        bool killed = false;
        int exitCode = -1;
        long operations = -1;
    };

    // With killAt the child kills itself at an exact operation; with killAfterMilliseconds it is
    // killed from outside wherever it happens to be. With neither it runs to its end.
    Run run(std::optional<long> killAt, bool failStatus, std::optional<int> killAfterMilliseconds = {}) {
        QProcess runner;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (killAt)
            environment.insert(QStringLiteral("TALVORN_TEST_KILL_AT_OP"), QString::number(*killAt));
        // The runner only asks whether this variable exists, so even the value "0" would switch
        // the failure on. It is left out entirely for the succeeding path.
        if (failStatus)
            environment.insert(QStringLiteral("TALVORN_TEST_FAIL_STATUS"), QStringLiteral("1"));
        // A killed sanitised child must not spend the loop's time writing reports.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        runner.setProcessEnvironment(environment);
        runner.start(QStringLiteral(TALVORN_IMPORT_CRASH_RUNNER), {storeFolder, settingsFolder});
        EXPECT_TRUE(runner.waitForStarted(runnerDeadlineMilliseconds)) << "the runner did not start";
        // The delay counts from the confirmed start. A runner that has already ended by then is
        // unaffected, and its run is reported as not killed.
        if (killAfterMilliseconds) {
            QThread::msleep(ulong(*killAfterMilliseconds));
            runner.kill();
        }
        EXPECT_TRUE(runner.waitForFinished(runnerDeadlineMilliseconds)) << "the runner did not end in time";
        Run result;
        // Qt reports a process ended by a signal as a crash, which separates a kill from a runner
        // that returned an error code.
        result.killed = runner.exitStatus() == QProcess::CrashExit;
        result.exitCode = runner.exitCode();
        bool parsed = false;
        // A failed parse yields 0, which would look like a run without operations, hence the
        // separate flag.
        result.operations = runner.readAllStandardOutput().trimmed().toLong(&parsed);
        if (!parsed)
            result.operations = -1;
        return result;
    }

    QStringList importKeys() const {
        QStringList keys;
        for (const ConfigurationMutation& mutation : pending.mutations)
            keys.append(mutation.key);
        return keys;
    }

    // What the settings hold for the import's keys: "baseline", "desired" or "mixed".
    QString settingsState() const {
        platform::DefaultsSqlite database(settingsFolder);
        // A key the import may not carry stands for the settings it must leave alone; a
        // whole-domain write that lost it would show here.
        EXPECT_EQ(database.value(QStringLiteral("talvorn.enabledModules")),
                  baselineDomain().value(QStringLiteral("talvorn.enabledModules")))
            << "a key outside the import changed";
        const auto current = ConfigurationMutation::currentValues(importKeys(), database);
        EXPECT_OK(current);
        if (!current)
            return QStringLiteral("unreadable");
        const QString fingerprint = *ConfigurationMutation::fingerprint(*current);
        // If one key is new and another still old, the fingerprint matches neither side, so a
        // half-applied import reads as "mixed".
        return fingerprint == baseline  ? QStringLiteral("baseline")
               : fingerprint == desired ? QStringLiteral("desired")
                                        : QStringLiteral("mixed");
    }

    // Must come before expectSettledAfterNormalStart(), whose extra run completes the import and
    // so hides what the crash left.
    void expectConsistentAfterCrash(const QString& moment) {
        SCOPED_TRACE(moment.toStdString());
        const QString state = settingsState();
        EXPECT_TRUE(state == QStringLiteral("baseline") || state == QStringLiteral("desired")) << state.toStdString();

        static const QSet<QString> own{ConfigurationFileStore::pendingFileName,
                                       ConfigurationFileStore::statusFileName,
                                       ConfigurationFileStore::lockFileName};
        // Temporary files are accepted because a kill can fall between creating one and renaming
        // it into place. Hidden entries are listed so that they are judged too.
        for (const QString& name : QDir(storeFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            EXPECT_TRUE(own.contains(name) || name == ConfigurationFileStore::recoveryFileName(pending.id) ||
                        name.startsWith(ConfigurationFileStore::temporaryPrefix))
                << "a file the store does not own: " << name.toStdString();

        // A crash before the first status write leaves no status; loadStatus() then succeeds with
        // an empty optional, so only success is asked for here.
        const ConfigurationFileStore store(storeFolder);
        EXPECT_OK(store.readRecovery(pending.id)) << "the recovery copy must survive every crash";
        EXPECT_OK(store.loadStatus()) << "the status file must stay readable";

        const QByteArray lockPath = QFile::encodeName(storeFolder + QLatin1Char('/') + ConfigurationFileStore::lockFileName);
        const int lock = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
        if (lock >= 0) {
            // The kernel drops a flock when the last descriptor of its owner closes, which death
            // by SIGKILL includes. LOCK_NB turns a lock still held into a failure instead of a
            // hang.
            EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0) << "the lock must die with the process";
            ::close(lock);
        }
    }

    void expectSettledAfterNormalStart(const QString& moment) {
        SCOPED_TRACE(moment.toStdString());
        const Run rerun = run(std::nullopt, false);
        ASSERT_FALSE(rerun.killed);
        ASSERT_EQ(rerun.exitCode, 0);
        const ConfigurationFileStore store(storeFolder);
        const auto status = store.loadStatus();
        ASSERT_OK(status);
        ASSERT_TRUE(*status);
        const QString state = settingsState();
        // Both ends are legal. A run killed after it recorded a failure stays failed, because a
        // failed import is not retried; one killed earlier can still be applied.
        if ((*status)->state == State::applied) {
            EXPECT_EQ(state, QStringLiteral("desired"));
            EXPECT_FALSE(store.hasPending());
        } else {
            EXPECT_EQ((*status)->state, State::failed);
            EXPECT_EQ(state, QStringLiteral("baseline"));
            EXPECT_TRUE(store.hasPending());
            EXPECT_OK(store.readRecovery(pending.id));
        }
    }

    // Every crash point of one path: the count of a whole run, then a killed run before each.
    void crashAtEveryStep(bool failStatus) {
        lay();
        const Run whole = run(std::nullopt, failStatus);
        ASSERT_EQ(whole.exitCode, 0);
        ASSERT_GT(whole.operations, 4) << "the runner made no writes to count";
        // Operations count from 1, and 0 means no kill. If the whole run makes 12 operations,
        // steps 1 to 12 each die before their operation, while a step 13 would never be reached.
        for (long step = 1; step <= whole.operations; ++step) {
            const QString moment = QStringLiteral("killed before operation %1 of %2%3")
                                       .arg(step)
                                       .arg(whole.operations)
                                       .arg(failStatus ? QStringLiteral(" on the failing path") : QString());
            lay();
            const Run killed = run(step, failStatus);
            // A run that survives made fewer operations than the whole run did, so the count no
            // longer covers the path.
            ASSERT_TRUE(killed.killed) << moment.toStdString();
            expectConsistentAfterCrash(moment);
            expectSettledAfterNormalStart(moment);
            // A fatal assertion inside a helper only leaves that helper; this check carries the
            // stop into the loop.
            if (HasFatalFailure())
                return;
        }
    }
};

// The runner refuses only the first rename onto the status file, so the later one that records the
// failure goes through.
TEST_F(InterruptedImportCrashTest, AWholeRunAppliesAndAFailingOneRestores) {
    lay();
    ASSERT_EQ(run(std::nullopt, false).exitCode, 0);
    EXPECT_EQ(settingsState(), QStringLiteral("desired"));
    lay();
    ASSERT_EQ(run(std::nullopt, true).exitCode, 0);
    EXPECT_EQ(settingsState(), QStringLiteral("baseline"));
    const auto status = ConfigurationFileStore(storeFolder).loadStatus();
    ASSERT_OK(status);
    ASSERT_TRUE(*status);
    EXPECT_EQ((*status)->state, State::failed);
}

TEST_F(InterruptedImportCrashTest, AKillBeforeAnyStepOfTheSucceedingPathLeavesOldOrNewValues) {
    crashAtEveryStep(false);
}

// The count includes the restoring writes, so kills land inside the rollback too. The start that
// follows is not made to fail and may therefore apply the import.
TEST_F(InterruptedImportCrashTest, AKillBeforeAnyStepOfTheRestoringPathLeavesOldOrNewValues) {
    crashAtEveryStep(true);
}

// Unlike the counted steps, these kills can land inside an operation. The fixed seed repeats the
// delays and the choice of path, though the point reached still depends on the machine's speed.
TEST_F(InterruptedImportCrashTest, AKillAtARandomMomentLeavesOldOrNewValues) {
    QRandomGenerator random(83);
    for (int attempt = 0; attempt < 30; ++attempt) {
        // A whole run takes about a tenth of a second, start-up included.
        const int delay = int(random.bounded(120));
        const bool failStatus = random.bounded(2) == 1;
        const QString moment = QStringLiteral("killed after %1 ms%2").arg(delay).arg(failStatus ? " on the failing path" : "");
        lay();
        // The result is ignored: a run that finished before its delay must satisfy the same
        // checks.
        run(std::nullopt, failStatus, delay);
        expectConsistentAfterCrash(moment);
        expectSettledAfterNormalStart(moment);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace talvorn
