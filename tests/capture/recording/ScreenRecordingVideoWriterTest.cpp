#include "TALVORN/capture/recording/ScreenRecordingVideoWriter.h"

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
    // Three key frames in, two fragments are out: far more than the header, though all of it still
    // fits the output buffer.
    EXPECT_GT((*writer)->bytesWritten(), afterHeader + 500);
    EXPECT_LT(QFileInfo(settings.path).size(), (*writer)->bytesWritten());
    ASSERT_TRUE((*writer)->finish());
    EXPECT_EQ((*writer)->bytesWritten(), QFileInfo(settings.path).size());
}

} // namespace
} // namespace talvorn
