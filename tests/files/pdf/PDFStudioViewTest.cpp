#include "TALVORN/files/pdf/PDFStudioView.h"

#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/pdf/PDFToolController.h"
#include "TALVORN/files/pdf/PDFToolEngine.h"
#include "TALVORN/files/studio/StudioDone.h"
#include "TALVORN/files/studio/StudioFiles.h"
#include "TALVORN/files/studio/StudioSaveBar.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "tests/files/pdf/PDFFixtures.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace talvorn {
namespace {

void await(const std::function<bool()>& condition, const char* what)
{
    ASSERT_TRUE(talvorn::testing::waitUntil(condition, 30000)) << what;
    QCoreApplication::processEvents();
}

class PDFStudioViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        write(QStringLiteral("Annual Report.pdf"), talvorn::testing::textPDF({QStringLiteral("One"), QStringLiteral("Two")}));
        write(QStringLiteral("Photo.pdf"),
              talvorn::testing::picturePDF(1, talvorn::testing::photograph(QSize(900, 600)), QSizeF(300, 200)));
        controller->setEnabled(true);
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(base + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::unique_ptr<PDFStudioView> makeView()
    {
        auto view = std::make_unique<PDFStudioView>(PDFStudioView::Dependencies{
            *controller, {}, {}, [this](QWidget*) { return chosen; }, {}});
        view->resize(900, 1100);
        view->show();
        return view;
    }

    static void hover(PDFStudioView& view, int position, bool on)
    {
        QEvent event(on ? QEvent::Enter : QEvent::Leave);
        QCoreApplication::sendEvent(view.tile(position), &event);
    }

    std::shared_ptr<PDFToolEngine> engine =
        std::make_shared<PDFToolEngine>(std::make_shared<FileOpsLinux>(), std::make_shared<BuiltInReencoderSettings>());
    std::unique_ptr<PDFToolController> controller = std::make_unique<PDFToolController>(PDFToolController::Dependencies{engine});
    QString base;
    QStringList chosen;
};

TEST_F(PDFStudioViewTest, ReadsChoosesTheFolderPreparesBySelfAndSaves)
{
    auto view = makeView();
    talvorn::testing::writeShot(*view, QStringLiteral("pdf-studio-empty"));
    view->addPDFs({base + QStringLiteral("/Annual Report.pdf")});
    // Reading, then the folder of the source, then a preview on its own.
    await([&] { return controller->preview() && !controller->isBusy(); }, "the automatic preview");
    EXPECT_EQ(controller->destination()->path, base);
    EXPECT_EQ(controller->outputName(), QStringLiteral("Annual Report edited.pdf"));
    EXPECT_EQ(view->tileCount(), 2);
    talvorn::testing::writeShot(*view->findChild<QWidget*>(QStringLiteral("pdfPageTile")), QStringLiteral("pdf-page-tile"));

    // Adding keeps the first source first; a turn on a tile makes a new preview by itself.
    view->addPDFs({base + QStringLiteral("/Photo.pdf"), base + QStringLiteral("/Annual Report.pdf")});
    await([&] { return controller->pages().size() == 3 && controller->preview() && controller->isPreviewCurrent() && !controller->isBusy(); },
          "the preview after adding");
    EXPECT_EQ(controller->sources().size(), 2);
    hover(*view, 3, true);
    const QPointer<QAbstractButton> turn = view->tileButton(3, QStringLiteral("Turn"));
    QTest::mouseClick(turn, Qt::LeftButton);
    EXPECT_EQ(controller->pages().at(2).turn, 90);
    // The tiles drawn anew for the turn replace the old ones only after the click is over: the tool
    // button still reads itself once it has emitted clicked, and a tile deleted under it was a crash.
    EXPECT_TRUE(turn);
    EXPECT_FALSE(view->tileButton(1, QStringLiteral("Move earlier"))->isEnabled());
    EXPECT_FALSE(view->tileButton(3, QStringLiteral("Move later"))->isEnabled());
    talvorn::testing::writeShot(*view, QStringLiteral("pdf-studio-tiles"));
    await([&] { return controller->isPreviewCurrent() && !controller->isBusy(); }, "the preview after a turn");
    EXPECT_FALSE(view->resultText().isEmpty());
    talvorn::testing::writeShot(*view, QStringLiteral("pdf-studio-result"));

    ASSERT_TRUE(controller->canExport());
    ASSERT_TRUE(view->saveBar()->saveButton()->isEnabled());
    QTest::mouseClick(view->saveBar()->saveButton(), Qt::LeftButton);
    await([&] { return controller->output() && !controller->isBusy(); }, "the save");
    // The name proposed with the folder stays until a save; then the next free one is proposed.
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("/Annual Report edited.pdf")));
    EXPECT_EQ(controller->outputName(), QStringLiteral("Combined.pdf"));
    EXPECT_EQ(view->done()->title(), QStringLiteral("Saved the PDF"));
    talvorn::testing::writeShot(*view, QStringLiteral("pdf-studio-done"));

    // The proposal taken meanwhile (a Combine recipe into the same folder) is made again at the next
    // change; the name stays free for Save.
    write(QStringLiteral("Combined.pdf"), talvorn::testing::textPDF({QStringLiteral("Theirs")}));
    hover(*view, 1, true);
    QTest::mouseClick(view->tileButton(1, QStringLiteral("Turn")), Qt::LeftButton);
    await([&] { return controller->isPreviewCurrent() && !controller->isBusy(); }, "the preview after a turn");
    EXPECT_EQ(controller->outputName(), QStringLiteral("Combined 2.pdf"));
}

