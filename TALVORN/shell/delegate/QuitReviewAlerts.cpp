/*
 * Shows the review's alerts as modal message boxes and turns the clicked button back into an
 * answer. The button roles given in makeBox() are the only link between the two halves: choose()
 * reads the role, not the title.
 */
#include "TALVORN/shell/delegate/QuitReviewAlerts.h"

#include <QMessageBox>
#include <QPushButton>

namespace talvorn {

std::unique_ptr<QMessageBox> QuitReviewAlerts::makeBox(const QuitReview::Alert& alert) {
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Warning);
    box->setText(alert.message);
    box->setInformativeText(alert.informativeText);
    QPushButton* cancel = box->addButton(alert.cancelTitle, QMessageBox::RejectRole);
    // Without a retry title no button has ActionRole, so choose() cannot answer retry.
    if (!alert.retryTitle.isEmpty())
        box->addButton(alert.retryTitle, QMessageBox::ActionRole);
    box->addButton(alert.quitTitle, QMessageBox::DestructiveRole);
    box->setDefaultButton(cancel);
    // Escape and the window's close button count as a click on cancel.
    box->setEscapeButton(cancel);
    return box;
}

bool QuitReviewAlerts::confirmQuit(const QuitReview::Alert& alert) {
    return choose(alert) == Choice::quit;
}

QuitReview::Prompter::Choice QuitReviewAlerts::choose(const QuitReview::Alert& alert) {
    const std::unique_ptr<QMessageBox> box = makeBox(alert);
    box->setObjectName(QStringLiteral("quitAlert"));
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    // Only the quit button goes on; closing the alert in any other way cancels.
    if (!clicked)
        return Choice::cancel;
    switch (box->buttonRole(clicked)) {
    case QMessageBox::DestructiveRole: return Choice::quit;
    case QMessageBox::ActionRole: return Choice::retry;
    default: return Choice::cancel;
    }
}

} // namespace talvorn
