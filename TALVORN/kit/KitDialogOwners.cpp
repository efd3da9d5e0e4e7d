#include "TALVORN/kit/KitDialogOwners.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace talvorn {
namespace {

// Lives with the owner whose deletion waits, so an owner deleted some other way meanwhile leaves
// nothing to wake. Once the dialog is hidden or gone, the deletion is asked for again from the loop
// that runs then, which is the dialog's caller's, not the dialog's own.
class DeletionWaiter final : public QObject {
public:
    DeletionWaiter(QObject& owner, QWidget& dialog)
        : QObject(&owner)
        , m_dialog(&dialog) {
        dialog.installEventFilter(this);
        connect(&dialog, &QObject::destroyed, this, &DeletionWaiter::askAgain);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_dialog && event->type() == QEvent::Hide)
            askAgain();
        return false;
    }

private:
    void askAgain() {
        if (m_asked)
            return;
        m_asked = true;
        if (m_dialog)
            m_dialog->removeEventFilter(this);
        QObject* owner = parent();
        QTimer::singleShot(0, owner, [owner] { QCoreApplication::postEvent(owner, new QDeferredDeleteEvent); });
        deleteLater();
    }

    QPointer<QWidget> m_dialog;
    bool m_asked = false;
};

// Held by the window it names an owner for, so the link goes with the window and never outlives the
// owner it points to.
class OwnerLink final : public QObject {
public:
    OwnerLink(QWidget& window, QObject& owner)
        : QObject(&window)
        , owner(&owner) {}
    QPointer<QObject> owner;
};

// Whether `object` is `owner` or lies below it, through parents and the owners windows were given.
bool below(const QObject* object, const QObject& owner, int links = 0) {
    for (; object; object = object->parent()) {
        if (object == &owner)
            return true;
        if (links < 8)
            for (const QObject* child : object->children())
                if (const auto* link = dynamic_cast<const OwnerLink*>(child); link && link->owner && below(link->owner, owner, links + 1))
                    return true;
    }
    return false;
}

} // namespace

void KitDialogOwners::setOwner(QWidget& window, QObject& owner) {
    new OwnerLink(window, owner);
}

void KitDialogOwners::install() {
    auto* application = QCoreApplication::instance();
    if (!application || application->findChild<KitDialogOwners*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new KitDialogOwners(application));
}

QWidget* KitDialogOwners::shownModalDialogOf(const QObject& owner) {
    // Every running dialog loop has a modal window on the stack Qt keeps; none at all is the common case.
    if (!QApplication::activeModalWidget())
        return nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == &owner || !window->isVisible() || !window->isModal())
            continue;
        if (below(window->parent(), owner))
            return window;
    }
    return nullptr;
}

bool KitDialogOwners::eventFilter(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::DeferredDelete || !receiver->isWidgetType())
        return false;
    QWidget* dialog = shownModalDialogOf(*receiver);
    if (!dialog)
        return false;
    new DeletionWaiter(*receiver, *dialog);
    return true;
}

} // namespace talvorn
