#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace talvorn {

class AppInventoryController;

// The one question asked before an update check. It names every server the check will contact and
// only its Check button starts the check, so every control that offers a check opens it rather
// than calling the controller itself.
class AppUpdateConfirmation final {
public:
    // Shows the question window-modally over `parent` without blocking, or returns the one already
    // showing there; none while the controller can't start a check.
    static QMessageBox* ask(QWidget* parent, AppInventoryController& controller);
    // The title of a control that offers a check: "Check Again" once one ran, else "Check for Updates".
    static QString checkTitle(const AppInventoryController& controller);
};

} // namespace talvorn
