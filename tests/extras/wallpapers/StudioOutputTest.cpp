#include "TALVORN/extras/wallpapers/StudioOutput.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Display = StudioOutput::Display;

TEST(StudioOutput, theSizeIsTheWidestDisplaysWithinItsBounds) {
    const struct {
        QList<Display> displays;
        QSize expected;
    } cases[] = {
        {{{{1512, 982}, 2}}, {3024, 1964}},
        {{{{1512, 982}, 2}, {{2560, 1440}, 1}}, {3024, 1964}},
        {{{{2560, 1440}, 1}, {{1512, 982}, 2}}, {3024, 1964}},
        {{{{2560, 1440}, 2}}, {5120, 2880}},
        {{{{3840, 2160}, 2}}, {6016, 3384}},
        {{{{1024, 768}, 1}}, {1280, 800}},
        {{{{1920, 1200}, 1}, {{1920, 1080}, 1}}, {1920, 1200}},
        {{}, {3024, 1964}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(StudioOutput::outputSize(test.displays), test.expected) << test.displays.size();
}

TEST(StudioOutput, namesCarryTheSecondInLatinDigits) {
    const QDateTime evening(QDate(2026, 3, 1), QTime(21, 5, 7));
    EXPECT_EQ(StudioOutput::fileName(QStringLiteral("Aurora Night"), evening, QStringLiteral("jpg")),
              QStringLiteral("Aurora Night 2026-03-01 at 21.05.07.jpg"));
    EXPECT_EQ(StudioOutput::fileName(QStringLiteral("Glass Sunset"), evening, QStringLiteral("jpg"), 2),
              QStringLiteral("Glass Sunset 2026-03-01 at 21.05.07 2.jpg"));
    EXPECT_TRUE(StudioOutput::folder().endsWith(QStringLiteral("/TALVORN Wallpapers")));
}

class StudioSaving : public ::testing::Test {
protected:
    StudioSaving() : picture(64, 40, QImage::Format_RGB32) { picture.fill(QColor(0x1B, 0x10, 0x35)); }
    StudioOutput::SaveOptions options() const {
        return {dir.filePath(QStringLiteral("Pictures/TALVORN Wallpapers")), [] { return QDateTime(QDate(2026, 3, 1), QTime(9, 15, 42)); }};
    }
    QTemporaryDir dir;
    QImage picture;
};

TEST_F(StudioSaving, makesTheFolderAndNeverReplacesAPictureOfTheSameSecond) {
    const auto first = StudioOutput::save(picture, QStringLiteral("Glass Sunset"), options());
    ASSERT_TRUE(first) << first.error().toStdString();
    EXPECT_EQ(QFileInfo(*first).fileName(), QStringLiteral("Glass Sunset 2026-03-01 at 09.15.42.jpg"));
    EXPECT_EQ(QImageReader(*first).size(), picture.size());
    EXPECT_EQ(QImageReader(*first).format(), QByteArray("jpeg"));

    // A file of the next twin's name was there already: it is passed over and left as it was.
    const QString occupied = QDir(options().folder).filePath(QStringLiteral("Glass Sunset 2026-03-01 at 09.15.42 2.jpg"));
    {
        QFile file(occupied);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("someone else's");
    }
    const auto second = StudioOutput::save(picture, QStringLiteral("Glass Sunset"), options());
    ASSERT_TRUE(second);
    EXPECT_EQ(QFileInfo(*second).fileName(), QStringLiteral("Glass Sunset 2026-03-01 at 09.15.42 3.jpg"));
    QFile kept(occupied);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("someone else's"));
    EXPECT_EQ(QDir(options().folder).entryList(QDir::Files).size(), 3);
}

TEST_F(StudioSaving, aLinkInTheWayIsNotFollowed) {
    ASSERT_TRUE(QDir().mkpath(options().folder));
    const QString target = dir.filePath(QStringLiteral("elsewhere.jpg"));
    const QString link = QDir(options().folder).filePath(QStringLiteral("Matte Ocean 2026-03-01 at 09.15.42.jpg"));
    ASSERT_TRUE(QFile::link(target, link));
    const auto saved = StudioOutput::save(picture, QStringLiteral("Matte Ocean"), options());
    ASSERT_TRUE(saved);
    EXPECT_NE(*saved, link);
    EXPECT_FALSE(QFileInfo::exists(target)) << "nothing was written through the link";
}

TEST_F(StudioSaving, aFolderThatCantBeMadeOrANullPictureFailsWithNothingWritten) {
    QFile blocker(dir.filePath(QStringLiteral("Pictures")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto blocked = StudioOutput::save(picture, QStringLiteral("Glass Sunset"), options());
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().contains(QStringLiteral("couldn't be made"))) << blocked.error().toStdString();

    StudioOutput::SaveOptions free = options();
    free.folder = dir.filePath(QStringLiteral("free"));
    EXPECT_FALSE(StudioOutput::save(QImage(), QStringLiteral("Glass Sunset"), free));
    EXPECT_FALSE(StudioOutput::save(picture, QStringLiteral("../Glass"), free));
    EXPECT_TRUE(QDir(free.folder).entryList(QDir::Files).isEmpty());
}

// A write that fails part way (here the file-size limit) removes the file it made and no other.
TEST_F(StudioSaving, aWriteThatFailsLeavesOnlyWhatWasThere) {
    ASSERT_TRUE(QDir().mkpath(options().folder));
    const QString mine = QDir(options().folder).filePath(QStringLiteral("Glass Sunset 2026-03-01 at 09.15.42.jpg"));
    {
        QFile file(mine);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    QImage large(800, 500, QImage::Format_RGB32);
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            large.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto saved = StudioOutput::save(large, QStringLiteral("Glass Sunset"), options());
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, ignored);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().contains(QStringLiteral("couldn't be written"))) << saved.error().toStdString();
    EXPECT_EQ(QDir(options().folder).entryList(QDir::Files), QStringList{QFileInfo(mine).fileName()});
    QFile kept(mine);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
}

} // namespace
} // namespace talvorn
