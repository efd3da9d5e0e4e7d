#pragma once

#include "TALVORN/capture/editor/CaptureDrawing.h"
#include "TALVORN/capture/editor/CaptureEditorTool.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QWidget>
#include <optional>

class QPlainTextEdit;

namespace talvorn {

class CaptureDocument;

// The editor's picture area: the picture on a checkerboard, the live preview of the drag in progress,
// the stroke being drawn and where a step or magnifier will land. A finished drag becomes one edit of
// the document; a click of the text tool opens an entry on the picture. Never moves an existing edit.
// Main thread.
class CaptureEditorCanvas final : public QWidget {
    Q_OBJECT

public:
    explicit CaptureEditorCanvas(CaptureDocument& document, QWidget* parent = nullptr);

    // What the view decides: the tool, its style, the zoom, whether a command writes, and the picture
    // shown (the finished one under Select, the edits without the frame under every other tool).
    void setTool(CaptureEditorTool tool);
    void setStyle(const CaptureEditorStyle& style);
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    void setExporting(bool exporting) { m_exporting = exporting; }
    void setPicture(const QImage& picture);
    // The room the canvas has (the scroll area's viewport); it grows beyond it only when zoomed.
    void setAvailable(QSizeF available);

    CaptureEditorTool tool() const { return m_tool; }
    const std::optional<CanvasLayout>& layout() const { return m_layout; }
    int number() const { return m_number; }
    void setNumber(int number);
    const std::optional<std::pair<QPointF, QPointF>>& drag() const { return m_drag; }
    const QList<QPointF>& pen() const { return m_pen; }
    const std::optional<QPointF>& hoverPoint() const { return m_hover; }
    const std::optional<QPointF>& textPoint() const { return m_textPoint; }
    QPlainTextEdit* textEntry() const { return m_entry; }
    // Closes an open entry without an edit (picking another tool does).
    void closeText();
    void commitText();
    // A letter typed outside a text field: true when it picked a tool.
    bool pickToolForKey(QChar key);

    // The gesture, in the canvas's own points, as the pointer gives it; for tests as for the mouse.
    void dragChanged(QPointF start, QPointF current, bool shift);
    void dragEnded(QPointF start, QPointF end, bool shift);
    void updateHover(std::optional<QPointF> location);

signals:
    // An edit was handed to the document: the status line clears.
    void edited();
    void toolPicked(talvorn::CaptureEditorTool tool);
    void numberChanged(int number);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool follows(QPointF start) const;
    void releaseEntry();
    void relayout();
    void placeEntry();
    void paintPreview(QPainter& painter) const;
    std::optional<QSize> imageSize() const;
    double unit() const;

    CaptureDocument& m_document;
    CaptureEditorTool m_tool = CaptureEditorTool::select;
    CaptureEditorStyle m_style;
    double m_zoom = 1;
    bool m_exporting = false;
    QImage m_picture;
    QSizeF m_available;
    std::optional<CanvasLayout> m_layout;
    std::optional<QPointF> m_pressed;
    std::optional<std::pair<QPointF, QPointF>> m_drag;
    QList<QPointF> m_pen;
    std::optional<QPointF> m_hover;
    int m_number = 1;
    std::optional<QPointF> m_textPoint;
    QPlainTextEdit* m_entry;
};

} // namespace talvorn
