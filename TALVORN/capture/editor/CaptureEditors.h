#pragma once

#include "TALVORN/capture/editor/CaptureEditorView.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace talvorn {

class CaptureEditorWindow;

// The open screenshot editors, one per capture file ("/session" for a picture not in the library):
// opening one again brings its window forward. Main thread.
class CaptureEditors final : public QObject {
    Q_OBJECT

public:
    static inline const QString sessionKey = QStringLiteral("/session");

    explicit CaptureEditors(QObject* parent = nullptr);
    ~CaptureEditors() override;
    CaptureEditorWindow* open(const std::optional<CaptureItem>& item, CaptureEditorView::Dependencies dependencies);
    CaptureEditorWindow* window(const std::optional<QString>& path) const;
    // False when an editor keeps unsaved changes or work in progress: the first such window comes
    // forward and asks what to do.
    bool allowQuit() const;
    void closeAll();

private:
    static QString key(const std::optional<QString>& path);
    // Each window is found by the file it edits now, which a save as a new file changes.
    CaptureEditorWindow* find(const QString& at) const;
    QList<QPointer<CaptureEditorWindow>> m_windows;
};

} // namespace talvorn
