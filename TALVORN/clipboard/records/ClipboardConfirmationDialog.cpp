/*
 * Asks for consent in a modal dialog and keeps its Confirm button in step with the library. Busy
 * and revision signals from the controller lead to refresh(), which sets the button by
 * canConfirm(), and a click runs the same test again before accepting. Nothing is removed here:
 * the dialog only ends accepted or rejected and keeps the confirmation it was given for its caller
 * to read.
 */
#include "TALVORN/clipboard/records/ClipboardConfirmationDialog.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

ClipboardConfirmationDialog::ClipboardConfirmationDialog(ClipboardController& controller,
                                                         ClipboardConfirmation confirmation, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_confirmation(std::move(confirmation)) {
    setModal(true);
    setFixedWidth(460);
    setWindowTitle(m_confirmation.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* title = new QLabel(m_confirmation.title, this);
    // As plain text, a title or detail that happens to look like markup is shown literally instead
    // of being rendered.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont heading = title->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    heading.setBold(true);
    title->setFont(heading);
    layout->addWidget(title);

    auto* detail = new QLabel(m_confirmation.detail, this);
    detail->setTextFormat(Qt::PlainText);
    detail->setWordWrap(true);
    layout->addWidget(detail);

    auto* buttons = new QHBoxLayout;
    m_cancel = new QPushButton(tr("Cancel"), this);
    // Buttons in a dialog are auto-default unless told otherwise; with both off, Return triggers
    // neither, so a stray key press cannot confirm.
    m_cancel->setAutoDefault(false);
    m_confirm = new QPushButton(tr("Confirm"), this);
    m_confirm->setAutoDefault(false);
    m_confirm->setProperty("role", QStringLiteral("destructive"));
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    // Escape rejects the dialog: the cancel action.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (canConfirm())
            accept();
    });
    connect(&m_controller, &ClipboardController::isBusyChanged, this, &ClipboardConfirmationDialog::refresh);
    connect(&m_controller, &ClipboardController::revisionChanged, this, &ClipboardConfirmationDialog::refresh);
    // The signals report only later changes, so the button's first state is set here.
    refresh();
}

bool ClipboardConfirmationDialog::canConfirm() const {
    // Revisions are compared for equality, so whatever moved the library on, even an unrelated
    // change, blocks this confirmation.
    return !m_controller.isBusy() && m_controller.revision() == m_confirmation.revision;
}

void ClipboardConfirmationDialog::refresh() {
    m_confirm->setEnabled(canConfirm());
}

} // namespace talvorn
