/*
 * Keeps the current look and the accepted ones before it: setLook pushes the old value, undo pops
 * it for good, and follow swaps the look without touching that stack.
 */
#include "TALVORN/capture/editor/CaptureLookDocument.h"

namespace talvorn {

CaptureLookDocument::CaptureLookDocument(ScreenshotFrame look, QObject* parent)
    : QObject(parent)
    , m_look(std::move(look)) {}

bool CaptureLookDocument::setLook(const ScreenshotFrame& look) {
    if (!look.isValid()) {
        emit lookChanged();
        return false;
    }
    if (look == m_look)
        return true;
    // Pushed before the assignment, which would overwrite it.
    m_undo.append(m_look);
    m_look = look;
    emit lookChanged();
    return true;
}

void CaptureLookDocument::undo() {
    if (m_undo.isEmpty())
        return;
    m_look = m_undo.takeLast();
    emit lookChanged();
}

void CaptureLookDocument::follow(const ScreenshotFrame& look) {
    if (look == m_look)
        return;
    m_look = look;
    emit lookChanged();
}

} // namespace talvorn
