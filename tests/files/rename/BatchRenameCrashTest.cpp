// Batch rename killed with SIGKILL at seeded random moments of a 200-file batch and of its undo: no
// file is lost, changed or duplicated, each stands under its old or its new name, the record on disk
// is at most one file behind the disk, a new batch is refused while the record is open, and undo in
// a fresh process (killed too, then run again) brings every old name back.

#include "TALVORN/files/rename/BatchRenameEngine.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>

#include <algorithm>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>
#include <cstdio>
#include <random>
#include <sys/stat.h>

namespace talvorn::files {
namespace {

constexpr int fileCount = 200;

// Each round renames up to 200 files with every step synced to disk: a few rounds by default, and
// as many as TALVORN_RENAME_CRASH_ROUNDS asks for (50 for the full run).
int rounds() {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("TALVORN_RENAME_CRASH_ROUNDS", &ok);
    return ok && asked > 0 ? asked : 3;
}

struct Item {
    QString name;
    QByteArray digest;
};

// Every entry of the folder by inode: its name and the SHA-256 of its bytes.
QMap<quint64, Item> contents(const QString& folder) {
    QMap<quint64, Item> items;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString path = folder + QLatin1Char('/') + name;
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        items.insert(quint64(status.st_ino), {name, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)});
    }
    return items;
}

// Runs the runner, killing it `afterReady` microseconds after it said READY (never, when negative).
// Answers the microseconds from READY to the end of a run that was not killed.
qint64 run(const QString& folder, const QString& record, const char* mode, qint64 afterReady,
           const QString& killAt = {}) {
    QProcess process;
    QStringList arguments{folder, record, QString::fromLatin1(mode)};
    if (!killAt.isEmpty())
        arguments.append(killAt);
    process.start(QStringLiteral(TALVORN_RENAME_CRASH_RUNNER), arguments);
    EXPECT_TRUE(process.waitForStarted(30000));
    QByteArray said;
    QElapsedTimer sinceReady;
    while (!said.contains("READY") && !said.contains("NONE") && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(30000);
        said += process.readAllStandardOutput();
    }
    sinceReady.start();
    if (afterReady >= 0 && said.contains("READY")) {
        QThread::usleep(afterReady);
        process.kill();
    }
    EXPECT_TRUE(process.waitForFinished(60000));
    return sinceReady.nsecsElapsed() / 1000;
}

class BatchRenameCrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing::temporaryFolder();
        folder = root + "/Batch";
        record = root + "/state/LastRename.json";
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int index = 0; index < fileCount; ++index) {
            QFile file(folder + QStringLiteral("/file %1.txt").arg(index));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::number(index) + QByteArray(index % 7 * 100, 'x'));
        }
        original = contents(folder);
        ASSERT_EQ(original.size(), fileCount);
    }

    // The same files, each under its old or its new name; answers how many have the new one.
    int checkFiles() {
        const QMap<quint64, Item> now = contents(folder);
        EXPECT_EQ(now.size(), fileCount);
        int renamed = 0;
        for (auto it = original.constBegin(); it != original.constEnd(); ++it) {
            const auto found = now.constFind(it.key());
            if (found == now.constEnd()) {
                ADD_FAILURE() << "lost " << it->name.toStdString();
                continue;
            }
            EXPECT_EQ(found->digest, it->digest) << it->name.toStdString();
            const bool asNew = found->name == QStringLiteral("new-") + it->name;
            EXPECT_TRUE(asNew || found->name == it->name) << found->name.toStdString();
            renamed += asNew;
        }
        return renamed;
    }

    // The record, read by a fresh store, is at most one file behind what the disk shows.
    std::optional<RenameReceipt> checkRecord() {
        const auto loaded = RenameRecordStore(record).load();
        EXPECT_TRUE(loaded.has_value());
        if (!loaded || !*loaded)
            return std::nullopt;
        const QMap<quint64, Item> now = contents(folder);
        QMap<QString, quint64> byName;
        for (auto it = now.constBegin(); it != now.constEnd(); ++it)
            byName.insert(it->name, it.key());
        int inFlight = 0;
        for (const RenameReceiptItem& item : (*loaded)->items) {
            const bool onDiskNew = byName.contains(item.entry.proposedName);
            const bool recordNew = item.outcome == RenameOutcome::renamed;
            const bool recordOld = item.outcome == RenameOutcome::pending || item.outcome == RenameOutcome::undone;
            if ((onDiskNew && recordOld) || (!onDiskNew && recordNew) || item.outcome == RenameOutcome::uncertain)
                ++inFlight;
        }
        EXPECT_LE(inFlight, 1);
        return *loaded;
    }

    QString root;
    QString folder;
    QString record;
    QMap<quint64, Item> original;
};

