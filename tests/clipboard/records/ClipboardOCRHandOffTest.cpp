/*
 * Follows a copied image from the clipboard history into OCR. The first two tests check the limits
 * on image data and that an entry's bytes agree with its saved size. The fixture's tests then
 * press the button and read the review sheet it opens, which they confirm, make stale or close.
 * The press pauses watching of the clipboard, and the tests expect watching to resume after a
 * transfer, a failed preparation or a closed review. Two counted callbacks in the destination show
 * whether OCR was switched on and brought up.
 */
#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/clipboard/records/ClipboardOCRButton.h"
#include "TALVORN/clipboard/records/ClipboardOCRError.h"
#include "TALVORN/clipboard/records/ClipboardOCRPreparation.h"
#include "TALVORN/clipboard/records/ClipboardOCRReviewView.h"
#include "TALVORN/vocabulary/OCRImage.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QMessageBox>

namespace talvorn {
namespace {

using namespace talvorn::testing;

TEST(OCRImageTest, acceptsOneStillImageWithinTheLimits) {
    // The name is 300 characters long and comes back cut to 256, so a long name is shortened and
    // not refused.
    const auto image = OCRImage::fromData(pngBytes(30, 20), QString(300, u'n'));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 30);
    EXPECT_EQ(image->height, 20);
    EXPECT_EQ(image->orientation, 1u);
    EXPECT_EQ(image->name.size(), 256);
    EXPECT_EQ(OCRImage::fromData(QByteArrayLiteral("not an image"), QString()).error().kind,
              OCRError::Kind::unsupportedImage);
    // One byte past the limit. These bytes are no image either, yet the answer is imageTooLarge,
    // so the byte count is judged before the format.
    EXPECT_EQ(OCRImage::fromData(QByteArray(OCRImage::byteLimit + 1, 'x'), QString()).error().kind,
              OCRError::Kind::imageTooLarge);
    // One pixel high, so the picture holds just 24,001 pixels: the length of a side is what makes
    // it too large.
    EXPECT_EQ(OCRImage::fromData(pngBytes(24'001, 1), QString()).error().kind, OCRError::Kind::imageTooLarge);
    // A truncated file announces a size but does not decode.
    EXPECT_EQ(OCRImage::fromData(pngBytes(64, 64).left(60), QString()).error().kind, OCRError::Kind::unsupportedImage);
}

TEST(ClipboardOCRPreparationTest, onlyAnImageOfItsSavedSizeIsPrepared) {
    const QByteArray png = pngBytes(12, 10, Qt::green);
    // prepare() hands back a future, and result() blocks until it is done. The refusals below use
    // prepareNow(), which answers directly.
    const auto good = ClipboardOCRPreparation().prepare(imageEntry(png, 12, 10));
    const auto prepared = good.result();
    ASSERT_OK(prepared);
    EXPECT_EQ(prepared->width, 12);
    // The bytes are passed on as they were saved, not encoded again.
    EXPECT_EQ(prepared->data, png);

    const QString required = ClipboardOCRError::of(ClipboardOCRError::Kind::imageRequired).message;
    EXPECT_EQ(ClipboardOCRPreparation::prepareNow(textEntry(QStringLiteral("words"))).error().message, required);
    // Still an image entry by type, but its bytes are gone, so it gets the same sentence as a text
    // entry.
    ClipboardEntry withoutBytes = imageEntry(png, 12, 10);
    withoutBytes.payload.asImage()->png.reset();
    EXPECT_EQ(ClipboardOCRPreparation::prepareNow(withoutBytes).error().message, required);
    // The PNG is 12 pixels wide and the entry claims 11. That counts as a damaged item, which is a
    // different error from the missing image above.
    ClipboardEntry wrongSize = imageEntry(png, 12, 10);
    wrongSize.payload.asImage()->width = 11;
    EXPECT_EQ(ClipboardOCRPreparation::prepareNow(wrongSize).error().kind, ClipboardError::Kind::item);
}

// History holds two records, a 9 × 7 image and then a text. The tests rely on that order: first()
// is the image and last() is the text.
class ClipboardOCRHandOffTest : public ClipboardControllerFixture {
protected:
    void SetUp() override {
        startWatching();
        now += 1;
        board.copyElsewhere(platform::Pasteboard::Item{{{QStringLiteral("image/png"), pngBytes(9, 7, Qt::blue)}}});
        tick();
        copyText(QStringLiteral("words"));
        now += 1;
        tick();
        ASSERT_EQ(controller->library().entries.size(), 2);
        destination = ClipboardOCRDestination{&ocr, [this] {
                                                  ++enables;
                                                  ocr.setEnabled(true);
                                              },
                                              [this] { ++shown; }};
    }
    QUuid imageID() const { return controller->library().entries.first().id; }
    // The host is handed over as the button's parent, and this call replaces it. A button from an
    // earlier call must be gone by then, or both the old host and the caller's pointer would
    // delete it. Temporaries used inside one EXPECT meet this, since they end with the statement.
    std::unique_ptr<ClipboardOCRButton> button(const QList<QUuid>& chosen) {
        host = std::make_unique<QWidget>();
        host->show();
        auto made = std::make_unique<ClipboardOCRButton>(*controller, destination, chosen, host.get());
        made->show();
        return made;
    }

    OCRController ocr;
    ClipboardOCRDestination destination;
    int enables = 0;
    int shown = 0;
    std::unique_ptr<QWidget> host;
};

TEST_F(ClipboardOCRHandOffTest, buttonWantsExactlyOneRecordAndAReadyController) {
    // No record and two records both leave the button off; one record turns it on.
    EXPECT_FALSE(button({})->isEnabled());
    EXPECT_FALSE(button({imageID(), controller->library().entries.last().id})->isEnabled());
    EXPECT_TRUE(button({imageID()})->isEnabled());
    // A record gone since it was chosen: the alert with the changed sentence; history resumes.
    auto stale = button({QUuid::createUuid()});
    stale->click();
    ASSERT_TRUE(stale->alert());
    EXPECT_EQ(stale->alert()->windowTitle(), QStringLiteral("Cannot Prepare OCR Transfer"));
    EXPECT_EQ(stale->alert()->text(), ClipboardError::of(ClipboardError::Kind::changed).message);
    EXPECT_TRUE(controller->isMonitoring());
}

TEST_F(ClipboardOCRHandOffTest, enableAndOpenLoadsTheImageWhileHistoryIsPaused) {
    auto open = button({imageID()});
    open->click();
    // The sheet may be deleted once it closes. A QPointer turns null then, so the wait below can
    // test it without touching freed memory.
    QPointer<ClipboardOCRReviewView> sheet(open->reviewSheet());
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(controller->isMonitoring());
    EXPECT_EQ(sheet->confirmButton().text(), QStringLiteral("Enable and Open"));
    // OCR is still off, hence the note about power and the "Enable" in the button's text. It holds
    // no image yet, so there is no current one to show.
    EXPECT_FALSE(sheet->powerLabel().isHidden());
    EXPECT_TRUE(sheet->currentImageLabel().isHidden());
    EXPECT_EQ(sheet->replacesLabel().text(),
              QStringLiteral("This loads the selected image in OCR and replaces any current image."));
    ASSERT_TRUE(sheet->confirmButton().isEnabled());
    writeShot(*sheet, QStringLiteral("clipboard-ocr-review"));
    // Kept for comparison at the end: the transfer must leave the history exactly as it was.
    const ClipboardLibrary before = controller->library();
    sheet->confirmButton().click();
    // The image is checked in a job, so the sheet closes some time after the click. Deleted and
    // hidden both count as closed.
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
    EXPECT_EQ(enables, 1);
    ASSERT_TRUE(ocr.image());
    EXPECT_EQ(ocr.image()->name, QStringLiteral("Image · 9 × 7"));
    EXPECT_EQ(ocr.image()->width, 9);
    EXPECT_EQ(*ocr.message(), QStringLiteral("Clipboard image loaded. Choose Read the Text to begin."));
    EXPECT_EQ(message(), QStringLiteral("Image opened in OCR. The clipboard record was kept."));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(controller->library(), before);
    EXPECT_TRUE(controller->isMonitoring()) << "the transfer's end resumes watching";
}

TEST_F(ClipboardOCRHandOffTest, editedTextOrAChangedLibraryStopsTheReview) {
    // With OCR already on and its text edited, the button drops "Enable" and the sentence warns
    // that the edits will be lost.
    ocr.setEnabled(true);
    ocr.setText(QStringLiteral("edited"));
    auto open = button({imageID()});
    open->click();
    ClipboardOCRReviewView* sheet = open->reviewSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->confirmButton().text(), QStringLiteral("Open in OCR"));
    EXPECT_EQ(sheet->replacesLabel().text(), QStringLiteral("This replaces the current OCR image and text, including "
                                                            "your edits, after the image is checked."));
    EXPECT_TRUE(sheet->isCurrent());
    // The review describes OCR as it was when the sheet opened. A further edit makes that
    // description untrue, so the sheet turns stale by itself and can't be confirmed.
    ocr.setText(QStringLiteral("edited again"));
    EXPECT_FALSE(sheet->isCurrent());
    EXPECT_TRUE(sheet->staleLabel().isVisible());
    EXPECT_FALSE(sheet->confirmButton().isEnabled());
    ASSERT_TRUE(waitUntil([&] { return true; }));
    EXPECT_FALSE(ocr.image());
}

TEST_F(ClipboardOCRHandOffTest, closingTheReviewWhileItsPictureLoadsIsSafe) {
    auto open = button({imageID()});
    open->click();
    ASSERT_TRUE(open->reviewSheet());
    // Deleted outright, without a press on any of its buttons, while the picture may still be
    // loading.
    delete open->reviewSheet();
    // The picture's load ends after its view is gone.
    const QElapsedTimer started = [] { QElapsedTimer t; t.start(); return t; }();
    // The condition just lets 200 ms pass, time for a late picture to arrive after its view has
    // gone.
    waitUntil([&] { return started.elapsed() > 200; });
    EXPECT_TRUE(controller->isMonitoring()) << "closing the review resumes watching";
}

TEST_F(ClipboardOCRHandOffTest, aTextRecordIsRefusedWithoutAJob) {
    ocr.setEnabled(true);
    // The button asks for exactly one record and doesn't look at its type, so a text gets as far
    // as the review and is refused on confirming.
    auto open = button({controller->library().entries.last().id});
    open->click();
    ClipboardOCRReviewView* sheet = open->reviewSheet();
    ASSERT_TRUE(sheet);
    sheet->confirmButton().click();
    // Read straight after the click: no job was started, and the sheet stays open to show the
    // reason.
    EXPECT_FALSE(sheet->isWorking());
    EXPECT_EQ(message(), QStringLiteral("Select one saved clipboard image to open in OCR."));
    EXPECT_TRUE(sheet->messageLabel().isVisible());
}

} // namespace
} // namespace talvorn
