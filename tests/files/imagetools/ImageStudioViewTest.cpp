/*
 * Runs the image studio view against a real controller and engine, and checks that its steps,
 * chips, save bar and result card follow the controller's state. Pictures enter through
 * addPictures, which leads to automatic jobs: the picture's folder becomes the destination and a
 * preview is prepared. The tests therefore wait for a current preview, or for a controller with
 * nothing running or scheduled, before they save or add more. Files go into a temporary folder,
 * and paths the view wants shown in the file manager are collected in a list.
 */
#include "TALVORN/files/imagetools/ImageStudioView.h"

#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/files/imagetools/ImageToolEngine.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/studio/StudioChips.h"
#include "TALVORN/files/studio/StudioDone.h"
#include "TALVORN/files/studio/StudioFiles.h"
#include "TALVORN/files/studio/StudioKit.h"
#include "TALVORN/files/studio/StudioSaveBar.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <algorithm>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

void writePicture(const QString& path, int width, int height, const char* format, bool seeThrough = false)
{
    // The see-through variant starts fully transparent and gets one opaque quarter, so it has both
    // kinds of pixels; the other variant has no alpha channel at all.
    QImage image(width, height, seeThrough ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(seeThrough ? QColor(0, 0, 0, 0) : QColor(Qt::white));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(47, 127, 234));
    // Painting must end before the image is encoded below.
    painter.end();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QImageWriter(&file, format).write(image);
}

class ImageStudioViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        writePicture(base + QStringLiteral("/Harbour.jpg"), 1600, 1200, "jpeg");
        writePicture(base + QStringLiteral("/Logo.png"), 400, 400, "png", true);
        // This folder occupies the default output name, so the next free name in `base` is
        // "Converted Images 2".
        QDir(base).mkpath(QStringLiteral("Converted Images"));
        controller.setEnabled(true);
    }

    std::unique_ptr<ImageStudioView> makeView()
    {
        // The second callback is what the view calls to switch the module on. The folder chooser
        // answers with nothing, as if dismissed, so a destination in these tests comes from the
        // automatic choice.
        auto view = std::make_unique<ImageStudioView>(ImageStudioView::Dependencies{
            controller, [this] { controller.setEnabled(true); }, [this](QWidget*) { return chosen; },
            [](QWidget*) { return std::optional<QString>(); }, [this](const QString& path) { revealed.append(path); }});
        view->resize(720, 1100);
        view->show();
        return view;
    }

    // No job runs and no automatic preview waits: a new job would not be refused.
    bool settled()
    {
        return talvorn::testing::waitUntil([&] { return !controller.isBusy() && !controller.isPreviewScheduled(); }, 30000);
    }

    bool waitForPreview()
    {
        // Both conditions are needed: a preview may be current while another job is still running,
        // and an idle controller may have no preview yet.
        return talvorn::testing::waitUntil([&] { return controller.isPreviewCurrent() && !controller.isBusy(); }, 30000);
    }

    // The controller refers to these defaults and is declared after them, so it is destroyed
    // first. The views are local to the tests and are gone before either.
    platform::FakeDefaults defaults;
    ImageToolController controller{{defaults, std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>())}};
    QString base;
    QStringList chosen;
    QStringList revealed;
};

