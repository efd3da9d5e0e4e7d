/*
 * Drives the image tools view as a user would, with real mouse clicks on its buttons, and checks
 * both the shown text and the state of the controller behind it. The fixture writes two pictures
 * into a temporary folder and answers the view's two choosers itself, so no dialog opens. Jobs run
 * asynchronously: after a click that starts one, the test waits for the controller to be idle
 * before it reads a result or clicks again. A separate test checks the preview caption without any
 * view.
 */
#include "TALVORN/files/images/ImageToolsView.h"

#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/files/imagetools/ImageToolEngine.h"
#include "TALVORN/files/imagetools/ImageToolOptions.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

void await(const std::function<bool()>& condition, const char* what)
{
    // A failed ASSERT returns from this helper alone; the calling test goes on, with the failure
    // recorded.
    ASSERT_TRUE(talvorn::testing::waitUntil(condition, 30000)) << what;
    // One more turn of the event loop lets updates queued by the finished job reach the view.
    QCoreApplication::processEvents();
}

void writePicture(const QString& path, int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The unnamed painter is destroyed at the end of this statement, so painting is over before
    // the image is encoded.
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, QColor(30, 120, 200));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QImageWriter(&file, format).write(image);
}

class ImageToolsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        QDir(base).mkpath(QStringLiteral("out"));
        writePicture(base + QStringLiteral("/Beach.jpg"), 900, 600, "jpeg");
        writePicture(base + QStringLiteral("/Plan.png"), 400, 300, "png");
        controller->setEnabled(true);
        // The first chooser reads `chosen` at the moment of the click, so a test fills it
        // beforehand; the second one answers with the "out" folder made above.
        view = std::make_unique<ImageToolsView>(ImageToolsView::Dependencies{
            *controller, [this](QWidget*) { return chosen; },
            [this](QWidget*) -> std::optional<QString> { return base + QStringLiteral("/out"); }});
        view->resize(900, 1300);
        view->show();
    }

    void click(const QString& title)
    {
        KitBorderedButton* button = view->button(title);
        ASSERT_NE(button, nullptr) << title.toStdString();
        // A disabled button would swallow the click silently, and the test would then fail later
        // with a less clear reason.
        ASSERT_TRUE(button->isEnabled()) << title.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Members are destroyed in reverse order: the view goes before the controller it refers to,
    // and the controller before these defaults.
    platform::FakeDefaults defaults;
    std::shared_ptr<ImageToolEngine> engine = std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>());
    std::unique_ptr<ImageToolController> controller =
        std::make_unique<ImageToolController>(ImageToolController::Dependencies{defaults, engine});
    std::unique_ptr<ImageToolsView> view;
    QString base;
    QStringList chosen;
};

TEST_F(ImageToolsViewTest, ChoosesSetsOptionsPreviewsAndExports)
{
    EXPECT_TRUE(view->shownText().contains(QStringLiteral("Choose Images to Begin")));
    talvorn::testing::writeShot(*view, QStringLiteral("image-tools-empty"));
    chosen = {base + QStringLiteral("/Beach.jpg"), base + QStringLiteral("/Plan.png")};
    click(QStringLiteral("Choose Images…"));
    await([&] { return !controller->isBusy() && controller->inputs().size() == 2; }, "the pictures to be read");
    EXPECT_EQ(view->table()->rowCount(), 2);
    view->searchField()->setText(QStringLiteral("plan"));
    // "plan" must find "Plan.png", so the search ignores case.
    EXPECT_EQ(view->visibleInputs().size(), 1);
    view->searchField()->clear();

    // The entry is looked up by its stored value, so the test does not depend on the order of the
    // formats in the box.
    const int png = view->formatBox()->findData(rawValue(ImageToolFormat::png));
    ASSERT_GE(png, 0);
    view->formatBox()->setCurrentIndex(png);
    view->edgeBox()->setValue(300);
    EXPECT_EQ(controller->options().format, ImageToolFormat::png);
    EXPECT_EQ(controller->options().maximumEdge, 300);
    EXPECT_FALSE(view->qualityBox()->isEnabled()); // PNG has no quality
    talvorn::testing::writeShot(*view, QStringLiteral("image-tools-options"));

    click(QStringLiteral("Prepare Preview"));
    await([&] { return !controller->isBusy(); }, "the preview");
    ASSERT_TRUE(controller->preview()) << controller->message().value_or(QString()).toStdString();
    view->select(controller->inputs().first().id());
    // Beach.jpg is first in the list: 900 × 600 with a maximum edge of 300 is scaled by 1/3 to 300
    // × 200.
    EXPECT_TRUE(view->previewCaption().startsWith(QStringLiteral("300 × 200 · PNG lossless")));
    talvorn::testing::writeShot(*view, QStringLiteral("image-tools-list"));

    click(QStringLiteral("Choose Destination…"));
    await([&] { return !controller->isBusy() && controller->destination(); }, "the destination");
    click(QStringLiteral("Export Entire Batch"));
    await([&] { return !controller->isBusy(); }, "the export");
    ASSERT_TRUE(controller->output()) << controller->message().value_or(QString()).toStdString();
    // The export makes its own folder inside the chosen one, and the file's suffix follows the new
    // format, from .jpg to .png.
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("/out/Converted Images/Beach.png")));
    EXPECT_TRUE(view->shownText().contains(QStringLiteral("Last Completed Export · 2 images")));
    view->openLimits(true);
    talvorn::testing::writeShot(*view, QStringLiteral("image-tools-export"));

    controller->setEnabled(false);
    EXPECT_TRUE(view->shownText().contains(QStringLiteral("Image Tools Is Off")));
    talvorn::testing::writeShot(*view, QStringLiteral("image-tools-off"));
}

TEST(ImageToolsViewCaption, NamesTheOutputsOwnFormat)
{
    ImageToolResult result;
    result.width = 1200;
    result.height = 800;
    // The last case below keeps the original format, so its caption has to take "JPEG" from the
    // input instead of from the options.
    result.input.info.format = ImageToolFormat::jpeg;
    ImageToolOptions options;
    struct Case {
        ImageToolFormat format;
        std::optional<qint64> quality;
        const char* caption;
    };
    for (const Case& c : {Case{ImageToolFormat::tiff, std::nullopt, "1200 × 800 · TIFF"},
                          Case{ImageToolFormat::webp, 80, "1200 × 800 · WebP quality 80"},
                          Case{ImageToolFormat::png, std::nullopt, "1200 × 800 · PNG lossless"},
                          Case{ImageToolFormat::jpeg, 85, "1200 × 800 · JPEG quality 85"},
                          Case{ImageToolFormat::original, 70, "1200 × 800 · JPEG quality 70"}}) {
        options.format = c.format;
        result.quality = c.quality;
        EXPECT_EQ(ImageToolsView::resultCaption(result, options), QString::fromUtf8(c.caption));
    }
}

} // namespace
} // namespace talvorn
