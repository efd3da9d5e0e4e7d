#pragma once

#include "TALVORN/vocabulary/SavedWindowRegion.h"
#include "TALVORN/vocabulary/WindowManagementPreferences.h"
#include "TALVORN/windows/pages/WindowRegionEditor.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QPushButton;
class QVBoxLayout;

namespace talvorn {

class WindowManagementModel;
class KitPicker;
class KitText;

// The custom regions of the window settings: one row per region with its shortcut recorder, Edit and
// remove; "Add Region" (up to 32) and the region that "Apply region" uses. Every change goes through
// the model; a refused one is reported through `refused`. Main thread.
class WindowRegionsPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int mostRegions = 32;

    WindowRegionsPage(WindowManagementModel& model, std::function<void(std::optional<QString>)> refused,
                      QWidget* parent = nullptr);

    void addRegion();
    void editRegion(const SavedWindowRegion& region);
    void removeRegion(const QUuid& id);
    void selectRegion(const std::optional<QUuid>& id);

    QPushButton* addButton() const { return m_add; }
    KitText* emptyText() const { return m_empty; }
    KitPicker* selectionPicker() const { return m_picker; }
    QWidget* selectionRow() const { return m_selectionRow; }
    QList<QWidget*> rows() const { return m_rows; }
    WindowRegionEditor* editor() const { return m_editor; }

private:
    void rebuild();
    void apply(const WindowManagementPreferences& behavior);

    WindowManagementModel& m_model;
    std::function<void(std::optional<QString>)> m_refused;
    QVBoxLayout* m_rowLayout;
    QList<QWidget*> m_rows;
    KitText* m_empty;
    QPushButton* m_add;
    QWidget* m_selectionRow;
    KitPicker* m_picker;
    QPointer<WindowRegionEditor> m_editor;
};

} // namespace talvorn
