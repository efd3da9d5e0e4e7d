#pragma once

#include "TALVORN/clipboard/records/ClipboardOCRDestination.h"
#include "TALVORN/clipboard/records/ClipboardOCRReview.h"
#include "TALVORN/clipboard/records/ClipboardReviewSheet.h"

class QLabel;
class QPushButton;

namespace talvorn {

class ClipboardController;

// The review of a hand-off of one clipboard image to text recognition: what will be replaced, and the
// transfer, run as a clipboard job that reads and decodes the image away from the main thread and
// checks the library and the text-recognition page again before loading it. Recognition itself is
// started by the user on that page; the clipboard record is kept.
class ClipboardOCRReviewView final : public ClipboardReviewSheet {
    Q_OBJECT

public:
    ClipboardOCRReviewView(ClipboardOCRReview review, ClipboardController& controller,
                           ClipboardOCRDestination destination, QWidget* parent = nullptr);
    ~ClipboardOCRReviewView() override;

    const ClipboardOCRReview& review() const { return m_review; }
    // The library and the text-recognition page are still as the review recorded them.
    bool isCurrent() const;
    bool canConfirm() const override;

    void startTransfer() override;

    QLabel& currentImageLabel() const { return *m_currentImage; }
    QLabel& replacesLabel() const { return *m_replaces; }
    QLabel& powerLabel() const { return *m_power; }
    QLabel& staleLabel() const { return *m_stale; }

protected:
    void showDestination() override;
    void refresh() override;

private:
    ClipboardOCRReview m_review;
    ClipboardOCRDestination m_destination;

    QLabel* m_currentImage = nullptr;
    QLabel* m_replaces = nullptr;
    QLabel* m_power = nullptr;
    QLabel* m_stale = nullptr;
};

} // namespace talvorn
