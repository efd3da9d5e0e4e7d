#pragma once

#include "TALVORN/clipboard/records/ClipboardReviewSheet.h"
#include "TALVORN/clipboard/records/ClipboardShelfDestination.h"
#include "TALVORN/clipboard/records/ClipboardShelfReview.h"

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace talvorn {

class ClipboardController;

// The review of a hand-off to the Shelf: the records, how many items they make, the collection to add
// them to, and the transfer, run as a clipboard job that checks every file reference and then the
// library and the Shelf again before anything is added. Nothing of the clipboard changes.
class ClipboardShelfReviewView final : public ClipboardReviewSheet {
    Q_OBJECT

public:
    ClipboardShelfReviewView(ClipboardShelfReview review, ClipboardController& controller,
                             ClipboardShelfDestination destination, QWidget* parent = nullptr);
    ~ClipboardShelfReviewView() override;

    const ClipboardShelfReview& review() const { return m_review; }
    const std::optional<QUuid>& collectionID() const { return m_collectionID; }
    void setCollectionID(std::optional<QUuid> collection);
    bool attempted() const { return m_attempted; }
    bool canConfirm() const override;

    void startTransfer() override;

    QComboBox& collectionPicker() const { return *m_picker; }
    QLabel& countLabel() const { return *m_count; }
    QLabel& keepsLabel() const { return *m_keeps; }
    QLabel& powerLabel() const { return *m_power; }
    QLabel& staleLabel() const { return *m_stale; }

protected:
    void showDestination() override;
    void refresh() override;

private:
    ClipboardShelfReview m_review;
    ClipboardShelfDestination m_destination;
    std::optional<QUuid> m_collectionID;

    QComboBox* m_picker = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_keeps = nullptr;
    QLabel* m_power = nullptr;
    QLabel* m_stale = nullptr;
};

} // namespace talvorn
