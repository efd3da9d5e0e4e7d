/*
 * Tracks editor windows through guarded pointers, which turn null when a window is deleted, so
 * each walk over the list tests them. open() compares the key of the item's path with the path
 * each window edits now, then brings the match forward or creates a window. allowQuit() stops at
 * the first window that blocks closing.
 */
#include "TALVORN/capture/editor/CaptureEditors.h"

#include "TALVORN/capture/editor/CaptureEditorWindow.h"

#include <QFileInfo>

namespace talvorn {

namespace {

void bringForward(QWidget* window) {
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

CaptureEditors::CaptureEditors(QObject* parent) : QObject(parent) {}

CaptureEditors::~CaptureEditors() { closeAll(); }

QString CaptureEditors::key(const std::optional<QString>& path) {
    // Made absolute so that a relative and a full spelling of one path match.
    return path ? QFileInfo(*path).absoluteFilePath() : sessionKey;
}

CaptureEditorWindow* CaptureEditors::find(const QString& at) const {
    for (const auto& window : m_windows)
        if (window && key(window->view().editedPath()) == at)
            return window.data();
    return nullptr;
}

CaptureEditorWindow* CaptureEditors::window(const std::optional<QString>& path) const { return find(key(path)); }

CaptureEditorWindow* CaptureEditors::open(const std::optional<CaptureItem>& item,
                                          CaptureEditorView::Dependencies dependencies) {
    const QString at = key(item ? std::optional<QString>(item->path) : std::nullopt);
    // A closed window may still await deletion, so a match counts only while visible or minimized.
    if (auto* existing = find(at); existing && (existing->isVisible() || existing->isMinimized())) {
        bringForward(existing);
        return existing;
    }
    m_windows.removeIf([](const auto& window) { return !window; });
    auto* created = new CaptureEditorWindow(item, std::move(dependencies));
    m_windows.append(created);
    bringForward(created);
    return created;
}

bool CaptureEditors::allowQuit() const {
    for (const auto& window : m_windows)
        if (window && (window->isVisible() || window->isMinimized()) && window->view().closeBlocked()) {
            bringForward(window);
            window->view().requestClose();
            return false;
        }
    return true;
}

void CaptureEditors::closeAll() {
    // Deleting directly sends no close event, so nothing asks about unsaved changes.
    for (const auto& window : m_windows)
        delete window.data();
    m_windows.clear();
}

} // namespace talvorn
