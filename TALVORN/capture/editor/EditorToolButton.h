#pragma once

#include "TALVORN/capture/editor/CaptureEditorTool.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRectF>
#include <functional>

class QVariantAnimation;

namespace talvorn {

// One tool of the editor's toolbar: its symbol (and short label when labels are on), white on the
// accent colour while it is the current tool, tinted while hovered with its key letter in a badge.
// A click counts itself and runs the action.
class EditorToolButton final : public QAbstractButton {
    Q_OBJECT

public:
    EditorToolButton(CaptureEditorTool tool, bool labels, std::function<void()> action, QWidget* parent = nullptr);

    CaptureEditorTool tool() const { return m_tool; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    // In a picker the selection's plate is the picker's, sliding from button to button; the button then
    // draws only its white symbol and label.
    void setPlateDrawnByPicker(bool drawn) { m_plateByPicker = drawn; }
    bool hovering() const { return m_hovering; }
    int picks() const { return m_picks; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CaptureEditorTool m_tool;
    bool m_labels;
    std::function<void()> m_action;
    bool m_selected = false;
    bool m_plateByPicker = false;
    bool m_hovering = false;
    int m_picks = 0;
};

// Picks a tool by its letter in one window: a key press without Command (Ctrl), Option (Alt) or the
// Super key, while no text field of that window has the focus, is handed to `pick` as one lower-case
// character, and swallowed when `pick` used it. Everything else goes on unchanged. Main thread.
class ToolKeys final : public QObject {
    Q_OBJECT

public:
    using Pick = std::function<bool(QChar)>;

    ToolKeys(QWidget* window, Pick pick, QObject* parent = nullptr);
    ~ToolKeys() override;
    void setPick(Pick pick) { m_pick = std::move(pick); }
    // Whether `event`, aimed at `target`, would be handed to pick; the character when it would.
    std::optional<QChar> letterFor(QObject* target, const QKeyEvent& event) const;
    // True when the key press was used to pick a tool and goes no further.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    Pick m_pick;
};

// The tool picker: one button per tool in the four groups, divided by short rules, the current tool
// highlighted. Main thread.
class CaptureEditorToolbar final : public QWidget {
    Q_OBJECT

public:
    explicit CaptureEditorToolbar(bool labels, QWidget* parent = nullptr);
    CaptureEditorTool current() const { return m_current; }
    void setCurrent(CaptureEditorTool tool);
    EditorToolButton* button(CaptureEditorTool tool) const;
    // Where the selection's plate is drawn now: it springs to the current tool's button (response
    // 0.32 s, damping 0.78), or is there at once when the desktop asks to reduce motion.
    QRectF highlight() const { return m_highlight; }

signals:
    void picked(talvorn::CaptureEditorTool tool);

protected:
    // The bar floats over the picture: a rounded glass plate with a soft shadow below it.
    void paintEvent(QPaintEvent* event) override;

    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF plateOf(CaptureEditorTool tool) const;

    CaptureEditorTool m_current = CaptureEditorTool::select;
    QList<EditorToolButton*> m_buttons;
    QRectF m_highlight;
    QVariantAnimation* m_slide = nullptr;
};

} // namespace talvorn
