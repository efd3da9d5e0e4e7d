/*
 * Holds the process-wide tray answer in an object that is never destroyed and signals only real
 * changes.
 */
#include "TALVORN/shell/delegate/TrayPresence.h"

namespace talvorn {

TrayPresence& TrayPresence::instance() {
    static TrayPresence* const presence = new TrayPresence;
    return *presence;
}

void TrayPresence::setShown(bool shown) {
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged(shown);
}

} // namespace talvorn
