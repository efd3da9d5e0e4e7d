#pragma once

#include "TALVORN/vocabulary/DisplayGeometry.h"
#include "TALVORN/windows/batch/WindowBatchLayout.h"
#include "TALVORN/windows/pages/WindowPageDependencies.h"

#include <QDialog>
#include <QFuture>
#include <QList>
#include <QSet>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QVBoxLayout;

namespace talvorn {

class WindowManagementModel;
class KitPicker;
class KitText;

// The chooser sheet of the batch controls: a layout, a display and up to 32 of the windows on screen,
// then "Arrange Selected". While the arrangement runs the sheet stays, "Stop" cancels it between two
// windows, and the sheet closes itself when the run has ended, whatever its outcome. Its choices start
// fresh every time it opens. Main thread only.
class WindowBatchEditor final : public QDialog {
    Q_OBJECT

public:
    static constexpr int mostWindows = 32;

    // `model` must outlive the sheet.
    explicit WindowBatchEditor(const WindowPageDependencies& dependencies, QWidget* parent = nullptr);
    ~WindowBatchEditor() override;

    const QSet<quint32>& selected() const { return m_selected; }
    std::optional<quint32> displayID() const { return m_displayID; }
    WindowBatchLayout layoutChoice() const { return m_layout; }
    const QList<DisplayGeometry>& displays() const { return m_displays; }
    bool isArranging() const { return m_action.has_value(); }
    bool canArrangeSelected() const;

    void setSelected(quint32 windowID, bool selected);
    void setDisplayID(std::optional<quint32> displayID);
    void setLayoutChoice(WindowBatchLayout layout);
    void arrangeSelected();
    // "Cancel" closes the sheet; "Stop" cancels the running arrangement, which then closes it.
    void cancelOrStop();

    // "Display 1 · 1440 × 875".
    static QString displayLabel(const DisplayGeometry& display);

    KitPicker* layoutPicker() const { return m_layoutPicker; }
    KitPicker* displayPicker() const { return m_displayPicker; }
    QList<QCheckBox*> toggles() const { return m_toggles; }
    KitText* countText() const { return m_count; }
    KitText* message() const { return m_message; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QAbstractButton* arrangeButton() const { return m_arrangeButton; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A picker of the displays read last, "Choose a display" first.
    void installDisplayPicker();
    void rebuildWindows();
    void refresh();

    const WindowPageDependencies m_dependencies;
    WindowManagementModel& m_model;
    QSet<quint32> m_selected;
    std::optional<quint32> m_displayID;
    WindowBatchLayout m_layout = WindowBatchLayout::tile;
    QList<DisplayGeometry> m_displays;
    std::optional<QFuture<void>> m_action;

    KitPicker* m_layoutPicker;
    QWidget* m_displayRow;
    KitPicker* m_displayPicker = nullptr;
    QVBoxLayout* m_windowList;
    QList<QCheckBox*> m_toggles;
    KitText* m_message;
    KitText* m_count;
    QAbstractButton* m_cancel;
    QAbstractButton* m_arrangeButton;
};

} // namespace talvorn
