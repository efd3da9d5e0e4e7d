#pragma once

#include "TALVORN/capture/editor/CaptureEditorView.h"

#include <QWidget>

namespace talvorn {

// The window around one screenshot editor: a close while the view blocks it (unsaved changes, a
// render, a save) is refused and the view asks what to do. Main thread.
class CaptureEditorWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize contentSize{1180, 800};
    // Named apart from the Screenshots page, whose one picture is another editor's.
    static inline const QString untitled = QStringLiteral("Capture Editor");

    CaptureEditorWindow(std::optional<CaptureItem> item, CaptureEditorView::Dependencies dependencies,
                        QWidget* parent = nullptr);
    CaptureEditorView& view() const { return *m_view; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CaptureEditorView* m_view;
    // Set by the view's own close, which asks nothing more.
    bool m_closing = false;
};

} // namespace talvorn
