/*
 * Drives the screenshots page as a user would, pressing buttons found by their text and then
 * reading the controller's state and the widgets. The fixture puts a real controller and page on
 * top of a test engine, and replaces the confirmation and the image chooser with callbacks that
 * the tests control. Work runs as jobs, so a test starts one, calls settle() and then checks the
 * result. The last test uses the selection view alone and checks how widget positions turn into
 * image pixels.
 */
#include "TALVORN/capture/screenshots/ScreenshotController.h"
#include "TALVORN/capture/screenshots/ScreenshotSelectionView.h"
#include "TALVORN/capture/screenshots/ScreenshotTextEditor.h"
#include "TALVORN/capture/screenshots/ScreenshotsView.h"
#include "tests/capture/screenshots/ScreenshotTestEngine.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::waitUntil;
using testing::writeShot;

// A question the page asked, kept instead of answered. The test calls `confirmed` later, which
// lets it change the picture between the question and the answer.
struct Asked {
    QString title;
    std::function<void()> confirmed;
};

// Members are destroyed in reverse order, so the page goes before the controller it was built on.
// Keep `page` declared after `controller`.
struct ScreenshotsPageTest : ::testing::Test {
    std::shared_ptr<testing::ScreenshotTestEngine> engine = std::make_shared<testing::ScreenshotTestEngine>();
    ScreenshotController controller{{engine, nullptr}};
    std::vector<Asked> asked;
    // Answers for the image chooser, taken from the front. With none left the callback is not
    // called, as when a user closes the dialog without choosing.
    QStringList chosenFiles;
    std::unique_ptr<ScreenshotsView> page;
    QString folder = testing::temporaryFolder();

    void SetUp() override {
        controller.setEnabled(true);
        ScreenshotsView::Dependencies dependencies{controller};
        dependencies.confirm = [this](const QString& title, const QString&, const QString&, std::function<void()> yes) {
            asked.push_back({title, std::move(yes)});
        };
        dependencies.chooseImage = [this](std::function<void(QString)> chosen) {
            if (!chosenFiles.isEmpty())
                chosen(chosenFiles.takeFirst());
        };
        page = std::make_unique<ScreenshotsView>(dependencies);
        page->resize(900, 1200);
    }
    // Returns at once when no job is running, so call it after the action that starts one. A
    // failed ASSERT leaves this helper only; the calling test goes on with the failure recorded.
    void settle() { ASSERT_TRUE(waitUntil([this] { return !controller.isBusy(); })) << "the job never settled"; }
    QString picture(const QString& name, QColor colour, QSize size = QSize(200, 120)) {
        QImage image(size, QImage::Format_RGBA8888);
        image.fill(colour);
        const QString path = QDir(folder).filePath(name);
        image.save(path);
        return path;
    }
    // Suits a page without an image. With one loaded, the page asks first and no job starts until
    // the stored answer is called, so those tests press the button themselves.
    void open(const QString& path) {
        chosenFiles.append(path);
        button(QStringLiteral("Open Image…"))->click();
        settle();
    }
    // Compares the whole text, including the "…" at the end of some titles. A button that changes
    // its text, such as Cancel, has to be looked up again under the new one.
    QPushButton* button(const QString& title) const {
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->text() == title)
                return b;
        ADD_FAILURE() << "no button " << title.toStdString();
        return nullptr;
    }
};

TEST_F(ScreenshotsPageTest, OpeningOverAnImageAsksFirstAndAChangedImageLoadsNothing) {
    open(picture(QStringLiteral("first.png"), Qt::red));
    ASSERT_TRUE(controller.image().has_value());
    EXPECT_TRUE(asked.empty()); // nothing to replace yet
    // The test engine gives an edited picture a new id, so this one names the picture as it was
    // before the edit.
    const QUuid first = controller.image()->id;
    chosenFiles.append(picture(QStringLiteral("second.png"), Qt::blue));
    button(QStringLiteral("Open Image…"))->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Replace the current image and its edits?"));
    // Meanwhile the picture was edited (another window on the same session): the answer loads nothing.
    controller.applyEdit(ScreenshotEdit::redact({0, 0, 5, 5}), first);
    settle();
    const QUuid edited = controller.image()->id;
    // This answer belongs to a question about the unedited picture. Since the id has changed, it
    // must not replace the edited one.
    asked[0].confirmed();
    settle();
    EXPECT_EQ(controller.image()->id, edited);
    EXPECT_EQ(controller.image()->name, QStringLiteral("first.png"));
}

