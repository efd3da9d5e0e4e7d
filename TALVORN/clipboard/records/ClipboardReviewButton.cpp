/*
 * Keeps a button's enabled state in step with the clipboard controller: each connected signal runs
 * refresh(), which asks the derived class's canPrepare(). A failed preparation is kept as text and
 * shown in a message box until that box closes.
 */
#include "TALVORN/clipboard/records/ClipboardReviewButton.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"

#include <QMessageBox>

namespace talvorn {

ClipboardReviewButton::ClipboardReviewButton(const QString& title, ClipboardController& controller,
                                             QList<QUuid> ids, QWidget* parent)
    : QPushButton(title, parent)
    , m_controller(controller)
    , m_ids(std::move(ids)) {
    // The braced list works only while these signals share one signature; one with other
    // parameters needs its own connect().
    for (auto signal : {&ClipboardController::isBusyChanged, &ClipboardController::isEnabledChanged,
                        &ClipboardController::libraryChanged, &ClipboardController::needsRecoveryChanged,
                        &ClipboardController::settingsIssueChanged})
        connect(&m_controller, signal, this, &ClipboardReviewButton::refresh);
}

ClipboardReviewButton::~ClipboardReviewButton() = default;

QMessageBox* ClipboardReviewButton::alert() const {
    return m_alert;
}

void ClipboardReviewButton::refresh() {
    setEnabled(canPrepare());
}

void ClipboardReviewButton::showPreparationError(const QString& title, const QString& error) {
    m_error = error;
    auto* alert = new QMessageBox(QMessageBox::Warning, title, error, QMessageBox::Ok, window());
    alert->setTextFormat(Qt::PlainText);
    // The box deletes itself on closing; m_alert is a QPointer, so alert() then answers null
    // instead of a dangling pointer.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::finished, this, [this] { m_error.reset(); });
    m_alert = alert;
    alert->open();
}

} // namespace talvorn
