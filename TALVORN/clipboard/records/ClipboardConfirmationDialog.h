#pragma once

#include "TALVORN/clipboard/records/ClipboardConfirmation.h"

#include <QDialog>

class QPushButton;

namespace talvorn {

class ClipboardController;

// The records view's confirmation: its title, its detail, "Cancel" and "Confirm". "Confirm" is
// possible only while no job runs and the library is still at the revision the dialog was opened at.
class ClipboardConfirmationDialog final : public QDialog {
    Q_OBJECT

public:
    ClipboardConfirmationDialog(ClipboardController& controller, ClipboardConfirmation confirmation,
                                QWidget* parent = nullptr);

    const ClipboardConfirmation& confirmation() const { return m_confirmation; }
    bool canConfirm() const;

    QPushButton& cancelButton() const { return *m_cancel; }
    QPushButton& confirmButton() const { return *m_confirm; }

private:
    void refresh();

    ClipboardController& m_controller;
    ClipboardConfirmation m_confirmation;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
};

} // namespace talvorn
