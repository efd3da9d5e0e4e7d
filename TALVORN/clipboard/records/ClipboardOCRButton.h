#pragma once

#include "TALVORN/clipboard/records/ClipboardOCRDestination.h"
#include "TALVORN/clipboard/records/ClipboardOCRReview.h"
#include "TALVORN/clipboard/records/ClipboardReviewButton.h"

#include <expected>

namespace talvorn {

class ClipboardOCRReviewView;

// "Read Text…": pauses history, takes the chosen image record and a snapshot of text recognition,
// and opens the review; or says in an alert why the hand-off cannot start. Shown by its callers for
// one image record only; it does not look at the record's kind itself.
class ClipboardOCRButton final : public ClipboardReviewButton {
    Q_OBJECT

public:
    ClipboardOCRButton(ClipboardController& controller, ClipboardOCRDestination destination, QList<QUuid> ids,
                       QWidget* parent = nullptr);
    ~ClipboardOCRButton() override;

    // What any opener of the review does first: history paused with a resume pending, the record
    // chosen and the snapshot taken. On failure the pending resume is honoured and the sentence given.
    static std::expected<ClipboardOCRReview, QString> prepare(ClipboardController& controller,
                                                              OCRImageReceiving& ocr, const QList<QUuid>& ids);

    bool canPrepare() const override;
    void prepareReview();

    ClipboardOCRReviewView* reviewSheet() const;

private:
    ClipboardOCRDestination m_destination;
    QPointer<ClipboardOCRReviewView> m_sheet;
};

} // namespace talvorn