TEST_F(ImageStudioViewTest, PicturesDroppedArePreviewedBesideTheirFolderAndSaved)
{
    auto view = makeView();
    talvorn::testing::writeShot(*view, QStringLiteral("image-studio-empty"));
    view->addPictures({base + QStringLiteral("/Harbour.jpg")});
    ASSERT_TRUE(waitForPreview()) << controller.message().value_or(QString()).toStdString();
    // The folder of the picture, under the next free name there.
    ASSERT_TRUE(controller.destination());
    EXPECT_EQ(controller.destination()->path, base);
    EXPECT_EQ(view->saveBar()->folderText(), QFileInfo(base).fileName());
    EXPECT_EQ(controller.outputName(), QStringLiteral("Converted Images 2"));
    EXPECT_EQ(view->saveBar()->saveButton()->text(), QStringLiteral("Save Picture"));
    EXPECT_TRUE(view->summaryText()->isVisible());
    // The picture stays a JPEG, which has a quality setting, and it has no transparent parts, so
    // the step for them stays hidden.
    EXPECT_TRUE(view->qualityStep()->isVisible());
    EXPECT_FALSE(view->transparencyStep()->isVisible());
    talvorn::testing::writeShot(*view, QStringLiteral("image-studio-preview"));
    talvorn::testing::writeShot(*view->saveBar(), QStringLiteral("studio-save-bar"));

    // The Other size: only whole numbers from 1 to 24,000.
    const struct {
        const char* text;
        qint64 edge;
    } edges[] = {{"1600", 1600}, {"+800", 800}, {"0", 800}, {"24001", 800}, {"1.5", 800}, {"abc", 800}, {"12 00", 800}, {"", 800}};
    // The rows build on each other. 1600 is accepted, then "+800" changes it to 800, and each
    // later text is refused and must leave 800 in place: zero, one past the upper limit, a
    // fraction, letters, an inner space and an empty field.
    for (const auto& c : edges) {
        view->applyCustomEdge(QString::fromLatin1(c.text));
        EXPECT_EQ(controller.options().maximumEdge, c.edge) << c.text;
    }
    // The typed 800 equals one of the preset sizes, so that chip is selected although it was never
    // clicked.
    EXPECT_EQ(view->sizeChips()->currentIndex(), 5); // "800"

    // Return in the Other field sets the size and goes no further: in the File Tools sheet it would
    // otherwise press the sheet's Done button and close it.
    {
        QDialog sheet;
        auto* layout = new QVBoxLayout(&sheet);
        // This second view shares the fixture's controller, so what is typed here changes the same
        // options that the outer view shows. The other dependencies are left empty.
        auto* inner = new ImageStudioView({controller}, &sheet);
        layout->addWidget(inner);
        auto* doneButton = new QPushButton(QStringLiteral("Done"));
        doneButton->setDefault(true);
        layout->addWidget(doneButton);
        int presses = 0;
        QObject::connect(doneButton, &QPushButton::clicked, &sheet, [&] { ++presses; });
        sheet.show();
        auto* other = inner->findChild<QLineEdit*>(QStringLiteral("otherSize"));
        ASSERT_TRUE(other);
        other->setText(QStringLiteral("1280"));
        // A key press that the field does not accept travels up to its parents, and QDialog
        // answers Return by clicking its default button. The count stays at 0 if the field, or the
        // view around it, consumes the event.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(other, &press);
        EXPECT_EQ(presses, 0);
        EXPECT_EQ(controller.options().maximumEdge, 1280);
    }
    // 1600 matches none of the preset chips, so no chip is selected.
    view->applyCustomEdge(QStringLiteral("1600"));
    EXPECT_EQ(view->sizeChips()->currentIndex(), -1);
    // The changed size made the earlier preview stale, and saving needs one that matches the
    // options.
    ASSERT_TRUE(waitForPreview());

    view->saveBar()->saveButton()->click();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller.output().has_value() && !controller.isBusy(); }, 30000))
        << controller.message().value_or(QString()).toStdString();
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("/Converted Images 2/Harbour.jpg")));
    EXPECT_EQ(view->doneCard()->title(), QStringLiteral("Saved 1 picture"));
    // "Converted Images" and "Converted Images 2" now both exist, so the name offered for the next
    // save moves on to 3.
    EXPECT_EQ(controller.outputName(), QStringLiteral("Converted Images 3"));
    talvorn::testing::writeShot(*view, QStringLiteral("image-studio-done"));
    // Shown where it was written: the new folder open at the picture, not the sources' folder.
    const auto buttons = view->doneCard()->findChildren<QAbstractButton*>();
    // The card's button is found by its text, since the card gives the test no direct access to
    // it.
    const auto show = std::ranges::find(buttons, QStringLiteral("Show in File Manager"), &QAbstractButton::text);
    ASSERT_NE(show, buttons.end());
    (*show)->click();
    EXPECT_EQ(revealed, QStringList{base + QStringLiteral("/Converted Images 2/Harbour.jpg")});
}

TEST_F(ImageStudioViewTest, FormatsDecideTheQualityAndSeeThroughSteps)
{
    auto view = makeView();
    chosen = {base + QStringLiteral("/Logo.png")};
    view->addPictures(chosen);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller.inputs().size() == 1; })) << "the logo to be read";
    // JPEG cannot keep the logo's see-through parts: they are filled with white unless black is chosen.
    EXPECT_TRUE(view->transparencyStep()->isVisible());
    EXPECT_EQ(view->backgroundChips()->chip(0)->text(), QStringLiteral("Fill with white"));
    EXPECT_EQ(controller.options().background, ImageToolBackground::white);
    talvorn::testing::writeShot(*view, QStringLiteral("image-studio-options"));

    const QList<ImageToolFormat> formats = availableImageToolFormats();
    // The chips stand in the order of availableImageToolFormats(), so a format's index in that
    // list is also the index of its chip.
    view->formatChips()->chip(int(formats.indexOf(ImageToolFormat::png)))->click();
    // PNG can store transparency, so the choice moves from filling with white to keeping it, and
    // the first chip's label changes with it.
    EXPECT_EQ(controller.options().background, ImageToolBackground::preserve);
    EXPECT_EQ(view->backgroundChips()->chip(0)->text(), QStringLiteral("Keep"));
    EXPECT_FALSE(view->qualityStep()->isVisible());
    // Keep format with only a PNG: no quality; adding a JPEG brings it back.
    view->formatChips()->chip(0)->click();
    EXPECT_FALSE(view->qualityStep()->isVisible());
    // A running or scheduled job would make the controller refuse the reading of the next
    // pictures.
    ASSERT_TRUE(settled()) << "the automatic jobs to end";
    // Logo.png is named again here, yet two inputs are expected: a picture already in the list
    // does not count twice.
    view->addPictures({base + QStringLiteral("/Harbour.jpg"), base + QStringLiteral("/Logo.png")});
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller.inputs().size() == 2; })) << "both pictures to be read";
    EXPECT_TRUE(view->qualityStep()->isVisible());
    EXPECT_EQ(view->saveBar()->saveButton()->text(), QStringLiteral("Save 2 Pictures"));

    ImageToolOptions options = controller.options();
    options.targetEnabled = true;
    options.targetScope = ImageTargetScope::batch;
    // The label counts in decimal units: 340,000 bytes are 340 KB. The batch scope adds "in
    // total", as the limit covers the sum of the pictures.
    options.targetDecimalBytes = 340'000;
    controller.setOptions(options);
    EXPECT_EQ(view->limitLabel()->text(), QStringLiteral("Size limit: 340 KB in total"));
}