// A studio opened after a save made without it (a Combine recipe names and saves the file itself)
// offers the next free name, never the name of the file just made, which Save would refuse.
TEST_F(PDFStudioViewTest, OpenedAfterASaveMadeWithoutItProposesAFreeName)
{
    write(QStringLiteral("Combined.pdf"), talvorn::testing::textPDF({QStringLiteral("Theirs")}));
    controller->readPages({base + QStringLiteral("/Annual Report.pdf"), base + QStringLiteral("/Photo.pdf")});
    await([&] { return controller->sources().size() == 2 && !controller->isBusy(); }, "the pages read");
    controller->checkDestination(base);
    await([&] { return controller->destination() && !controller->isBusy(); }, "the folder checked");
    controller->setOutputName(QStringLiteral("Combined 2.pdf"));
    controller->preparePreview();
    await([&] { return controller->preview() && !controller->isBusy(); }, "the preview");
    controller->exportPreview();
    await([&] { return controller->output() && !controller->isBusy(); }, "the save");
    ASSERT_TRUE(QFile::exists(base + QStringLiteral("/Combined 2.pdf")));

    auto view = makeView();
    EXPECT_EQ(controller->outputName(), QStringLiteral("Combined 3.pdf"));
    EXPECT_EQ(view->done()->title(), QStringLiteral("Saved the PDF"));
}

// A PDF the tools can't take (locked, with a form, with annotations) is refused with its sentence
// under the drop area, where the user is looking, not in the hidden save bar.
// In the sheet that scrolls it, the view keeps showing pages when Keep These cuts a long document short
// and the drop area when Clear empties it, never the blank space below the shortened content.
TEST_F(PDFStudioViewTest, FewerPagesAreBroughtBackIntoSightInTheScrollingSheet)
{
    QStringList many;
    for (int i = 0; i < 41; ++i)
        many.append(QStringLiteral("Page %1").arg(i + 1));
    write(QStringLiteral("Many.pdf"), talvorn::testing::textPDF(many));
    auto* view = new PDFStudioView(PDFStudioView::Dependencies{*controller, {}, {}, [this](QWidget*) { return chosen; }, {}});
    V3SheetFrame frame("PDF", false, std::nullopt, [] {}, view);
    frame.resize(780, 700);
    frame.show();
    view->addPDFs({base + QStringLiteral("/Many.pdf")});
    await([&] { return controller->pages().size() == 41 && !controller->isBusy(); }, "the 41 pages");
    auto* area = qobject_cast<QScrollArea*>(frame.scrollView());
    ASSERT_TRUE(area);
    const auto inSight = [&](QWidget* widget) {
        const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        return area->viewport()->rect().contains(shown);
    };
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return area->verticalScrollBar()->maximum() > 300; }, 5000));
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    ASSERT_FALSE(inSight(view->tile(1))) << "scrolled past the first pages";

    controller->keepPages(QStringLiteral("1-4"));
    await([&] { return controller->pages().size() == 4 && !controller->isBusy(); }, "the four pages kept");
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return view->tile(1) && inSight(view->tile(1)); }, 5000))
        << "the pages kept are in sight";

    for (QAbstractButton* button : view->findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Clear"))
            button->click();
    await([&] { return controller->pages().isEmpty(); }, "the clearing");
    auto* files = view->findChild<StudioFiles*>();
    ASSERT_TRUE(files);
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return inSight(files); }, 5000)) << "the drop area is in sight";
}

