#include "TALVORN/capture/recording/ScreenRecordingVideoWriter.h"
#include "tests/capture/recording/RecordingMediaFixture.h"

#include <QColor>
#include <QFile>

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The recording row shows what the writer counted: a quiet screen's small fragments count as soon as
// they are written, not only once the output buffer reaches the disk.
TEST(ScreenRecordingVideoWriterTest, BytesCountEachWrittenFragmentOfAQuietScreen)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ScreenRecordingVideoWriter::Settings settings;
    settings.path = folder.filePath(QStringLiteral("draft.mp4"));
    settings.width = 320;
    settings.height = 200;
    settings.framesPerSecond = 10;
    auto writer = ScreenRecordingVideoWriter::open(settings);
    ASSERT_TRUE(writer) << writer.error().toStdString();
    QImage still(320, 200, QImage::Format_RGB32);
    still.fill(Qt::darkGray);
    qint64 afterHeader = 0;
    for (int n = 0; n < 61; ++n) {
        ASSERT_TRUE((*writer)->append(still, n));
        if (n == 0)
            afterHeader = (*writer)->bytesWritten();
    }
    // Six seconds in, six fragments are out: far more than the header, and on the disk already though
    // all of it would still fit the output buffer.
    EXPECT_GT((*writer)->bytesWritten(), afterHeader + 500);
    EXPECT_EQ(QFileInfo(settings.path).size(), (*writer)->bytesWritten());
    ASSERT_TRUE((*writer)->finish());
    EXPECT_EQ((*writer)->bytesWritten(), QFileInfo(settings.path).size());
}

// A recorder killed mid-recording never finishes its file: what it wrote until then is all there is,
// and it must play for as long as was recorded, less at most the last second.
TEST(ScreenRecordingVideoWriterTest, ADraftCutOffMidRecordingPlaysForWhatWasRecorded)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ScreenRecordingVideoWriter::Settings settings;
    settings.path = folder.filePath(QStringLiteral("draft.mp4"));
    settings.width = 320;
    settings.height = 200;
    settings.framesPerSecond = 10;
    auto writer = ScreenRecordingVideoWriter::open(settings);
    ASSERT_TRUE(writer) << writer.error().toStdString();
    QImage still(320, 200, QImage::Format_RGB32);
    for (int n = 0; n < 65; ++n) {
        still.fill(QColor(3 * n, 3 * n, 3 * n));
        ASSERT_TRUE((*writer)->append(still, n));
    }
    // The file as the killed process leaves it: what the kernel holds, the writer never closed.
    const QString left = folder.filePath(QStringLiteral("left.mp4"));
    ASSERT_TRUE(QFile::copy(settings.path, left));
    const auto seconds = testing::pictureTrackSeconds(left);
    ASSERT_TRUE(seconds) << seconds.error().toStdString();
    EXPECT_GE(*seconds, 5.5);
    EXPECT_LE(*seconds, 6.5);
}

} // namespace
} // namespace talvorn