// Noise keeps a JPEG far smaller than the lossless PNG of its pixels: the PNG's row says it grew and
// by how much, and it is still an opaque picture with no see-through channel.
TEST_F(ImageStudioViewTest, APictureThatComesOutLargerThanItsOriginalSaysSoOnItsRow)
{
    QImage noise(320, 240, QImage::Format_RGB32);
    // A fixed seed gives the same pixels, and so comparable file sizes, on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xff000000u);
    const QString source = base + QStringLiteral("/Noise.jpg");
    ASSERT_TRUE(noise.save(source, "JPEG", 80));
    auto view = makeView();
    view->addPictures({source});
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller.inputs().size() == 1; })) << "the picture to be read";
    const QList<ImageToolFormat> formats = availableImageToolFormats();
    view->formatChips()->chip(int(formats.indexOf(ImageToolFormat::png)))->click();
    // The preview's format is compared too, so the result read below is certain to be the PNG. It
    // is tested last because the preview may be dereferenced only once there is one.
    ASSERT_TRUE(talvorn::testing::waitUntil(
        [&] { return controller.isPreviewCurrent() && !controller.isBusy() && controller.preview()->options.format == ImageToolFormat::png; },
        30000))
        << controller.message().value_or(QString()).toStdString();
    const ImageToolResult& result = controller.preview()->results.first();
    // The note is expected only when the file grew, so this precondition is checked before the
    // note is looked for.
    ASSERT_GT(result.data.size(), QFileInfo(source).size());
    const auto notes = [&] {
        QStringList found;
        // Texts in hidden rows or steps are skipped; visibility is judged relative to the view,
        // whatever the state of the window around it.
        for (const KitText* text : view->findChildren<KitText*>())
            if (text->isVisibleTo(view.get()) && text->text().startsWith(QStringLiteral("Larger than the original")))
                found.append(text->text());
        return found;
    };
    // The rows follow the preview a turn of the event loop after the controller has it.
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return !notes().isEmpty(); }, 10000));
    // The codec works on 8 bits a channel: what is promised is the compression's losslessness, which holds
    // for a 16-bit source too, not that the source's every pixel survives.
    EXPECT_EQ(notes(), QStringList{QStringLiteral("Larger than the original (%1 \u2192 %2). PNG and TIFF compress "
                                                  "without loss, so they can be larger.")
                                     .arg(decimalFileSize(QFileInfo(source).size()), decimalFileSize(result.data.size()))});
    talvorn::testing::writeShot(*view, QStringLiteral("image-studio-larger"));
    // Converting to PNG must not add an alpha channel to a picture that had none.
    EXPECT_FALSE(QImage::fromData(result.data, "PNG").hasAlphaChannel());
}

TEST_F(ImageStudioViewTest, AnOffModuleShowsItsSwitchAboveADisabledDropArea)
{
    // The module is switched off before the view exists, so this checks the state the view is
    // built in, not a later change.
    controller.setEnabled(false);
    auto view = makeView();
    EXPECT_FALSE(view->dropArea()->isEnabled());
    talvorn::testing::writeShot(*view, QStringLiteral("image-studio-off"));
    auto buttons = view->findChildren<V2Button*>();
    ASSERT_FALSE(buttons.isEmpty());
    // The first V2Button is the module's switch. Clicking it runs the callback from makeView,
    // which enables the controller, and the view then has to enable its drop area without being
    // rebuilt.
    buttons.first()->click();
    EXPECT_TRUE(controller.isEnabled());
    EXPECT_TRUE(view->dropArea()->isEnabled());
}

} // namespace
} // namespace talvorn