TEST_F(PDFStudioViewTest, ARefusedPDFSaysWhyUnderTheDropArea)
{
    const QByteArray plain = talvorn::testing::textPDF({QStringLiteral("One")});
    const auto withKey = [&](const char* key, const char* value) {
        return talvorn::testing::editedPDF(plain, [&](QPDF& pdf) { pdf.getRoot().replaceKey(key, QPDFObjectHandle::parse(value)); });
    };
    write(QStringLiteral("Locked.pdf"), talvorn::testing::encryptedPDF(plain, "secret"));
    write(QStringLiteral("Form.pdf"), withKey("/AcroForm", "<< /Fields [] >>"));
    write(QStringLiteral("Noted.pdf"), talvorn::testing::editedPDF(plain, [](QPDF& pdf) {
              QPDFPageDocumentHelper(pdf).getAllPages().front().getObjectHandle().replaceKey(
                  "/Annots", QPDFObjectHandle::parse("[ << /Type /Annot /Subtype /Text /Rect [0 0 10 10] >> ]"));
          }));
    auto view = makeView();
    EXPECT_TRUE(view->refusalText().isEmpty());
    for (const QString& name : {QStringLiteral("Locked.pdf"), QStringLiteral("Form.pdf"), QStringLiteral("Noted.pdf")}) {
        SCOPED_TRACE(name.toStdString());
        view->addPDFs({base + QLatin1Char('/') + name});
        await([&] { return !controller->isBusy(); }, "the read");
        EXPECT_TRUE(controller->pages().isEmpty());
        EXPECT_EQ(view->refusalText(), PDFToolError::item(name, PDFToolError::unsupported().message).message);
        talvorn::testing::writeShot(*view, QStringLiteral("pdf-studio-refused"));
    }
    // A readable PDF takes the sentence away.
    view->addPDFs({base + QStringLiteral("/Annual Report.pdf")});
    await([&] { return !controller->pages().isEmpty() && !controller->isBusy(); }, "the good read");
    EXPECT_TRUE(view->refusalText().isEmpty());
}

TEST_F(PDFStudioViewTest, ARefusedFolderIsTriedOnceUntilTheSourcesChange)
{
    // The source's folder goes away after reading, so the automatic destination check is refused.
    QDir(base).mkpath(QStringLiteral("gone"));
    const QString folder = base + QStringLiteral("/gone");
    ASSERT_TRUE(QFile::copy(base + QStringLiteral("/Annual Report.pdf"), folder + QStringLiteral("/In.pdf")));
    ASSERT_TRUE(controller->readPages({folder + QStringLiteral("/In.pdf")}));
    await([&] { return !controller->isBusy() && !controller->pages().isEmpty(); }, "the reading");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    int checks = 0;
    QObject::connect(controller.get(), &PDFToolController::stateChanged, controller.get(), [&] {
        static bool wasBusy = false;
        const bool busy = controller->isBusy() && controller->progress().phase == QStringLiteral("Checking Destination");
        if (busy && !wasBusy)
            ++checks;
        wasBusy = busy;
    });
    auto view = makeView(); // the studio asks for the folder of the first source
    QTest::qWait(1500);     // long enough for several rounds, were the check retried
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(controller->destination());
    EXPECT_FALSE(controller->isBusy());
    EXPECT_TRUE(controller->failed());

    // New sources may try their own folder again.
    controller->reset();
    view->addPDFs({base + QStringLiteral("/Photo.pdf")});
    await([&] { return controller->destination().has_value(); }, "the destination of the new sources");
    EXPECT_EQ(controller->destination()->path, base);
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

TEST_F(PDFStudioViewTest, ATilesBarShowsOnlyUnderThePointerAndATurnSwingsFromTheAngleShown)
{
    auto view = makeView();
    view->addPDFs({base + QStringLiteral("/Annual Report.pdf")});
    await([&] { return controller->preview() && !controller->isBusy(); }, "the automatic preview");
    QAbstractButton* turn = view->tileButton(1, QStringLiteral("Turn"));
    ASSERT_NE(turn, nullptr);
    EXPECT_FALSE(turn->isVisible());
    hover(*view, 1, true);
    EXPECT_TRUE(turn->isVisible());
    hover(*view, 1, false);
    await([&] { return !turn->isVisible(); }, "the bar to fade out");

    // Three quarter turns clockwise, then the fourth swings back from 270 to 0, never on round.
    for (int expected : {90, 180, 270}) {
        hover(*view, 1, true);
        QTest::mouseClick(view->tileButton(1, QStringLiteral("Turn")), Qt::LeftButton);
        ASSERT_EQ(controller->pages().at(0).turn, expected);
        await([&] { return view->tileAngle(1) == double(expected) && !controller->isBusy(); }, "the turn to settle");
    }
    hover(*view, 1, true);
    QTest::mouseClick(view->tileButton(1, QStringLiteral("Turn")), Qt::LeftButton);
    ASSERT_EQ(controller->pages().at(0).turn, 0);
    EXPECT_EQ(view->tileAngle(1), 270.0) << "the swing starts at the angle shown";
    double highest = 0;
    await([&] {
        highest = std::max(highest, *view->tileAngle(1));
        return view->tileAngle(1) == 0.0;
    }, "the swing back to 0");
    EXPECT_LE(highest, 270.0);

    // Moving the second page earlier slides it from its old place to the first one's.
    await([&] { return !controller->isBusy() && !controller->isPreviewScheduled(); }, "the automatic preview");
    const QPoint first = view->tile(1)->pos();
    const QPoint second = view->tile(2)->pos();
    ASSERT_NE(first, second);
    hover(*view, 2, true);
    QTest::mouseClick(view->tileButton(2, QStringLiteral("Move earlier")), Qt::LeftButton);
    EXPECT_EQ(view->tile(1)->pos(), second) << "the moved page starts where it was";
    await([&] { return view->tile(1)->pos() == first && view->tile(2)->pos() == second; }, "the slide to settle");
}

} // namespace
} // namespace talvorn

