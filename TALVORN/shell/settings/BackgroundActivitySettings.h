#pragma once

#include "TALVORN/vocabulary/TalvornModule.h"

#include <QString>
#include <QWidget>
#include <vector>

namespace talvorn {

class AppModel;
class KitText;
class SettingsPage;
class V3OptionGroup;
class V3OptionRow;

// The Background tab of the settings window: everything TALVORN does without being asked, each with a
// switch that reads and changes the state of the work's owner. It holds no setting of its own and
// redraws when the owners publish a change. A tool whose work is not part of TALVORN yet adds its row
// to its group's table. Main thread only.
class BackgroundActivitySettings final : public QWidget {
    Q_OBJECT
public:
    // One module switch of the Monitoring group.
    struct ModuleRow {
        QString title;
        QString hint;
        TalvornModule module;
    };
    static const std::vector<ModuleRow>& monitoringRows();

    // `model` must outlive the tab.
    explicit BackgroundActivitySettings(AppModel& model, QWidget* parent = nullptr);

    SettingsPage* page() const { return m_page; }
    KitText* introText() const { return m_intro; }
    V3OptionGroup* monitoringGroup() const { return m_monitoring; }
    // In the order of monitoringRows().
    const std::vector<V3OptionRow*>& moduleRows() const { return m_moduleRows; }
    V3OptionGroup* recordingGroup() const { return m_recording; }
    // Null without the sleep diary.
    V3OptionRow* sleepHistoryRow() const { return m_sleepHistory; }
    // None without the clipboard controller or the keep-awake rules.
    V3OptionRow* clipboardHistoryRow() const { return m_clipboardHistory; }
    V3OptionRow* keepAwakeRulesRow() const { return m_keepAwakeRules; }
    V3OptionGroup* surfacesGroup() const { return m_surfaces; }
    V3OptionRow* notchRow() const { return m_notch; }
    // Null without the media controller.
    V3OptionRow* nowPlayingRow() const { return m_nowPlaying; }

private:
    void refresh();

    AppModel& m_model;
    SettingsPage* m_page;
    KitText* m_intro;
    V3OptionGroup* m_monitoring;
    std::vector<V3OptionRow*> m_moduleRows;
    V3OptionGroup* m_recording = nullptr;
    V3OptionRow* m_sleepHistory = nullptr;
    V3OptionRow* m_clipboardHistory = nullptr;
    V3OptionRow* m_keepAwakeRules = nullptr;
    QWidget* m_rulesDivider = nullptr;
    V3OptionGroup* m_surfaces = nullptr;
    V3OptionRow* m_notch = nullptr;
    V3OptionRow* m_nowPlaying = nullptr;
};

} // namespace talvorn
