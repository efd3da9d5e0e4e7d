#pragma once

#include "TALVORN/files/shelf/DropBoxController.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMimeData;
class QToolButton;

namespace talvorn {

// The drop box's floating window: never focused, above the others, on every desktop. Things dropped
// on it become its items; its stack drags all items out again; "Keep on Shelf" hands them to the
// Shelf. It shows the controller's state and changes it only through the controller.
class DropBoxPanel final : public QWidget, public DropBoxPanelling {
public:
    explicit DropBoxPanel(DropBoxController& controller, QWidget* parent = nullptr);

    void present(const QRectF& frame) override;
    void orderOut() override;

    // What a drop of `data` adds: its URLs, else its text; nothing for neither.
    static QList<ShelfIncoming> incomingOf(const QMimeData& data);
    // What dragging the stack out carries: every item, files and links as URLs, texts as text.
    static QMimeData* dragData(const QList<DropBoxItem>& items);
    // "Drop files here", one item's name, or "N items".
    static QString caption(const QList<DropBoxItem>& items);

    // Adds what `data` carries; false when it carries nothing to add.
    bool drop(const QMimeData& data);
    bool isTargeted() const { return m_targeted; }
    QToolButton* keepButton() const { return m_keep; }
    QToolButton* copyButton() const { return m_copy; }
    QToolButton* saveButton() const { return m_save; }
    QToolButton* zipButton() const { return m_zip; }
    QToolButton* cutOutButton() const { return m_cutOut; }
    QToolButton* closeButton() const { return m_close; }
    // The question ✕ asks while items are still in the box; null when none is showing.
    QMessageBox* emptyQuestion() const { return m_emptyQuestion && m_emptyQuestion->isVisible() ? m_emptyQuestion : nullptr; }
    QString status() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void refresh();
    // ✕: empties at once when nothing is left, otherwise asks first.
    void askToEmpty();
    // Asks where to (a file name for one file, a folder for several), then saves the copies.
    void saveCopies();
    QRectF stackArea() const;

    QPointer<DropBoxController> m_controller;
    bool m_targeted = false;
    // What the drag over the box carries, as read while it hovered.
    QList<ShelfIncoming> m_hovering;
    QPoint m_pressedAt;
    bool m_pressedOnStack = false;
    QLabel* m_status;
    QToolButton* m_keep;
    QToolButton* m_copy;
    QToolButton* m_save;
    QToolButton* m_zip;
    QToolButton* m_cutOut;
    QToolButton* m_close;
    QPointer<QMessageBox> m_emptyQuestion;
};

} // namespace talvorn
