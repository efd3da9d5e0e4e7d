#pragma once

#include "TALVORN/clipboard/records/ClipboardOCRDestination.h"
#include "TALVORN/clipboard/records/ClipboardOCRReview.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <expected>
#include <optional>

class QMessageBox;

namespace talvorn {

class ClipboardController;
class ClipboardOCRReviewView;

// "Open in OCR…": pauses history, takes the chosen image record and a snapshot of text recognition,
// and opens the review; or says in an alert why the hand-off cannot start. Shown by its callers for
// one image record only; it does not look at the record's kind itself.
class ClipboardOCRButton final : public QPushButton {
    Q_OBJECT

public:
    ClipboardOCRButton(ClipboardController& controller, ClipboardOCRDestination destination, QList<QUuid> ids,
                       QWidget* parent = nullptr);
    ~ClipboardOCRButton() override;

    // What any opener of the review does first: history paused with a resume pending, the record
    // chosen and the snapshot taken. On failure the pending resume is honoured and the sentence given.
    static std::expected<ClipboardOCRReview, QString> prepare(ClipboardController& controller, OCRController& ocr,
                                                              const QList<QUuid>& ids);

    bool canPrepare() const;
    void prepareReview();

    const std::optional<QString>& error() const { return m_error; }
    ClipboardOCRReviewView* reviewSheet() const;
    QMessageBox* alert() const;

private:
    void refresh();

    ClipboardController& m_controller;
    ClipboardOCRDestination m_destination;
    QList<QUuid> m_ids;
    std::optional<QString> m_error;
    QPointer<ClipboardOCRReviewView> m_sheet;
    QPointer<QMessageBox> m_alert;
};

} // namespace talvorn
