#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace talvorn {

class AgentActivityController;

// The Tasks page's AI Agents section: following Claude Code and Codex, keeping the computer awake
// for their turns, and Claude Code's notification hook.
class AgentSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit AgentSettingsView(AgentActivityController& controller, QWidget* parent = nullptr);

private:
    void refresh();

    AgentActivityController& m_controller;
    QCheckBox* m_follows = nullptr;
    QCheckBox* m_keepsAwake = nullptr;
    QLabel* m_folders = nullptr;
    QLabel* m_hookStatus = nullptr;
    QPushButton* m_hookButton = nullptr;
    QLabel* m_hookNote = nullptr;
    QLabel* m_issue = nullptr;
};

} // namespace talvorn