TEST_F(ScreenshotsPageTest, SwitchingOffForgetsAPendingReplacement) {
    open(picture(QStringLiteral("first.png"), Qt::red));
    chosenFiles.append(picture(QStringLiteral("second.png"), Qt::blue));
    button(QStringLiteral("Open Image…"))->click();
    ASSERT_EQ(asked.size(), 1u);
    // Switching off drops both the image and the waiting replacement, so the old answer must have
    // no effect even after a new image is open.
    controller.setEnabled(false);
    controller.setEnabled(true);
    open(picture(QStringLiteral("third.png"), Qt::green)); // no image after the switch: loads at once
    asked[0].confirmed();
    // Gives a load started by mistake time to finish, so that it would show in the name below.
    settle();
    EXPECT_EQ(controller.image()->name, QStringLiteral("third.png"));
}

TEST_F(ScreenshotsPageTest, EditButtonsFollowTheSelectionAndTheArrowWidth) {
    open(picture(QStringLiteral("p.png"), Qt::gray));
    QPushButton* crop = button(QStringLiteral("Crop Selection"));
    QPushButton* corners = button(QStringLiteral("Use Selection Corners"));
    QPushButton* arrow = button(QStringLiteral("Add Arrow"));
    struct Case {
        ScreenshotRegion region;
        bool enabled;
    };
    // The picture is 200 × 120. A width of 0 selects nothing, x 1 plus width 200 ends at 201 and
    // is one pixel too far, and the full picture is allowed.
    for (const Case& c : {Case{{0, 0, 0, 10}, false}, Case{{1, 0, 200, 10}, false}, Case{{0, 0, 200, 120}, true}}) {
        page->setRegion(c.region);
        EXPECT_EQ(crop->isEnabled() && crop->parentWidget()->isEnabled(), c.enabled);
        EXPECT_EQ(corners->isEnabled(), c.enabled);
    }
    page->setRegion({10, 20, 30, 40});
    EXPECT_FALSE(arrow->isEnabled()); // both ends still at 0, 0
    // Gives the arrow two different ends, so that its width alone decides the button's state in
    // the loop below.
    corners->click();
    QSpinBox* width = nullptr;
    for (QSpinBox* box : page->findChildren<QSpinBox*>())
        if (box->accessibleName() == QStringLiteral("Arrow width in pixels"))
            width = box;
    ASSERT_NE(width, nullptr);
    // Valid widths run from 1 to 64. The box itself has to accept 0 and 65, because QSpinBox
    // clamps setValue to its range: 65 clamped to 64 would leave the button enabled and fail the
    // case.
    for (const auto& [pixels, enabled] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {64, true}, {65, false}}) {
        width->setValue(pixels);
        EXPECT_EQ(arrow->isEnabled(), enabled) << pixels;
    }
    button(QStringLiteral("Select All"))->click();
    crop->click();
    settle();
    EXPECT_EQ(controller.undoCount(), 1);
}

TEST_F(ScreenshotsPageTest, AnInvalidNameDisablesExportButNotCopy) {
    open(picture(QStringLiteral("p.png"), Qt::gray));
    QLineEdit* name = nullptr;
    for (QLineEdit* edit : page->findChildren<QLineEdit*>())
        if (edit->accessibleName() == QStringLiteral("New PNG name"))
            name = edit;
    ASSERT_NE(name, nullptr);
    // The name is typed key by key after clearing, so the page receives the same edit signals as
    // from a user.
    name->clear();
    QTest::keyClicks(name, QStringLiteral("shot.jpg"));
    EXPECT_EQ(controller.outputName(), QStringLiteral("shot.jpg"));
    EXPECT_FALSE(button(QStringLiteral("Export PNG"))->isEnabled());
    EXPECT_TRUE(button(QStringLiteral("Copy PNG"))->isEnabled());
    const QString problem = ScreenshotError::make(ScreenshotError::Kind::outputName).message;
    bool shown = false;
    // The test does not show the page, so isVisible() would be false for its labels. isVisibleTo()
    // asks whether the label would appear if the page did.
    for (QLabel* label : page->findChildren<QLabel*>())
        shown = shown || (label->text() == problem && label->isVisibleTo(page.get()));
    EXPECT_TRUE(shown);
}

