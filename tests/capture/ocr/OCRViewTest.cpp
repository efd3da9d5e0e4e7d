#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/capture/ocr/OCREngine.h"
#include "TALVORN/capture/ocr/OCRScreenCapture.h"
#include "TALVORN/capture/ocr/OCRView.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/capture/ocr/OCRTestPictures.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::waitUntil;
using testing::writeShot;

// Takes the first button whose whole title matches, so "Copy" does not find "Copy Text".
// isVisibleTo asks whether the button would show if the page did, which works for a page that was
// never shown and skips buttons the page has hidden. Gives null when there is none, so a click on
// a missing button crashes the test rather than failing it.
KitBorderedButton* buttonNamed(QWidget& page, const QString& title) {
    for (auto* button : page.findChildren<KitBorderedButton*>())
        if (button->text() == title && button->isVisibleTo(&page))
            return button;
    return nullptr;
}

// Compares the whole label, not a part of it, and skips labels hidden within the page.
bool shows(QWidget& page, const QString& text) {
    for (auto* label : page.findChildren<KitText*>())
        if (label->isVisibleTo(&page) && label->text() == text)
            return true;
    return false;
}

// Holds what the page's callbacks write to, so a test can read back which question was asked,
// which links were opened and what was copied. The callbacks capture the fixture itself, and the
// controller keeps a pointer to its defaults.
class OCRViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Three lines at 28 pixels give a picture 900 wide and 3 * 28 * 9 / 4 + 56 = 245 high. The
        // code, asked for at 180 pixels and placed at (620, 10), ends near (800, 190), inside the
        // picture and right of the text.
        QImage picture = ocrtest::printed({QStringLiteral("# Opening hours"), QStringLiteral("Monday to Friday nine to five"),
                                           QStringLiteral("Scan the code for the menu")},
                                          28, 900);
        QPainter painter(&picture);
        painter.drawImage(620, 10, ocrtest::qrCode("https://example.org/menu", 180));
        // Painting has to be finished before the picture is read for encoding.
        painter.end();
        path = folder.filePath(QStringLiteral("sign.png"));
        // The file is closed, and its bytes written out, when it goes out of scope at the end of
        // SetUp, before a test opens the path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ocrtest::png(picture));
    }
    std::unique_ptr<OCRController> make() {
        OCRController::Dependencies dependencies;
        dependencies.defaults = &defaults;
        OCREngine::Settings settings;
        // The page is under test, not the time limit: a busy machine must not fail it.
        settings.fastLimit = settings.accurateLimit = std::chrono::minutes(4);
        // A fixed language keeps the recognized text independent of the machine's own settings.
        settings.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        dependencies.engine = std::make_shared<OCREngine>(settings);
        // Screen access is reported as granted, so the machine's real permission plays no part.
        dependencies.screenAccess = [] { return true; };
        auto controller = std::make_unique<OCRController>(std::move(dependencies));
        // A controller that is off leaves the page with just its notice, so it is turned on before
        // a page is built.
        controller->setEnabled(true);
        return controller;
    }
    std::unique_ptr<OCRView> page(OCRController& controller) {
        OCRView::Dependencies dependencies{controller, &pasteboard};
        dependencies.chooseImage = [this](std::function<void(QString)> chosen) { chosen(path); };
        // Records the question in every case, but goes ahead only when confirmNow is set;
        // otherwise it acts like a user who cancels.
        dependencies.confirm = [this](const QString& action, std::function<void()> confirmed) {
            asked = action;
            if (confirmNow)
                confirmed();
        };
        // Answers with a file in the temporary folder, named as the page names its exports, so the
        // test can find it again.
        dependencies.chooseExport = [this](std::function<void(std::optional<QString>)> chosen) {
            chosen(folder.filePath(OCRView::exportName + QStringLiteral(".txt")));
        };
        dependencies.openLink = [this](const QUrl& link) { opened.append(link); };
        auto view = std::make_unique<OCRView>(std::move(dependencies));
        view->resize(760, 1180);
        return view;
    }

    QTemporaryDir folder;
    QString path;
    platform::FakeDefaults defaults;
    platform::FakePasteboard pasteboard;
    std::optional<QString> asked;
    // Starts as false: questions are cancelled until a test sets it.
    bool confirmNow = false;
    QList<QUrl> opened;
};

