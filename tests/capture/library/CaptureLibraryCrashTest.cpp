// Writers of the capture library killed with SIGKILL at every named step of an index write, a new
// picture and a rename: afterwards the index reads as the old or the new one, every listed capture is
// complete, no half-written file is listed, and the next start sweeps what the dead writer left.
#include "TALVORN/capture/library/CaptureFolderFiles.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

class CaptureLibraryCrashTest : public ::testing::Test {
protected:
    QString folder = testing::temporaryFolder() + QStringLiteral("/Captures");

    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(folder));
        QImage base(40, 30, QImage::Format_RGB32);
        base.fill(Qt::green);
        ASSERT_TRUE(base.save(QDir(folder).filePath(QStringLiteral("Base.png"))));
        CaptureLibrary library(folder);
        ASSERT_TRUE(library.setMetadata(QDir(folder).filePath(QStringLiteral("Base.png")),
                                        [](CaptureMetadata& m) { m.notes = QStringLiteral("generation 0"); }));
    }

    // True when the writer killed itself at the step.
    bool runUntilKilled(const char* step, const char* operation, int generation) {
        QProcess process;
        process.start(QStringLiteral(TALVORN_CAPTURE_CRASH_WRITER),
                      {folder, QString::fromLatin1(step), QString::fromLatin1(operation), QString::number(generation)});
        EXPECT_TRUE(process.waitForStarted(10000));
        EXPECT_TRUE(process.waitForFinished(60000));
        return process.exitStatus() == QProcess::CrashExit;
    }

    // The index is whole, and every capture the listing shows decodes in full.
    void checkIntact(const QStringList& allowedNotes) {
        CaptureLibrary library(folder);
        EXPECT_TRUE(library.indexReadable()) << "the index is old or new, never torn";
        bool found = false;
        for (auto it = library.metadata().cbegin(); it != library.metadata().cend(); ++it) {
            if (it.value().notes.startsWith(QStringLiteral("generation"))) {
                found = true;
                EXPECT_TRUE(allowedNotes.contains(it.value().notes)) << it.value().notes.toStdString();
            }
        }
        EXPECT_TRUE(found) << "the record survived";
        const auto listing = CaptureLibrary::list(folder);
        for (const CaptureItem& item : listing.items) {
            EXPECT_FALSE(QFileInfo(item.path).fileName().startsWith(QLatin1Char('.')));
            QImageReader reader(item.path);
            const QImage image = reader.read();
            EXPECT_FALSE(image.isNull()) << "listed but incomplete: " << item.path.toStdString();
        }
    }

    QStringList partials() const {
        return QDir(folder).entryList({QString::fromLatin1(CaptureFolderFiles::partialPrefix) + QLatin1Char('*')},
                                      QDir::Files | QDir::Hidden);
    }
};

TEST_F(CaptureLibraryCrashTest, AKillAtEveryStepLeavesTheIndexOldOrNewAndEveryListedFileWhole) {
    const struct {
        const char* operation;
        QList<const char*> steps;
    } plans[] = {
        {"index", {"index.afterCreate", "index.midWrite", "index.afterSync", "index.afterRename"}},
        {"picture", {"picture.afterCreate", "picture.midWrite", "picture.afterSync", "picture.afterMove"}},
        {"rename", {"rename.afterCapture", "rename.afterCompanions", "index.midWrite", "index.afterRename"}},
    };
    int generation = 0;
    for (const auto& plan : plans) {
        for (const char* step : plan.steps) {
            SCOPED_TRACE(std::string(plan.operation) + " killed at " + step);
            const int next = generation + 1;
            EXPECT_TRUE(runUntilKilled(step, plan.operation, next));
            const QString older = QStringLiteral("generation %1").arg(generation);
            const QString newer = QStringLiteral("generation %1").arg(next);
            checkIntact({older, newer});
            // The next start sweeps the dead writer's hidden files.
            CaptureLibrary library(folder);
            library.reload();
            ASSERT_TRUE(testing::waitUntil([&] { return partials().isEmpty(); }, 5000)) << partials().join(u',').toStdString();
            if (QByteArray(plan.operation) == "index") {
                generation = library.metadata(QDir(folder).filePath(QStringLiteral("Base.png"))).notes == newer ? next
                                                                                                              : generation;
            }
            if (QByteArray(plan.operation) == "rename") {
                // Put the capture back under its name for the next step.
                for (const CaptureItem& item : CaptureLibrary::list(folder).items) {
                    if (QFileInfo(item.path).fileName().startsWith(QStringLiteral("Renamed"))) {
                        ASSERT_TRUE(library.rename(item, QStringLiteral("Base")).has_value());
                    }
                }
                ASSERT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("Base.png"))));
            }
        }
    }
}

} // namespace
} // namespace talvorn
