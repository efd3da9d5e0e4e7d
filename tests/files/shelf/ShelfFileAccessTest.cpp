#include "TALVORN/files/shelf/ShelfFileAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Real files in a folder beside the build, where the filesystem keeps inodes and times.
class ShelfFileAccessTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes = "content") {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/shelf-files-XXXXXX")};
    ShelfFileAccess access;
};

TEST_F(ShelfFileAccessTest, aFileRenamedOrMovedNearbyStillResolves) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub/deeper")));
    const QString path = write(QStringLiteral("sub/deeper/report.txt"));
    const auto reference = access.makeReference(path);
    ASSERT_TRUE(reference.has_value()) << reference.error().message.toStdString();
    EXPECT_TRUE(reference->isValid());
    EXPECT_FALSE(reference->isDirectory);

    const QString renamed = dir.filePath(QStringLiteral("sub/deeper/final report.txt"));
    ASSERT_TRUE(QFile::rename(path, renamed));
    EXPECT_EQ(access.resolve(*reference), renamed);
    const QString moved = dir.filePath(QStringLiteral("sub/report.txt"));
    ASSERT_TRUE(QFile::rename(renamed, moved));
    EXPECT_EQ(access.resolve(*reference), moved);

    // Too far away to be sought.
    ASSERT_TRUE(QFile::rename(moved, dir.filePath(QStringLiteral("report.txt"))));
    EXPECT_EQ(access.resolve(*reference).error(), ShelfError::unavailable());
}

TEST_F(ShelfFileAccessTest, linksAreKeptAsTheirTargetAndPipesAreRefused) {
    const QString target = write(QStringLiteral("target.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(target, link));
    const auto reference = access.makeReference(link);
    ASSERT_TRUE(reference.has_value());
    EXPECT_EQ(reference->lastKnownPath, QFileInfo(target).canonicalFilePath());

    const QString fifo = dir.filePath(QStringLiteral("pipe.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(access.makeReference(fifo).error(), ShelfError::invalidItem());

    const auto folder = access.makeReference(dir.path());
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->isDirectory);
}

} // namespace
} // namespace talvorn
