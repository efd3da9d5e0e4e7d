/*
 * Checks that a change to a capture's record survives a disk that refuses to save it. Each kind of
 * StoreFault runs the same course: a first value is saved, the fault is set, a second value is
 * given, and the fault is lifted. The library under test answers from memory, while
 * collectionOnDisk opens a second library to see what the index really holds, so the two can be
 * compared at each stage.
 */
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::StoreFault;
using testing::StoreFaultScope;

// The collection the index file on disk gives the capture; none when the file cannot be read.
std::optional<QString> collectionOnDisk(const QString& folder, const QString& capture) {
    // A missing index and a folder in its place both end here. Without this a missing index would
    // not be told apart from one that gives the capture no collection.
    if (!QFileInfo(QDir(folder).filePath(CaptureLibrary::indexName)).isFile())
        return std::nullopt;
    CaptureLibrary reader(folder);
    if (!reader.indexReadable())
        return std::nullopt;
    return reader.metadata(capture).collection;
}

class CaptureLibraryStoreFault : public ::testing::TestWithParam<StoreFault> {};

// A change to a capture's record that the disk refuses stays in effect, is said with its cause, and
// reaches the index by the retry alone once the fault goes; a folder in the index's place is never
// written over.
TEST_P(CaptureLibraryStoreFault, aRecordTheDiskRefusesIsKeptSaidAndSavedWhenTheFaultGoes) {
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/Captures");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString shot = QDir(folder).filePath(QStringLiteral("Screenshot 1.png"));
    {
        QFile file(shot);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
    }
    const QString index = QDir(folder).filePath(CaptureLibrary::indexName);
    CaptureLibrary library(folder);
    // A known value must be on disk before the fault, so that an index still holding "Home" later
    // shows a refused write.
    ASSERT_TRUE(library.setCollection(shot, QStringLiteral("Home")));
    ASSERT_EQ(collectionOnDisk(folder, shot), QStringLiteral("Home"));

    StoreFaultScope fault(GetParam(), folder, index);
    EXPECT_TRUE(library.setCollection(shot, QStringLiteral("Trips"))) << "the change is in effect";
    EXPECT_EQ(library.metadata(shot).collection, QStringLiteral("Trips"));
    const bool onDisk = collectionOnDisk(folder, shot) == QStringLiteral("Trips");
    // A read-only file can still be replaced by a rename, which needs rights on the folder and not
    // on the file. Either outcome is accepted for that fault, and the checks below follow what
    // really happened.
    if (GetParam() != StoreFault::readOnlyFile) {
        EXPECT_FALSE(onDisk) << "the fault must refuse the write";
    }
    if (!onDisk) {
        EXPECT_TRUE(library.hasUnsavedIndex());
        EXPECT_TRUE(library.operationIssue().value_or(QString()).startsWith(QStringLiteral("Library information isn't saved yet: ")))
            << library.operationIssue().value_or(QString()).toStdString();
    } else {
        EXPECT_FALSE(library.hasUnsavedIndex()) << "saved, so not said to be unsaved";
    }
    if (GetParam() == StoreFault::folderInPlace) {
        EXPECT_TRUE(QFileInfo(index).isDir()) << "never written over";
    }
    EXPECT_TRUE(library.markFavorite(shot)) << "a later change is kept beside it";

    fault.lift();
    // Nothing is called on the library after the fault is lifted, so only its own retry can do the
    // saving. Three intervals leave room for a retry that has just failed.
    ASSERT_TRUE(testing::waitUntil([&] { return !library.hasUnsavedIndex(); }, CaptureLibrary::indexRetryMilliseconds * 3))
        << "the retry writes it";
    EXPECT_FALSE(library.operationIssue().has_value()) << "the warning goes";
    CaptureLibrary reread(folder);
    EXPECT_EQ(reread.metadata(shot).collection, QStringLiteral("Trips"));
    EXPECT_TRUE(reread.metadata(shot).favorite);
}

INSTANTIATE_TEST_SUITE_P(Faults, CaptureLibraryStoreFault, ::testing::ValuesIn(testing::everyStoreFault),
                         [](const ::testing::TestParamInfo<StoreFault>& info) { return testing::storeFaultName(info.param); });

} // namespace
} // namespace talvorn
