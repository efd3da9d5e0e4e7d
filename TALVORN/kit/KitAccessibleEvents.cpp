/*
 * Hands an accessibility event first to one replaceable listener shared by the whole process, then
 * to Qt.
 */
#include "TALVORN/kit/KitAccessibleEvents.h"

#include <QAccessible>

namespace talvorn {

namespace {

KitAccessibleEvents::Listener& listener() {
    // Built on first use, so static initialisers elsewhere may already call in.
    static KitAccessibleEvents::Listener current;
    return current;
}

} // namespace

bool KitAccessibleEvents::wanted() {
    return bool(listener()) || QAccessible::isActive();
}

void KitAccessibleEvents::send(QAccessibleEvent& event) {
    // Calling an empty std::function would throw.
    if (listener())
        listener()(event);
    QAccessible::updateAccessibility(&event);
}

void KitAccessibleEvents::setListener(Listener next) {
    listener() = std::move(next);
}

} // namespace talvorn
