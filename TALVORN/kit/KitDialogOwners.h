#pragma once

#include <QObject>

class QWidget;

namespace talvorn {

// Holds back the deferred deletion of a window, sheet or page while a modal dialog it owns is still
// shown. A control that runs a dialog's loop (a file panel, a confirmation) resumes in its own code once
// that dialog ends; a sheet closed or replaced meanwhile (from a global shortcut, the tray, a module
// turned off) would otherwise be deleted inside that loop, taking the dialog on the control's stack and
// the control itself with it. The deletion is made again once the owner's last such dialog is gone.
class KitDialogOwners final : public QObject {
    Q_OBJECT

public:
    // Watches every deferred deletion of the application, for as long as the application lives.
    static void install();
    // Makes `window` `owner`'s as well as its parent's, for a window Qt parents elsewhere: a page's
    // sheet sits on the page's window, yet goes with the page.
    static void setOwner(QWidget& window, QObject& owner);
    // A shown modal window below `owner` (never `owner` itself), if any. Any one will do: once it has
    // gone, the deletion asks again from the loop it returns to, which finds the next one out.
    static QWidget* shownModalDialogOf(const QObject& owner);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace talvorn
