#pragma once

#include "TALVORN/clipboard/controller/ClipboardController.h"

#include <QDialog>
#include <QUuid>

namespace talvorn {

// A sheet over the clipboard library: it cannot be cancelled or closed while the controller is busy,
// so the work it started always ends with the sheet that shows its outcome.
class ClipboardSheet : public QDialog {
    Q_OBJECT

public:
    void reject() override;

protected:
    ClipboardSheet(ClipboardController& controller, QWidget* parent);

    void closeEvent(QCloseEvent* event) override;

    // Accepts the sheet once `job` has ended with the library changed from `starting`: only work that
    // reached the library closes a sheet; otherwise it stays open and the controller's message says why.
    // A job that was refused, or ended already, is judged at once.
    void acceptWhenStored(const ClipboardController::Job& job, const QUuid& starting);

    ClipboardController& m_controller;
};

} // namespace talvorn
