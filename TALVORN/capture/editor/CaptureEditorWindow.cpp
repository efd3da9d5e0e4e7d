/*
 * Hosts one capture editor view in a top-level window that deletes itself once closed. A close
 * request reaches closeEvent, which refuses it while the view blocks closing and asks the view to
 * decide. The view closes through the callback handed to it in the constructor, which sets
 * m_closing so that the next closeEvent passes without asking again.
 */
#include "TALVORN/capture/editor/CaptureEditorWindow.h"

#include "TALVORN/capture/editor/CaptureDocument.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace talvorn {

CaptureEditorWindow::CaptureEditorWindow(std::optional<CaptureItem> item, CaptureEditorView::Dependencies dependencies,
                                         QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("captureEditorWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing an editor is never closing the application, even when no other window of ours is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    const auto titled = [this](const std::optional<QString>& path) {
        setWindowTitle(path ? QFileInfo(*path).completeBaseName() + QStringLiteral(" — ") + untitled : untitled);
    };
    // The path is read here because the next step moves item into the view.
    titled(item ? std::optional<QString>(item->path) : std::nullopt);
    // Guards the callback against being called after the window is gone.
    QPointer<CaptureEditorWindow> self(this);
    m_view = new CaptureEditorView(std::move(item), std::move(dependencies), [self] {
        if (!self)
            return;
        self->m_closing = true;
        self->close();
    });
    // A save may go to a new file, which the title then names.
    connect(&m_view->document(), &CaptureDocument::savedChanged, this, [this, titled] { titled(m_view->editedPath()); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
    resize(contentSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // With only 1024 by 768 available, the 1180 by 800 frame shrinks to 1024 by 768.
        QRect frame(QPoint(), contentSize.boundedTo(screen->availableSize()));
        frame.moveCenter(screen->availableGeometry().center());
        setGeometry(frame);
    }
}

void CaptureEditorWindow::closeEvent(QCloseEvent* event) {
    if (m_closing || !m_view->closeBlocked())
        return QWidget::closeEvent(event);
    event->ignore();
    m_view->requestClose();
}

} // namespace talvorn
