#pragma once

#include "TALVORN/clipboard/records/ClipboardShelfDestination.h"
#include "TALVORN/clipboard/records/ClipboardShelfReview.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <expected>
#include <optional>

class QMessageBox;

namespace talvorn {

class ClipboardController;
class ClipboardShelfReviewView;

// "Add to Shelf…": pauses history, takes the chosen records and a snapshot of the Shelf, and opens the
// review; or says in an alert why the hand-off cannot start.
class ClipboardShelfButton final : public QPushButton {
    Q_OBJECT

public:
    ClipboardShelfButton(ClipboardController& controller, ClipboardShelfDestination destination, QList<QUuid> ids,
                         QWidget* parent = nullptr);
    ~ClipboardShelfButton() override;

    // What any opener of the review does first (the records view, the clipboard page's row): history
    // paused with a resume pending, the records chosen, the items counted and the Shelf's snapshot
    // taken. On failure the pending resume is honoured and the sentence to show is given.
    static std::expected<ClipboardShelfReview, QString> prepare(ClipboardController& controller, ShelfController& shelf,
                                                                const QList<QUuid>& ids);

    // Ready, at least one id, and every id a record that is not an image.
    bool canPrepare() const;
    void prepareReview();

    const std::optional<QString>& error() const { return m_error; }
    ClipboardShelfReviewView* reviewSheet() const;
    QMessageBox* alert() const;

private:
    void refresh();

    ClipboardController& m_controller;
    ClipboardShelfDestination m_destination;
    QList<QUuid> m_ids;
    std::optional<QString> m_error;
    QPointer<ClipboardShelfReviewView> m_sheet;
    QPointer<QMessageBox> m_alert;
};

} // namespace talvorn
