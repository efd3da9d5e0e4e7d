/*
 * Asks the user to confirm an update check in a window-modal message box that doesn't block the
 * caller. The box takes its count, hosts and package cache flag from the controller's scope and
 * its wording from AppUpdatePlan. The check starts later, from the button's signal, so a returned
 * box means only that the question is showing.
 */
#include "TALVORN/apps/inventory/AppUpdateConfirmation.h"

#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/apps/inventory/AppUpdatePlan.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace talvorn {

namespace {
const char* const objectName = "updateCheckConfirmation";
}

QMessageBox* AppUpdateConfirmation::ask(QWidget* parent, AppInventoryController& controller) {
    // The visibility test matters because a closed box stays a child of the parent until its
    // deferred deletion runs, and must not be handed out again.
    for (QMessageBox* open : parent->findChildren<QMessageBox*>(QLatin1String(objectName), Qt::FindDirectChildrenOnly))
        if (open->isVisible())
            return open;
    if (!controller.canCheckForUpdates())
        return nullptr;
    const AppInventoryController::UpdateCheckScope scope = controller.updateCheckScope();
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Check for updates?"),
                                QStringLiteral("Check for updates?"), QMessageBox::NoButton, parent);
    box->setObjectName(QLatin1String(objectName));
    box->setInformativeText(AppUpdatePlan::notice(scope.hosts, scope.readsPackageCache));
    QPushButton* check = box->addButton(QStringLiteral("Check %1 Apps").arg(scope.count), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(check);
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    // With the controller as context, Qt drops this connection when the controller is destroyed,
    // so the captured reference isn't used after that.
    QObject::connect(box, &QMessageBox::buttonClicked, &controller,
                     [&controller, check](QAbstractButton* clicked) {
                         if (clicked == check)
                             controller.checkForUpdates();
                     });
    box->setWindowModality(Qt::WindowModal);
    box->show();
    return box;
}

QString AppUpdateConfirmation::checkTitle(const AppInventoryController& controller) {
    return controller.updatesCheckedAt() ? QStringLiteral("Check Again") : QStringLiteral("Check for Updates");
}

} // namespace talvorn
