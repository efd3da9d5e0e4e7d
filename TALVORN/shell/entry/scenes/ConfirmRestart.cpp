/*
 * Builds a two-button question, runs it modally and reports the answer; it restarts nothing
 * itself, so the caller has to act on true.
 */
#include "TALVORN/shell/entry/scenes/ConfirmRestart.h"

#include <QMessageBox>
#include <QPushButton>

namespace talvorn {

bool confirmRestart(bool intoSafeMode, QWidget* parent) {
    QMessageBox alert(parent);
    alert.setIcon(QMessageBox::Question);
    if (intoSafeMode) {
        alert.setText(QStringLiteral("Restart TALVORN in Safe Mode?"));
        alert.setInformativeText(QStringLiteral(
            "TALVORN quits normally and opens again with every module off. Your saved module choices stay "
            "as they are, and a prepared configuration import waits for a normal start."));
    } else {
        alert.setText(QStringLiteral("Restart TALVORN Normally?"));
        alert.setInformativeText(
            QStringLiteral("TALVORN quits normally and opens again with your saved module choices."));
    }
    QPushButton* restart = alert.addButton(intoSafeMode ? QStringLiteral("Restart in Safe Mode")
                                                        : QStringLiteral("Restart Normally"),
                                           QMessageBox::AcceptRole);
    QPushButton* cancel = alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert.setDefaultButton(restart);
    // Escape and closing the window both count as Cancel, so they return false.
    alert.setEscapeButton(cancel);
    alert.exec();
    // With custom buttons the result of exec() doesn't identify the choice, so the clicked button
    // is compared by pointer.
    return alert.clickedButton() == restart;
}

} // namespace talvorn
