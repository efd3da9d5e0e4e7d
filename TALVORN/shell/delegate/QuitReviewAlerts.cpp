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
    box->addButton(alert.quitTitle, QMessageBox::DestructiveRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

bool QuitReviewAlerts::confirmQuit(const QuitReview::Alert& alert) {
    const std::unique_ptr<QMessageBox> box = makeBox(alert);
    QAbstractButton* quit = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QMessageBox::DestructiveRole)
            quit = button;
    box->exec();
    // Only the quit button goes on; closing the alert in any other way cancels.
    return quit != nullptr && box->clickedButton() == quit;
}

} // namespace talvorn
