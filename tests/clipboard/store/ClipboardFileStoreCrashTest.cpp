// Writers killed with SIGKILL at every named step of a commit, and at random moments of a long run of
// commits: afterwards the store must load one complete generation with its image, hold only the
// names it may hold, and take the next save at once.
#include "TALVORN/clipboard/store/ClipboardDigest.h"
#include "TALVORN/clipboard/store/ClipboardFileStore.h"
#include "tests/clipboard/store/ClipboardCrashContent.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Step = ClipboardFileStore::Step;

// The store here belongs to the test process; each writer opens its own over the same folder. What
// the checks see has therefore passed through the disk, not through shared memory.
class ClipboardFileStoreCrashTest : public ::testing::Test {
protected:
    QString folder = temporaryFolder() + QStringLiteral("/TALVORN/Clipboard");
    ClipboardFileStore store{folder, QStringLiteral("library-v2.json"), QStringLiteral("library-v1.json"),
                             QStringLiteral("images")};

    static QString writer() { return QStringLiteral(TALVORN_CLIPBOARD_CRASH_WRITER); }

    // Runs the writer to the end or to its own kill; true when it was killed.
    bool runUntilKilled(const QStringList& arguments)
    {
        QProcess process;
        process.start(writer(), arguments);
        EXPECT_TRUE(process.waitForStarted(10'000));
        EXPECT_TRUE(process.waitForFinished(60'000));
        // A normal exit means that the wanted step was never reached. The result is then false,
        // and a store error also shows up here through its exit code.
        if (process.exitStatus() == QProcess::NormalExit) {
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        }
        return process.exitStatus() == QProcess::CrashExit;
    }

    // Everything that must hold after a kill; answers the generation found.
    crash::Parsed checkIntact(qint64 lowest, qint64 highest)
    {
        // On failure the answer is a default Parsed with sequence 0, with the failure already
        // recorded.
        const auto loaded = store.load().result();
        EXPECT_OK(loaded);
        if (!loaded || !*loaded) {
            ADD_FAILURE() << "nothing saved";
            return {};
        }
        const ClipboardStoredData& data = **loaded;
        const auto parsed = crash::parse(data.data);
        EXPECT_TRUE(parsed) << "the saved file is not one complete generation";
        if (!parsed)
            return {};
        // A kill before the commit takes effect leaves the old generation, one after it the new:
        // with 4 saved, a writer may leave 4 or 5, and nothing else.
        EXPECT_GE(parsed->sequence, lowest);
        EXPECT_LE(parsed->sequence, highest);
        // The revision has to describe the very bytes loaded, in digest and size, and a second
        // load has to give the same one; otherwise the next save could not match it.
        EXPECT_EQ(data.revision.digest, ClipboardDigest::sha256(data.data));
        EXPECT_EQ(data.revision.stamp.size, data.data.size());
        EXPECT_EQ((*store.load().result())->revision, data.revision);
        // Recovery generations carry the flag 0 and rely on no image, so there is none to look
        // for.
        if (parsed->withImage) {
            EXPECT_OK(store.readImage(crash::imageName(parsed->sequence), std::nullopt, crash::image(parsed->sequence)).result())
                << "generation " << parsed->sequence << " lost its image";
        }
        checkNames();
        return *parsed;
    }

    // Returns void because ASSERT_EQ leaves the function with a plain return.
    void checkNames() const
    {
        // Temporary files and recovery copies may remain after a kill, but only under a
        // 36-character name of upper-case hex digits and dashes.
        static const QRegularExpression allowed(QStringLiteral(
            "^(library-v2\\.json|library-v1\\.json|library\\.lock|images|\\.new-[0-9A-F-]{36}|recovery-[0-9A-F-]{36}(\\.json|-images))$"));
        const QDir dir(folder);
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            EXPECT_TRUE(allowed.match(entry.fileName()).hasMatch()) << entry.fileName().toStdString();
            struct stat status {};
            // lstat doesn't follow links, so a symbolic link is seen as itself and fails the check
            // below.
            ASSERT_EQ(::lstat(QFile::encodeName(entry.filePath()).constData(), &status), 0);
            // No permission bits for group or others: mode 0600 passes, 0644 fails with 044.
            EXPECT_EQ(status.st_mode & 077, 0u) << entry.fileName().toStdString();
            EXPECT_FALSE(S_ISLNK(status.st_mode));
            if (S_ISREG(status.st_mode)) {
                // A second hard link would mean that the same file is still reachable under
                // another name.
                EXPECT_EQ(status.st_nlink, 1u);
            }
        }
    }

    // Saves the next generation at once (no stale lock, a revision that matches) and answers it.
    qint64 saveNext(qint64 sequence)
    {
        // `sequence` must be the generation now saved. If the load fails it comes back unchanged,
        // so the caller's count doesn't run ahead of the disk.
        const auto loaded = store.load().result();
        EXPECT_TRUE(loaded && *loaded);
        if (!loaded || !*loaded)
            return sequence;
        // The image goes first, so the library never names an image that isn't there yet.
        EXPECT_OK(store.writeImage(crash::imageBytes(sequence + 1), crash::imageName(sequence + 1), std::nullopt).result());
        EXPECT_OK(store.save(crash::content(sequence + 1, true), (*loaded)->revision).result());
        return sequence + 1;
    }
};

TEST_F(ClipboardFileStoreCrashTest, AWriterKilledAtAnyNamedStepLeavesALoadableLibraryWithItsImages)
{
    // Generation 1 gives every writer a revision to build on and a complete library to fall back
    // to.
    ASSERT_OK(store.writeImage(crash::imageBytes(1), crash::imageName(1), std::nullopt).result());
    ASSERT_OK(store.save(crash::content(1, true), std::nullopt).result());
    // Each operation is paired with the steps it passes through. "save" includes the image steps
    // because it writes its image first; "recovery" has none because it writes no image.
    const struct {
        const char* operation;
        QList<Step> steps;
    } plans[] = {
        {"save", {Step::afterLock, Step::afterTempCreate, Step::midTempWrite, Step::afterTempSync, Step::beforeRename,
                  Step::afterRename, Step::afterDirectorySync, Step::imageAfterTempCreate, Step::imageMidWrite,
                  Step::imageAfterTempSync, Step::imageAfterRename}},
        {"recovery", {Step::afterLock, Step::afterRecoveryCreate, Step::afterRecoveryWrite, Step::afterImagesMoved,
                      Step::afterTempCreate, Step::midTempWrite, Step::afterTempSync, Step::beforeRename,
                      Step::afterRename, Step::afterDirectorySync}},
        {"image", {Step::imageAfterTempCreate, Step::imageMidWrite, Step::imageAfterTempSync, Step::imageAfterRename}},
        {"legacy", {Step::legacyAfterLock}},
    };
    // Follows what is on disk: from 1, a kill leaves 1 or 2, and saveNext makes that 2 or 3 before
    // the next writer starts.
    qint64 sequence = 1;
    for (const auto& plan : plans) {
        for (const Step step : plan.steps) {
            SCOPED_TRACE(std::string(plan.operation) + " killed at " + ClipboardFileStore::stepName(step).toStdString());
            // The file is written anew for this step, readable by its owner alone, since
            // checkNames rejects wider permissions if it is still there after the kill.
            if (QByteArray(plan.operation) == "legacy") {
                QFile legacy(folder + QStringLiteral("/library-v1.json"));
                ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
                legacy.write("legacy");
                legacy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            }
            EXPECT_TRUE(runUntilKilled({QStringLiteral("step"), folder, ClipboardFileStore::stepName(step),
                                        QString::fromLatin1(plan.operation)}));
            const crash::Parsed found = checkIntact(sequence, sequence + 1);
            sequence = saveNext(found.sequence);
        }
    }
    // Partial images exist only under temporary names, which pruning removes once they are old.
    const QString images = folder + QStringLiteral("/images");
    // Sets access and modification times 601 seconds back, so the test needn't wait for the files
    // to age.
    const timespec longAgo[2] = {{std::time(nullptr) - 601, 0}, {std::time(nullptr) - 601, 0}};
    for (const QString& name : QDir(images).entryList({QStringLiteral(".new-*")}, QDir::Files | QDir::Hidden))
        ::utimensat(AT_FDCWD, QFile::encodeName(images + QLatin1Char('/') + name).constData(), longAgo, 0);
    // The set names the one image to keep. Pruning answers with a future, so the listing below has
    // to wait for it.
    store.pruneImages({crash::imageName(sequence)}).waitForFinished();
    EXPECT_EQ(QDir(images).entryList({QStringLiteral(".new-*")}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(ClipboardFileStoreCrashTest, TwoHundredCommitsKilledAtRandomLoseNothingCommitted)
{
    // 0 stands for nothing saved yet; the folder starts without a library.
    qint64 sequence = 0;
    auto* random = QRandomGenerator::global();
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QProcess process;
        process.start(writer(), {QStringLiteral("soak"), folder});
        ASSERT_TRUE(process.waitForStarted(10'000));
        // A slow start (a loaded machine, a sanitizer build) would otherwise see every writer killed before
        // it commits anything: wait for its first acknowledged commit on most rounds, then kill at a random
        // moment. Every fourth round kills early, wherever the writer is.
        if (round % 4 != 0)
            process.waitForReadyRead(10'000);
        // The upper bound is exclusive, so the delay is 5 to 59 ms.
        QThread::msleep(random->bounded(5, 60));
        process.kill();
        process.waitForFinished(10'000);
        // A writer killed early prints nothing, and the last known generation stays the lower
        // bound. Otherwise the last line counts: after 8 and 9, the check accepts 9, or 10 if that
        // commit was not yet printed.
        qint64 acknowledged = sequence;
        for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                acknowledged = line.toLongLong();
        if (process.exitStatus() == QProcess::NormalExit)
            FAIL() << "the writer stopped by itself: " << process.readAllStandardError().toStdString();
        // An empty store is acceptable only while no commit has been acknowledged in this or an
        // earlier round.
        if (acknowledged == 0 && !*store.load().result())
            continue;
        const crash::Parsed found = checkIntact(acknowledged, acknowledged + 1);
        // Later rounds build on the generation found here, so the test stops at the first failure.
        if (HasFailure())
            return;
        sequence = found.sequence;
        // In rounds 19, 39 and so on up to 199 the test process saves too, which shows that a
        // killed writer's lock doesn't block another process.
        if (round % 20 == 19)
            sequence = saveNext(sequence);
    }
    // The test's own saves add at most 10, so passing 20 takes commits by the writers.
    EXPECT_GT(sequence, 20) << "the writers committed too little to prove anything";
}

} // namespace
} // namespace talvorn
