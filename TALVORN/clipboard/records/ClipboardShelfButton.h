#pragma once

#include "TALVORN/clipboard/records/ClipboardReviewButton.h"
#include "TALVORN/clipboard/records/ClipboardShelfDestination.h"
#include "TALVORN/clipboard/records/ClipboardShelfReview.h"

#include <expected>

namespace talvorn {

class ClipboardShelfReviewView;

// "Add to Shelf…": pauses history, takes the chosen records and a snapshot of the Shelf, and opens the
// review; or says in an alert why the hand-off cannot start.
class ClipboardShelfButton final : public ClipboardReviewButton {
    Q_OBJECT

public:
    ClipboardShelfButton(ClipboardController& controller, ClipboardShelfDestination destination,
                         QList<QUuid> ids, QWidget* parent = nullptr);
    ~ClipboardShelfButton() override;

    // What any opener of the review does first (the records view, the clipboard page's row): history
    // paused with a resume pending, the records chosen, the items counted and the Shelf's snapshot
    // taken. On failure the pending resume is honoured and the sentence to show is given.
    static std::expected<ClipboardShelfReview, QString>
    prepare(ClipboardController& controller, ShelfHandOff& shelf, const QList<QUuid>& ids);

    // Ready, at least one id, and every id a record that is not an image.
    bool canPrepare() const override;
    void prepareReview();

    ClipboardShelfReviewView* reviewSheet() const;

private:
    ClipboardShelfDestination m_destination;
    QPointer<ClipboardShelfReviewView> m_sheet;
};

} // namespace talvorn
