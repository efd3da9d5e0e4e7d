#pragma once

#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"
#include "TALVORN/vocabulary/TalvornModule.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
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
    static inline const QString followAgentsAbout =
        QStringLiteral("Reads their local session logs to see when a turn finishes");
    // What the agents row says under its title: the controller's issue first, then why a switch that
    // is on does not follow yet, else what following does.
    static QString followAgentsHint(const std::optional<QString>& issue, bool waiting, bool taskMonitorOn);

    // `model` must outlive the tab. `showMainWindow` brings the main window forward after a row sent
    // it to a page (Folder rules' "Open Rules"); none: the page is chosen and nothing comes forward.
    explicit BackgroundActivitySettings(AppModel& model, std::function<void()> showMainWindow = {},
                                        QWidget* parent = nullptr);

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
    // Null without their controllers.
    V3OptionRow* folderRulesRow() const { return m_folderRules; }
    V3OptionRow* followAgentsRow() const { return m_followAgents; }
    // The two automatic audio switches, output first; empty without the audio devices controller.
    std::vector<V3OptionRow*> automaticSwitchingRows() const {
        std::vector<V3OptionRow*> rows;
        for (const auto& [role, row] : m_automaticSwitching)
            rows.push_back(row);
        return rows;
    }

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
    V3OptionRow* m_folderRules = nullptr;
    V3OptionRow* m_followAgents = nullptr;
    std::vector<std::pair<AudioDeviceRole, V3OptionRow*>> m_automaticSwitching;
    std::function<void()> m_showMainWindow;
};

} // namespace talvorn
