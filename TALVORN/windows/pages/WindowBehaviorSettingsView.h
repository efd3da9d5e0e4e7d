#pragma once

#include "TALVORN/windows/pages/WindowPageDependencies.h"
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QSlider;
class QStackedWidget;

namespace talvorn {

class WindowManagementModel;
class ApplicationExclusionsView;
class KitPicker;
class KitSegmentedControl;
class V3OptionGroup;
class V3OptionRow;
class WindowConfigurationControls;
class WindowRegionsPage;

// The window-management settings on four pages: snapping and arranging, custom regions, the
// applications left alone, and moving the settings to another computer. Controls keep no copy: each
// shows the model's published preferences and writes a changed copy through the model; a refused
// change snaps back and the view says why. The page shown is remembered under "windows.settingsPage".
// Main thread.
class WindowBehaviorSettingsView final : public QWidget {
    Q_OBJECT

public:
    enum class Page { layout, regions, applications, configuration };
    static inline const QString pageKey = QStringLiteral("windows.settingsPage");

    explicit WindowBehaviorSettingsView(const WindowPageDependencies& dependencies, QWidget* parent = nullptr);

    Page page() const { return m_page; }
    void setPage(Page page);
    // The stored raw value ("Layout", "Regions", "Applications", "Configuration"); anything else is
    // the first page.
    static Page pageFromRaw(const std::optional<QString>& raw);
    static QString rawValue(Page page);

    // The note under "Snapping by dragging".
    static QString snappingStatus(const WindowManagementModel& model);
    // A slider's value as whole points: "12 pt" for 12.7.
    static QString pointsHint(double value);

    // The sentence of the last refused change; none after one was applied.
    const std::optional<QString>& refusal() const { return m_refusal; }

    KitSegmentedControl* pagePicker() const { return m_picker; }
    V3OptionRow* hintsRow() const { return m_hints; }
    V3OptionRow* cyclesRow() const { return m_cycles; }
    V3OptionRow* bottomThirdsRow() const { return m_bottomThirds; }
    V3OptionRow* regionSnapRow() const { return m_regionSnap; }
    QSlider* gapSlider() const { return m_gap; }
    QSlider* thresholdSlider() const { return m_threshold; }
    V3OptionRow* gapRow() const { return m_gapRow; }
    V3OptionRow* thresholdRow() const { return m_thresholdRow; }
    KitPicker* modifierPicker() const { return m_modifier; }
    V3OptionGroup* snappingGroup() const { return m_snapping; }
    WindowRegionsPage* regionsPage() const { return m_regions; }
    ApplicationExclusionsView* exclusions() const { return m_exclusions; }
    WindowConfigurationControls* configurationControls() const { return m_configuration; }
    QLabel* refusalLabel() const { return m_refusalLabel; }

    static const QStringList& modifierLabels();

private:
    QWidget* buildLayoutPage();
    QWidget* buildApplicationsPage();
    QWidget* buildConfigurationPage();
    void refresh();
    void showRefusal(std::optional<QString> refusal);

    const WindowPageDependencies m_dependencies;
    WindowManagementModel& m_model;
    Page m_page = Page::layout;
    std::optional<QString> m_refusal;
    KitSegmentedControl* m_picker = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_refusalLabel = nullptr;
    V3OptionRow* m_hints = nullptr;
    V3OptionRow* m_gapRow = nullptr;
    QSlider* m_gap = nullptr;
    V3OptionRow* m_cycles = nullptr;
    V3OptionGroup* m_snapping = nullptr;
    KitPicker* m_modifier = nullptr;
    V3OptionRow* m_thresholdRow = nullptr;
    QSlider* m_threshold = nullptr;
    V3OptionRow* m_bottomThirds = nullptr;
    V3OptionRow* m_regionSnap = nullptr;
    WindowRegionsPage* m_regions = nullptr;
    ApplicationExclusionsView* m_exclusions = nullptr;
    WindowConfigurationControls* m_configuration = nullptr;
};

} // namespace talvorn
