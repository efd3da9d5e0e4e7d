/*
 * Each alert lives on the stack and runs through exec(), which blocks in a nested event loop, so
 * both methods return only once the user has closed the dialog.
 */
#include "TALVORN/shell/entry/scenes/AppMoverAlerts.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace talvorn {

AppMover::Answer AppMoverAlerts::ask(const AppMover::Question& question) {
    QMessageBox alert;
    alert.setIcon(QMessageBox::Question);
    alert.setText(question.message);
    alert.setInformativeText(question.informativeText);
    QPushButton* accept = alert.addButton(question.acceptTitle, QMessageBox::AcceptRole);
    QPushButton* later = alert.addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    alert.setDefaultButton(accept);
    alert.setEscapeButton(later);
    if (question.offersSuppression)
        alert.setCheckBox(new QCheckBox(QStringLiteral("Don't ask again"), &alert));
    alert.exec();
    // The checkbox counts for both buttons: "Not Now" with the box ticked answers {false, true}.
    // When no box was offered, checkBox() is null and suppress stays false.
    return AppMover::Answer{alert.clickedButton() == accept,
                            alert.checkBox() && alert.checkBox()->isChecked()};
}

void AppMoverAlerts::showFailure(const QString& message, const QString& informativeText) {
    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    alert.setText(message);
    alert.setInformativeText(informativeText);
    alert.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert.exec();
}

} // namespace talvorn