TEST_F(OCRViewTest, APictureIsBroughtInReadCopiedAndExportedFromThePage) {
    auto ocr = make();
    auto view = page(*ocr);
    ASSERT_TRUE(buttonNamed(*view, QStringLiteral("Choose Image…")));
    writeShot(*view, QStringLiteral("ocr-page-empty"));

    buttonNamed(*view, QStringLiteral("Choose Image…"))->click();
    // Loading may end after the click returns, so both are awaited: the picture being there and
    // the controller being idle.
    ASSERT_TRUE(waitUntil([&] { return ocr->image().has_value() && !ocr->isBusy(); }, 60'000));
    EXPECT_FALSE(buttonNamed(*view, QStringLiteral("Choose Image…"))) << "the drop area stayed";
    writeShot(*view, QStringLiteral("ocr-page-image"));

    // With a picture and no text, Read the Text starts at once.
    buttonNamed(*view, QStringLiteral("Read the Text"))->click();
    // Checked before the event loop runs again, so the busy state can still be seen.
    ASSERT_TRUE(ocr->isBusy());
    EXPECT_TRUE(shows(*view, QStringLiteral("Reading text…")));
    writeShot(*view, QStringLiteral("ocr-page-busy"));
    // 240,000 ms is the same four minutes that make() gives the engine.
    ASSERT_TRUE(waitUntil([&] { return !ocr->isBusy(); }, 240'000));
    ASSERT_TRUE(ocr->result()) << ocr->message().value_or("").toStdString();
    // The code's own area is not read as letters.
    EXPECT_EQ(ocr->text(), QStringLiteral("Opening hours\nMonday to Friday nine to five\nScan the code for the menu"));
    EXPECT_TRUE(shows(*view, QStringLiteral("Text recognized. Review it before copying or sending it.")));
    writeShot(*view, QStringLiteral("ocr-page-text"));

    // The code: only its web link opens; Copy puts its payload on the clipboard.
    ASSERT_EQ(ocr->result()->codes.size(), 1);
    // With exactly one code on the page there is one "Open" and one "Copy", so taking the first
    // match is enough.
    buttonNamed(*view, QStringLiteral("Open"))->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/menu"))});
    buttonNamed(*view, QStringLiteral("Copy"))->click();
    EXPECT_EQ(pasteboard.data(QStringLiteral("text/plain")), QByteArray("https://example.org/menu"));
    writeShot(*view, QStringLiteral("ocr-text-card-codes"));

    // The clipboard still holds the code's payload here, so finding the text proves that this
    // click replaced it.
    buttonNamed(*view, QStringLiteral("Copy Text"))->click();
    EXPECT_EQ(pasteboard.data(QStringLiteral("text/plain")), ocr->text().toUtf8());
    buttonNamed(*view, QStringLiteral("Export Text…"))->click();
    EXPECT_EQ(view->exportMessage(), QStringLiteral("Text exported."));
    // Read back from disk, since the message alone would not prove that the bytes were written as
    // UTF-8.
    QFile exported(folder.filePath(OCRView::exportName + QStringLiteral(".txt")));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), ocr->text().toUtf8());

    // With text, reading again and clearing ask first; a cancelled question changes nothing.
    const QString text = ocr->text();
    // confirmNow is still false, so the question is recorded and the reading must not start.
    buttonNamed(*view, QStringLiteral("Read the Text"))->click();
    EXPECT_EQ(asked, QStringLiteral("Replace Text"));
    EXPECT_FALSE(ocr->isBusy());
    writeShot(*view, QStringLiteral("ocr-page-replace"));
    buttonNamed(*view, QStringLiteral("Clear"))->click();
    EXPECT_EQ(asked, QStringLiteral("Clear Image and Text"));
    EXPECT_EQ(ocr->text(), text);
    // The same click is repeated with the answer now yes, which shows that the earlier refusal was
    // what kept the picture and text.
    confirmNow = true;
    buttonNamed(*view, QStringLiteral("Clear"))->click();
    EXPECT_TRUE(ocr->text().isEmpty());
    EXPECT_FALSE(ocr->image());
    EXPECT_TRUE(buttonNamed(*view, QStringLiteral("Choose Image…")));
}

TEST_F(OCRViewTest, TheByteCounterAndButtonsFollowTheLimitAndOffShowsOnlyTheNotice) {
    auto ocr = make();
    auto view = page(*ocr);
    // 262,144 is 256 * 1024, and "a" takes one byte in UTF-8, so this text sits exactly on the
    // limit and is still allowed. The "b" below makes it 262,145 bytes, one too many.
    ocr->setText(QString(262'144, u'a'));
    EXPECT_TRUE(buttonNamed(*view, QStringLiteral("Copy Text"))->isEnabled());
    ocr->setText(QString(262'144, u'a') + u'b');
    EXPECT_FALSE(buttonNamed(*view, QStringLiteral("Copy Text"))->isEnabled());
    EXPECT_FALSE(buttonNamed(*view, QStringLiteral("Export Text…"))->isEnabled());
    ocr->setEnabled(false);
    EXPECT_TRUE(shows(*view, QStringLiteral("Text from Screen is off. Turn it on to read the text in a picture or on the screen.")));
    EXPECT_FALSE(view->exportMessage());
}

// The sheet gives the page its own width: a picture wider than that is shown smaller, never pushing
// the page (and Read the Text) out of sight sideways.
TEST_F(OCRViewTest, AWidePictureFitsTheSheetsWidthWithNoSidewaysScrolling) {
    auto ocr = make();
    OCRView::Dependencies dependencies{*ocr, &pasteboard};
    dependencies.chooseImage = [this](std::function<void(QString)> chosen) { chosen(path); };
    auto* view = new OCRView(std::move(dependencies));
    V3SheetFrame frame(QStringLiteral("Text from an Image"), false, std::nullopt, [] {}, view);
    // The narrowest width the sheet allows is the hardest one for a wide picture.
    frame.resize(V3SheetFrame::minimumWidth, 900);
    frame.show();
    buttonNamed(*view, QStringLiteral("Choose Image…"))->click();
    ASSERT_TRUE(waitUntil([&] { return ocr->image().has_value() && !ocr->isBusy(); }, 60'000));
    auto* scroll = frame.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // The new picture's layout settles over more than one pass of the event loop (slower on a busy
    // machine): look once it has, and let the checks below say what is wrong if it never does.
    waitUntil([&] { return !scroll->horizontalScrollBar()->isVisible() && scroll->horizontalScrollBar()->maximum() == 0; }, 2000);
    writeShot(frame, QStringLiteral("ocr-sheet-wide-picture"));
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    // Right edges are compared in the viewport's coordinates: a widget's own width is mapped there
    // and may not pass the viewport's width. This catches content that is cut off even when no
    // scroll bar shows.
    const int right = scroll->viewport()->width();
    // The casts give the list one element type. The button may be null, so it is checked inside
    // the loop before it is used.
    for (QWidget* widget : {static_cast<QWidget*>(view), static_cast<QWidget*>(buttonNamed(*view, QStringLiteral("Read the Text")))}) {
        ASSERT_TRUE(widget);
        EXPECT_LE(widget->mapTo(scroll->viewport(), QPoint(widget->width(), 0)).x(), right) << widget->metaObject()->className();
    }
}

// The file dialog opens in the user's Pictures folder, else at home, never in the program's working folder.
TEST(OCRViewFolderTest, TheImageDialogOpensInPicturesElseHome) {
    // Works out the expected folder from this machine, since Pictures may be unset or may not
    // exist.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString expected = !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString before = QDir::currentPath();
    // Moves the working folder to an empty one that is neither Pictures nor home, so a dialog that
    // opened in the working folder would be caught.
    QDir::setCurrent(elsewhere.path());
    platform::FakeDefaults defaults;
    OCRController::Dependencies controllerDependencies;
    controllerDependencies.defaults = &defaults;
    controllerDependencies.engine = std::make_shared<OCREngine>(OCREngine::Settings{});
    controllerDependencies.screenAccess = [] { return true; };
    OCRController ocr(std::move(controllerDependencies));
    ocr.setEnabled(true);
    // No chooseImage is given here, unlike in the other tests, so the click brings up a real
    // QFileDialog as a child of the view.
    OCRView view(OCRView::Dependencies{ocr, nullptr});
    view.show();
    buttonNamed(view, QStringLiteral("Choose Image…"))->click();
    auto* dialog = view.findChild<QFileDialog*>();
    // Restored before the assertion below, which would leave the test at once on failure, and
    // before the temporary folder is deleted. The working folder belongs to the whole process, so
    // later tests would inherit it.
    QDir::setCurrent(before);
    ASSERT_TRUE(dialog);
    // Canonical paths make two spellings of one folder equal, such as one that goes through a
    // symbolic link.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(expected).canonicalPath());
    dialog->reject();
}

} // namespace
} // namespace talvorn
