#pragma once

#include "TALVORN/capture/editor/ScreenshotFrame.h"

#include <QList>
#include <QObject>

namespace talvorn {

// The look of one capture as the editor's panels edit it: every change is one undo step, and a look
// that fails its validity check is refused, keeping the one before. Main thread.
class CaptureLookDocument final : public QObject {
    Q_OBJECT

public:
    explicit CaptureLookDocument(ScreenshotFrame look = {}, QObject* parent = nullptr);

    const ScreenshotFrame& look() const { return m_look; }
    // False, and nothing changed, for an invalid look. The same look again records nothing.
    bool setLook(const ScreenshotFrame& look);
    bool canUndo() const { return !m_undo.isEmpty(); }
    int undoCount() const { return static_cast<int>(m_undo.size()); }
    void undo();
    // Shows a look decided elsewhere (the capture document's frame after an edit, undo or opening):
    // no undo step of its own.
    void follow(const ScreenshotFrame& look);

signals:
    // Also after a refused change, so controls that moved spring back.
    void lookChanged();

private:
    ScreenshotFrame m_look;
    QList<ScreenshotFrame> m_undo;
};

} // namespace talvorn
