// "Edit an Image File" through the coordinator: a PNG copy named after the picture joins the captures
// and opens in the screenshot editor; what isn't a usable picture is dropped without a word.
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/editor/CaptureEditors.h"
#include "tests/capture/coordinator/CaptureCoordinatorInFolder.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(CaptureCoordinatorImportTest, EditImageFileStoresAPngCopyNamedAfterThePictureAndOpensIt) {
    testing::CaptureCoordinatorInFolder fixture;
    CaptureCoordinator& coordinator = fixture.coordinator;
    const QDir folder(coordinator.library().folder());
    const QDir elsewhere(testing::temporaryFolder());

    QImage picture(90, 60, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    const QString holiday = elsewhere.filePath(QStringLiteral("Holiday.jpg"));
    ASSERT_TRUE(picture.save(holiday, "JPEG"));
    QStringList problems;
    const auto failed = [&problems](const QString& problem) { problems.append(problem); };
    // Opened twice: the second copy takes the next free name, the first is never written over.
    for (const QString& expected : {QStringLiteral("Holiday.png"), QStringLiteral("Holiday 2.png")}) {
        coordinator.editImageFile(holiday, {}, failed);
        const QString copy = folder.filePath(expected);
        ASSERT_TRUE(testing::waitUntil([&] { return coordinator.editors().window(copy) != nullptr; }))
            << "waited for " << expected.toStdString() << " to open in the screenshot editor";
        EXPECT_EQ(QImageReader(copy).format(), QByteArray("png"));
        EXPECT_EQ(QImageReader(copy).size(), QSize(90, 60));
    }

    // Not a picture, gone: nothing stored, nothing opened, nothing said. A picture asked for last
    // proves the refused ones had their turn first.
    const QString notes = elsewhere.filePath(QStringLiteral("Notes.png"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    std::optional<CaptureItem> handed;
    for (const QString& path : {notes, QStringLiteral("/nonexistent/Gone.png")})
        coordinator.editImageFile(path, [&handed](const CaptureItem& item) { handed = item; }, failed);
    const QString last = elsewhere.filePath(QStringLiteral("Last.png"));
    ASSERT_TRUE(picture.save(last, "PNG"));
    coordinator.editImageFile(last, [&handed](const CaptureItem& item) { handed = item; }, failed);
    ASSERT_TRUE(testing::waitUntil([&] { return handed.has_value(); }));
    EXPECT_EQ(handed->path, folder.filePath(QStringLiteral("Last.png"))) << "a caller's own opener gets the copy";
    EXPECT_EQ(coordinator.editors().window(handed->path), nullptr) << "and the coordinator opens nothing itself";
    EXPECT_EQ(folder.entryList({QStringLiteral("*.png")}, QDir::Files).size(), 3);
    EXPECT_TRUE(problems.isEmpty());
    coordinator.editors().closeAll();
}

} // namespace
} // namespace talvorn