TEST_F(ScreenshotsPageTest, TheTextSheetAppliesOnlyAValidTextToTheSameImage) {
    open(picture(QStringLiteral("p.png"), Qt::white, QSize(400, 240)));
    page->setRegion({20, 20, 300, 120});
    button(QStringLiteral("Add Text…"))->click();
    ScreenshotTextEditor* sheet = page->textEditor();
    ASSERT_NE(sheet, nullptr);
    struct Case {
        QString text;
        int size;
        bool enabled;
    };
    // One character of four UTF-8 bytes and two UTF-16 units. 512 of them make exactly 2,048
    // bytes, the longest text allowed, and one more letter makes 2,049. QString counts the same
    // text as 1,024 units, so a limit on size() would behave differently.
    const QString fourBytes = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (const Case& c : {Case{QStringLiteral("  \n "), 24, false}, Case{fourBytes.repeated(512), 24, true},
                          Case{fourBytes.repeated(512) + QLatin1Char('a'), 24, false}, Case{QStringLiteral("Hi"), 9, false},
                          Case{QStringLiteral("Hi"), 10, true}, Case{QStringLiteral("Hi"), 256, true},
                          Case{QStringLiteral("Hi"), 257, false}}) {
        sheet->textField()->setPlainText(c.text);
        // Valid sizes run from 10 to 256. As with the arrow width, the field must hold 9 and 257
        // unclamped for the button to be what refuses them.
        sheet->sizeField()->setValue(c.size);
        EXPECT_EQ(sheet->applyButton()->isEnabled(), c.enabled) << c.text.size() << " " << c.size;
    }
    sheet->textField()->setPlainText(QStringLiteral("Release notes"));
    sheet->sizeField()->setValue(28);
    sheet->resize(sheet->sizeHint());
    writeShot(*sheet, QStringLiteral("screenshots-add-text-sheet"));
    sheet->applyButton()->click();
    settle();
    EXPECT_EQ(controller.undoCount(), 1);
}

TEST_F(ScreenshotsPageTest, BusyAndUnfinishedStatesShowTheirRows) {
    open(picture(QStringLiteral("p.png"), Qt::darkCyan));
    // Keeps the edit's job unfinished, so the busy state lasts until release().
    engine->holdsEdits = true;
    controller.applyEdit(ScreenshotEdit::redact({0, 0, 5, 5}), controller.image()->id);
    ASSERT_TRUE(controller.isBusy());
    writeShot(*page, QStringLiteral("screenshots-page-busy"));
    button(QStringLiteral("Cancel"))->click();
    // Cancelling does not end the job here, because the test engine ignores the cancellation it is
    // handed. The page has to show the wait until the engine answers.
    EXPECT_EQ(button(QStringLiteral("Cancelling…"))->isEnabled(), false);
    // The engine now answers with a finished picture, and the controller must still report the
    // operation as cancelled.
    engine->release();
    settle();
    EXPECT_EQ(controller.message(), QStringLiteral("Operation cancelled."));

    const QString out = QDir(folder).filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    controller.chooseDestination(out);
    settle();
    const QString left = QDir(out).filePath(QStringLiteral(".Screenshot.png.partial"));
    // The failure carries the path of a partial file, which is what the notice is about. Nothing
    // is written there; the engine returns this failure without calling the real export.
    engine->exportFailure = ScreenshotExportFailure{ScreenshotError::fromPlatform(QStringLiteral("left behind")), left};
    controller.exportPNG();
    settle();
    EXPECT_EQ(controller.runtimeState(), ModuleRuntimeState::failed);
    QGroupBox* notice = nullptr;
    for (QGroupBox* box : page->findChildren<QGroupBox*>())
        if (box->title() == QStringLiteral("Unfinished PNG Needs Review"))
            notice = box;
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisibleTo(page.get()));
    // The parent is asked because Undo may be disabled simply for having nothing to undo. The
    // notice blocks the group as a whole.
    EXPECT_FALSE(button(QStringLiteral("Undo"))->parentWidget()->isEnabled());
    writeShot(*page, QStringLiteral("screenshots-page-unfinished"));
    button(QStringLiteral("Keep Output and Dismiss Notice"))->click();
    EXPECT_FALSE(notice->isVisibleTo(page.get()));
    EXPECT_TRUE(controller.canStartWork());
}