TEST_F(BatchRenameCrashTest, SeededKillsDuringABatchAndItsUndoLoseNothingAndUndoConverges) {
    // One whole batch and its undo unkilled, to learn how long the work lasts on this machine.
    const qint64 applyTime = run(folder, record, "apply", -1);
    ASSERT_EQ(checkFiles(), fileCount);
    const qint64 undoTime = run(folder, record, "undo", -1);
    ASSERT_EQ(checkFiles(), 0);
    BatchRenameEngine engine(RenameRecordStore(record), std::make_unique<SystemRenameFiles>());
    ASSERT_TRUE(engine.clearRecord());

    std::mt19937 random(74);
    int midBatch = 0;
    const int kills = rounds();
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE(round);
        run(folder, record, "apply", std::uniform_int_distribution<qint64>(0, applyTime)(random));
        const int renamed = checkFiles();
        midBatch += renamed > 0 && renamed < fileCount;
        const std::optional<RenameReceipt> left = checkRecord();
        if (!left) {
            EXPECT_EQ(renamed, 0);
            continue;
        }
        // Read back as the next start reads it, the record counts exactly what the disk holds.
        {
            const auto loaded = engine.loadRecord();
            ASSERT_TRUE(loaded && *loaded);
            const auto count = [&](RenameOutcome outcome) {
                return std::count_if((*loaded)->items.begin(), (*loaded)->items.end(),
                                     [outcome](const RenameReceiptItem& item) { return item.outcome == outcome; });
            };
            if (count(RenameOutcome::uncertain) == 0 && count(RenameOutcome::failed) == 0) {
                EXPECT_EQ(count(RenameOutcome::renamed), renamed);
                EXPECT_EQ(count(RenameOutcome::pending), qsizetype(fileCount - renamed));
            }
        }
        if (left->hasOpenItems() && renamed > 0) {
            // A new batch waits for this one.
            QStringList paths;
            for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
                paths.append(folder + QLatin1Char('/') + name);
            RenameOptions options;
            options.suffix = QStringLiteral("-again");
            const auto preview = engine.preview(paths, options);
            ASSERT_TRUE(preview);
            EXPECT_FALSE(engine.apply(*preview));
            EXPECT_EQ(checkFiles(), renamed);
        }
        // Undo killed once, then run to its end, in fresh processes.
        run(folder, record, "undo", std::uniform_int_distribution<qint64>(0, undoTime)(random));
        checkFiles();
        checkRecord();
        run(folder, record, "undo", -1);
        EXPECT_EQ(checkFiles(), 0);
        const std::optional<RenameReceipt> undone = checkRecord();
        ASSERT_TRUE(undone);
        EXPECT_FALSE(undone->hasOpenItems());
        ASSERT_TRUE(engine.clearRecord());
    }
    // The kills are timed from measured runs, so on any machine most of them land inside the batch;
    // only a long run makes that a count worth holding.
    std::printf("%d of %d kills landed inside the batch\n", midBatch, kills);
    if (kills >= 20) {
        EXPECT_GE(midBatch, kills / 5);
    }
}

// Killed at named points of a batch and then of its undo, the card's line, read as the next start reads
// the record, says what the disk holds: an interrupted undo never reads as a finished rename.
TEST_F(BatchRenameCrashTest, TheCardSaysWhatIsOnDiskAfterAKillAtEachPointOfABatchAndItsUndo) {
    struct Case {
        const char* applyKill; // empty: the batch runs to its end
        const char* undoKill;  // empty: no undo; "-": an undo run to its end
        QString summary;
        bool whole;
    };
    const std::vector<Case> cases = {
        {"", "", QStringLiteral("Renamed 200 files. File contents were not modified."), true},
        {"0", "", QStringLiteral("The rename was interrupted: 0 of 200 files renamed, 200 not renamed."), false},
        {"77", "", QStringLiteral("The rename was interrupted: 77 of 200 files renamed, 123 not renamed."), false},
        {"77+", "", QStringLiteral("The rename was interrupted: 77 of 200 files renamed, 123 not renamed."), false},
        {"200+", "", QStringLiteral("Renamed 200 files."), true},
        {"", "1", QStringLiteral("The undo was interrupted: 1 of 200 files have their original names, 199 still renamed."), false},
        {"", "160+", QStringLiteral("The undo was interrupted: 160 of 200 files have their original names, 40 still renamed."), false},
        // The 123 files the batch never reached have their old names as they stood.
        {"77", "40", QStringLiteral("The undo was interrupted: 163 of 200 files have their original names, 37 still renamed."), false},
        {"77", "70+", QStringLiteral("The undo was interrupted: 193 of 200 files have their original names, 7 still renamed."), false},
        {"", "200+", QStringLiteral("200 of 200 files have their original names."), false},
    };
    BatchRenameEngine engine(RenameRecordStore(record), std::make_unique<SystemRenameFiles>());
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << "apply killed at '" << test.applyKill << "', undo at '" << test.undoKill << "'");
        run(folder, record, "apply", -1, QString::fromLatin1(test.applyKill));
        if (QByteArray(test.undoKill) == "-")
            run(folder, record, "undo", -1);
        else if (*test.undoKill)
            run(folder, record, "undo", -1, QString::fromLatin1(test.undoKill));
        const int renamed = checkFiles();
        const auto loaded = engine.loadRecord();
        ASSERT_TRUE(loaded && *loaded);
        EXPECT_EQ((*loaded)->summary(), test.summary);
        EXPECT_EQ((*loaded)->isWholeRename(), test.whole);
        EXPECT_EQ((*loaded)->isWholeRename(), renamed == fileCount) << "only a whole rename reads as done";
        // Whatever was left, an undo run to its end brings every old name back and says so.
        run(folder, record, "undo", -1);
        EXPECT_EQ(checkFiles(), 0);
        const auto undone = engine.loadRecord();
        ASSERT_TRUE(undone && *undone);
        EXPECT_FALSE((*undone)->hasOpenItems());
        EXPECT_EQ((*undone)->summary(), QStringLiteral("200 of 200 files have their original names. Review any remaining errors."));
        ASSERT_TRUE(engine.clearRecord());
    }
}

} // namespace
} // namespace talvorn::files
