/*
 * Opens the review for adding chosen clipboard records to the Shelf. A click runs prepareReview(),
 * which checks canPrepare() again and has prepare() collect the records, the item count and the
 * Shelf's receipt. The result goes to a new sheet, or the error to an alert. prepare() pauses
 * history and asks for it to resume only when it fails; on success the pause lasts into the
 * review.
 */
#include "TALVORN/clipboard/records/ClipboardShelfButton.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/records/ClipboardShelfItems.h"
#include "TALVORN/clipboard/records/ClipboardShelfReviewView.h"
#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/vocabulary/ShelfHandOff.h"

#include <QDateTime>

namespace talvorn {

ClipboardShelfButton::ClipboardShelfButton(ClipboardController& controller,
                                           ClipboardShelfDestination destination, QList<QUuid> ids,
                                           QWidget* parent)
    : ClipboardReviewButton(tr("Add to Shelf…"), controller, std::move(ids), parent)
    , m_destination(std::move(destination)) {
    setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    setToolTip(tr("Review text, web links, or file references before adding them to a Shelf collection."));
    connect(this, &QPushButton::clicked, this, &ClipboardShelfButton::prepareReview);
    refresh();
}

ClipboardShelfButton::~ClipboardShelfButton() = default;

ClipboardShelfReviewView* ClipboardShelfButton::reviewSheet() const {
    return m_sheet;
}

std::expected<ClipboardShelfReview, QString> ClipboardShelfButton::prepare(ClipboardController& controller,
                                                                           ShelfHandOff& shelf,
                                                                           const QList<QUuid>& ids) {
    controller.pauseHistory();
    // Every failure after the pause has to return through this, or history would stay paused with
    // no review open to resume it.
    const auto failed = [&](const QString& text) {
        controller.resumeHistoryIfNeeded();
        return std::unexpected(text);
    };
    const auto selection = controller.makeSelection(ids);
    if (!selection)
        return failed(selection.error().message);
    // The items serve here as a check and a count; the review keeps only their number. One text
    // and one record with three files give an itemCount of 4.
    const auto items = makeShelfItems(shelf, selection->entries, double(QDateTime::currentSecsSinceEpoch()));
    if (!items)
        return failed(items.error());
    const auto receipt = shelf.handOffReceipt();
    if (!receipt)
        return failed(receipt.error().message);
    return ClipboardShelfReview{QUuid::createUuid(), *selection, *receipt, items->size()};
}

// Empty ids need their own test because all_of is true for an empty range. An id whose record has
// left the library finds no match and disables the button.
bool ClipboardShelfButton::canPrepare() const {
    if (!m_controller.isReady() || m_ids.isEmpty() || !m_destination.shelf)
        return false;
    const auto& entries = m_controller.library().entries;
    return std::all_of(m_ids.begin(), m_ids.end(), [&](const QUuid& id) {
        return std::any_of(entries.begin(), entries.end(), [&](const ClipboardEntry& e) {
            return e.id == id && e.payload.kind() != ClipboardKind::image;
        });
    });
}

void ClipboardShelfButton::prepareReview() {
    // The method is public and the state may have changed since the last refresh; the test also
    // guards the dereference of the shelf pointer below.
    if (!canPrepare())
        return;
    const auto review = prepare(m_controller, *m_destination.shelf, m_ids);
    if (!review) {
        showPreparationError(tr("Cannot Prepare Shelf Transfer"), review.error());
        return;
    }
    // The sheet belongs to the window, not the button, so it stays open if the button is
    // destroyed. It deletes itself on closing, which turns m_sheet null.
    auto* sheet = new ClipboardShelfReviewView(*review, m_controller, m_destination, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    sheet->open();
}

} // namespace talvorn