// What the page says is Linux's and points at what it offers: no other platform's access grant, no
// colour-range sentence X11 has no use for, and a folder dialog with a short title.
TEST_F(ScreenshotsPageTest, ItsWordsNameWhatThisDesktopAndThePageOffer) {
    open(picture(QStringLiteral("w.png"), Qt::darkGreen));
    // findChildren also returns hidden widgets, so wording that appears in other states of the
    // page is searched too.
    QStringList texts;
    for (QPushButton* b : page->findChildren<QPushButton*>())
        texts.append(b->text());
    for (QLabel* label : page->findChildren<QLabel*>())
        texts.append(label->text());
    const QString all = texts.join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(QStringLiteral("Grant Screen Capture Access")));
    EXPECT_FALSE(all.contains(QStringLiteral("HDR")));
    EXPECT_FALSE(all.contains(QStringLiteral("SDR")));
    EXPECT_NE(button(QStringLiteral("Check Screen Access")), nullptr);
    // The sentence of a changed picture or source names a control the page has.
    const QString changed = ScreenshotError::make(ScreenshotError::Kind::changed).message;
    EXPECT_FALSE(changed.contains(QStringLiteral("Select it again")));
    EXPECT_TRUE(changed.contains(QStringLiteral("Refresh Sources")));
    EXPECT_NE(button(QStringLiteral("Refresh Sources")), nullptr);

    button(QStringLiteral("Choose Destination…"))->click();
    QFileDialog* dialog = nullptr;
    // This line runs only after the click has returned, so the dialog has to open without
    // blocking, and as a child of the page.
    ASSERT_TRUE(waitUntil([&] { return (dialog = page->findChild<QFileDialog*>()) != nullptr; })) << "no folder dialog opened";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose Export Folder"));
    dialog->reject();
}

TEST(ScreenshotSelectionViewTest, ADragSetsTheRegionAndTheArrowInImagePixels) {
    ScreenshotImage image;
    image.id = QUuid::createUuid();
    image.width = 1000;
    image.height = 500;
    QImage pixels(1000, 500, QImage::Format_RGB32);
    pixels.fill(QColor(240, 240, 200));
    // The temporary painter is destroyed at the end of this statement, which finishes the drawing
    // before the picture is saved as PNG.
    QPainter(&pixels).fillRect(QRect(300, 100, 400, 300), QColor(60, 120, 200));
    image.png = [&] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        pixels.save(&buffer, "png");
        return bytes;
    }();
    ScreenshotSelectionView view;
    view.setFixedWidth(800);
    view.resize(800, 400);
    view.setImage(image);
    // 800 widget pixels show 1,000 image pixels, hence 0.8; the height of 400 fits the same scale,
    // 500 × 0.8.
    EXPECT_DOUBLE_EQ(view.scale(), 0.8);
    ScreenshotRegion region;
    ScreenshotPoint start, end;
    QObject::connect(&view, &ScreenshotSelectionView::selectionDragged, &view,
                     [&](const ScreenshotRegion& r, const ScreenshotPoint& s, const ScreenshotPoint& e) {
                         region = r;
                         start = s;
                         end = e;
                     });
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 50));
    // Built by hand so that the left button counts as held during the move, which makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 250), view.mapToGlobal(QPointF(300, 250)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(300, 250));
    // Positions are divided by the scale: 100 / 0.8 is 125, and 50 / 0.8 is 62.5, stored as 62.
    // The end is 300 / 0.8 = 375 and 250 / 0.8 = 312.5, stored as 312, so the region measures 250
    // × 250.
    EXPECT_EQ(start, (ScreenshotPoint{125, 62}));
    EXPECT_EQ(end, (ScreenshotPoint{375, 312}));
    EXPECT_EQ(region, (ScreenshotRegion{125, 62, 250, 250}));
    // Positions outside are clamped to the picture: -20 becomes 0, and 900 / 0.8 = 1125 becomes
    // 500, the bottom edge itself.
    EXPECT_EQ(view.toPixels(QPointF(-20, 900)), (ScreenshotPoint{0, 500}));
    writeShot(view, QStringLiteral("screenshots-selection"));
    // With dragging off, `region` must keep the value of the first drag, since only the signal
    // writes to it.
    view.setDragEnabled(false);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent ignored(QEvent::MouseMove, QPointF(20, 20), view.mapToGlobal(QPointF(20, 20)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &ignored);
    EXPECT_EQ(region, (ScreenshotRegion{125, 62, 250, 250}));
}

} // namespace
} // namespace talvorn
