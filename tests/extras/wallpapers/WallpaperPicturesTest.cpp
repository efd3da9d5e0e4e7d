/*
 * Checks which pictures findWallpaperPictures lists, in what order, and where it stops. The tests
 * build real folders under a temporary root, hand their absolute paths to the finder, and compare
 * the result by relative path or by count. Each file written holds one byte, so a listing can rest
 * on name, place and kind of file but not on picture contents.
 */
#include "TALVORN/extras/wallpapers/WallpaperPictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace talvorn {
namespace {

class WallpaperPicturesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    QString at(const QString& relative) const { return QDir(root.path()).filePath(relative); }
    // Parent folders are made first, because QFile creates a file but not the directories above
    // it.
    void file(const QString& relative) {
        const QString path = at(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile made(path);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("x");
    }
    QStringList relative(const QStringList& paths) const {
        QStringList names;
        for (const QString& path : paths)
            names.append(QDir(root.path()).relativeFilePath(path));
        return names;
    }

    QTemporaryDir root;
};

TEST_F(WallpaperPicturesTest, picturesDirectlyInTheFolderComeFirstThenOneLevelDownInNumericNameOrder) {
    for (const char* name : {"walls/b.jpg", "walls/a.png", "walls/notes.txt", "walls/.hidden.jpg", "walls/sub/c.heic",
                             "walls/img10.jpg", "walls/Img2.jpg", "walls/img1.jpg", "walls/x/y.jpg", "walls/x/y/z.jpg",
                             "walls/.secret/d.jpg", "walls/Next/metadata.json",
                             "walls/Next/contents/images/1920x1080.png", "elsewhere/target.jpg"})
        file(QString::fromLatin1(name));
    // Links are not followed: neither a linked picture nor a linked folder is listed.
    ASSERT_TRUE(QFile::link(at("elsewhere/target.jpg"), at("walls/link.jpg")));
    ASSERT_TRUE(QFile::link(at("elsewhere"), at("walls/linked")));
    // A named pipe with a picture's suffix must be left out: opening one to read can block until
    // something writes to it.
    ASSERT_EQ(::mkfifo(at("walls/pipe.png").toLocal8Bit().constData(), 0600), 0);

    // Digits compare as numbers and case is ignored, hence img1, Img2, img10. walls/x/y/z.jpg lies
    // two folders down and is skipped, while the picture inside Next, the folder with a
    // metadata.json, is listed after the plain subfolders.
    EXPECT_EQ(relative(findWallpaperPictures({at("walls")})),
              (QStringList{QStringLiteral("walls/a.png"), QStringLiteral("walls/b.jpg"), QStringLiteral("walls/img1.jpg"),
                           QStringLiteral("walls/Img2.jpg"), QStringLiteral("walls/img10.jpg"),
                           QStringLiteral("walls/sub/c.heic"), QStringLiteral("walls/x/y.jpg"),
                           QStringLiteral("walls/Next/contents/images/1920x1080.png")}));
    // A folder that isn't there gives nothing, and the collection's own folder may be a link.
    EXPECT_TRUE(findWallpaperPictures({at("missing")}).isEmpty());
    ASSERT_TRUE(QFile::link(at("walls"), at("alias")));
    EXPECT_EQ(findWallpaperPictures({at("alias")}).size(), 8);
}

TEST_F(WallpaperPicturesTest, aFolderGivesAtMostTwoThousandAndEachFolderAfterItOneMore) {
    for (int n = 0; n < 2'500; ++n)
        file(QStringLiteral("many/p%1.jpg").arg(n));
    file(QStringLiteral("more/q1.jpg"));
    file(QStringLiteral("more/q2.jpg"));
    EXPECT_EQ(findWallpaperPictures({at("many")}).size(), 2'000);
    // The full first folder does not shut out the second: 2,000 from many plus one of the two in
    // more gives 2,001.
    EXPECT_EQ(findWallpaperPictures({at("many"), at("more")}).size(), 2'001);
}

} // namespace
} // namespace talvorn
