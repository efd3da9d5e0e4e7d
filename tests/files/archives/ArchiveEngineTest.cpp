/*
 * Runs archive work through the asynchronous engine, whose calls return futures that a test must
 * wait for before it reads a result or passes it to the next call. One test goes from listing to
 * destination to extraction and looks at which thread reports progress. The other cancels a
 * creation from inside its own progress handler and expects an empty output folder.
 */
#include "TALVORN/files/archives/ArchiveEngine.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace talvorn {
namespace {

class ArchiveEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/dest")));
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/src")));
        QFile file(base + QStringLiteral("/src/big.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is 3 MiB, and it closes as SetUp returns, so its full size is on disk before a
        // test captures it.
        file.write(QByteArray(3 * 1024 * 1024, 'q'));
    }

    QString base;
    ArchiveEngine engine{std::make_shared<FileOpsLinux>()};
};

TEST_F(ArchiveEngineTest, RunsOffTheCallingThreadAndFallsBackToARawStream)
{
    QProcess python;
    python.setWorkingDirectory(base);
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import gzip; gzip.open('log.txt.gz','wb').write(bytes(range(250))*20)")});
    ASSERT_TRUE(python.waitForFinished(30000));
    auto listing = engine.readOther(base + QStringLiteral("/log.txt.gz"), QString());
    listing.waitForFinished();
    ASSERT_OK(listing.result());
    // With no tar to list, the stream counts as one entry, named like the archive without its .gz.
    EXPECT_TRUE(listing.result()->raw);
    EXPECT_EQ(listing.result()->entries.first().path, QStringLiteral("log.txt"));

    auto destination = engine.captureDestination(base + QStringLiteral("/dest"));
    destination.waitForFinished();
    ASSERT_OK(destination.result());
    // The handler sets this on the thread it runs on; waiting for the future puts that write
    // before the read below.
    QThread* progressThread = nullptr;
    auto output = engine.extractOther(*listing.result(), std::nullopt, *destination.result(), QStringLiteral("log.txt"),
                                      true, [&](const ArchiveProgress&) { progressThread = QThread::currentThread(); });
    output.waitForFinished();
    ASSERT_OK(output.result());
    EXPECT_NE(progressThread, QThread::currentThread());
    EXPECT_EQ(QFileInfo(base + QStringLiteral("/dest/log.txt")).size(), 5000);
}

TEST_F(ArchiveEngineTest, ACancelledCreationRemovesWhatItWrote)
{
    // Neither capture needs the other, so both are started before either is waited for.
    auto plan = engine.capturePlan({base + QStringLiteral("/src")});
    auto destination = engine.captureDestination(base + QStringLiteral("/dest"));
    plan.waitForFinished();
    destination.waitForFinished();
    ASSERT_OK(plan.result());
    ASSERT_OK(destination.result());
    // The progress handler sets the flag and the cancellation check reads it, possibly on
    // different threads, hence the atomic. Both lambdas hold the shared pointer by value, so the
    // flag lives as long as either of them.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    QStringList phases;
    auto output = engine.createZIP(
        *plan.result(), *destination.result(), QStringLiteral("Big"), ArchiveCompression::store,
        [&, cancelled](const ArchiveProgress& progress) {
            phases.append(progress.phase);
            // Items go by their archive path, which begins with the chosen folder's name, so the
            // cancellation comes only once the big file is reached.
            if (progress.item == QStringLiteral("src/big.bin"))
                cancelled->store(true);
        },
        [cancelled] { return cancelled->load(); });
    output.waitForFinished();
    ASSERT_FALSE(output.result());
    // A cancellation arrives as an error inside the result, so the future still has a result to
    // read.
    EXPECT_TRUE(output.result().error().isCancellation());
    // Progress goes on after the cancellation, and cleaning up is the last phase reported.
    EXPECT_EQ(phases.last(), QStringLiteral("Cleaning Up"));
    EXPECT_TRUE(QDir(base + QStringLiteral("/dest")).isEmpty());
}

} // namespace
} // namespace talvorn
