/*
 * Leads from a click to an open review sheet. prepareReview() checks canPrepare(), lets prepare()
 * collect the selection and the state of text recognition, and then shows either the sheet or an
 * alert. History stays paused for as long as the sheet exists, because the sheet's destructor is
 * what resumes it.
 */
#include "TALVORN/clipboard/records/ClipboardOCRButton.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/records/ClipboardOCRReviewView.h"
#include "TALVORN/vocabulary/OCRImageReceiving.h"

namespace talvorn {

ClipboardOCRButton::ClipboardOCRButton(ClipboardController& controller, ClipboardOCRDestination destination,
                                       QList<QUuid> ids, QWidget* parent)
    : ClipboardReviewButton(tr("Read Text…"), controller, std::move(ids), parent)
    , m_destination(std::move(destination)) {
    setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_O));
    setToolTip(tr("Review a saved image before loading it in OCR. Text recognition starts separately."));
    connect(this, &QPushButton::clicked, this, &ClipboardOCRButton::prepareReview);
    refresh();
}

ClipboardOCRButton::~ClipboardOCRButton() = default;

ClipboardOCRReviewView* ClipboardOCRButton::reviewSheet() const {
    return m_sheet;
}

std::expected<ClipboardOCRReview, QString>
ClipboardOCRButton::prepare(ClipboardController& controller, OCRImageReceiving& ocr, const QList<QUuid>& ids) {
    // Paused before the selection is made, so that recording a new copy does not outdate the
    // revision the selection carries.
    controller.pauseHistory();
    const auto selection = controller.makeSelection(ids);
    const auto destination = ocr.currentDestination();
    // Both are needed. If both failed, the selection's message is the one reported.
    if (!selection || !destination) {
        controller.resumeHistoryIfNeeded();
        return std::unexpected(!selection ? selection.error().message : destination.error().message);
    }
    return ClipboardOCRReview{QUuid::createUuid(), *selection, *destination};
}

bool ClipboardOCRButton::canPrepare() const {
    // The test for ocr is also what allows prepareReview() to dereference it.
    return m_ids.size() == 1 && m_controller.isReady() && m_destination.ocr;
}

void ClipboardOCRButton::prepareReview() {
    if (!canPrepare())
        return;
    const auto review = prepare(m_controller, *m_destination.ocr, m_ids);
    if (!review) {
        showPreparationError(tr("Cannot Prepare OCR Transfer"), review.error());
        return;
    }
    auto* sheet = new ClipboardOCRReviewView(*review, m_controller, m_destination, window());
    // Closing deletes the sheet, which runs the destructor that resumes history; m_sheet then
    // becomes null by itself.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    sheet->open();
}

} // namespace talvorn
