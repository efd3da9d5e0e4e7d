#include "TALVORN/automation/agents/AgentSettingsView.h"

#include "TALVORN/automation/agents/AgentActivityController.h"
#include "TALVORN/kit/KitFont.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

QString hookStatusText(claudehook::Status status) {
    switch (status) {
    case claudehook::Status::connected:
        return QStringLiteral("Claude Code tells TALVORN at once when it waits for you.");
    case claudehook::Status::hooksDisabled:
        return QStringLiteral("Claude Code's hooks are turned off in its settings, so the hook cannot run.");
    case claudehook::Status::unreadable:
        return QStringLiteral("Claude Code's settings file couldn't be read, so the hook cannot be checked.");
    case claudehook::Status::notConnected:
        break;
    }
    return QStringLiteral("Connect the hook so Claude Code tells TALVORN at once when it waits for you.");
}

} // namespace

AgentSettingsView::AgentSettingsView(AgentActivityController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("ai-agents-settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* heading = new QLabel(QStringLiteral("AI Agents"));
    heading->setFont(KitFont::make(15, QFont::DemiBold));
    layout->addWidget(heading);

    m_follows = new QCheckBox(QStringLiteral("Follow Claude Code and Codex sessions as tasks"));
    m_follows->setObjectName(QStringLiteral("ai-agents-follows"));
    layout->addWidget(m_follows);
    m_keepsAwake = new QCheckBox(QStringLiteral("Keep the computer awake while an agent works"));
    m_keepsAwake->setObjectName(QStringLiteral("ai-agents-keeps-awake"));
    layout->addWidget(m_keepsAwake);
    m_folders = new QLabel;
    m_folders->setWordWrap(true);
    layout->addWidget(m_folders);

    auto* hookRow = new QHBoxLayout;
    m_hookStatus = new QLabel;
    m_hookStatus->setWordWrap(true);
    hookRow->addWidget(m_hookStatus, 1);
    m_hookButton = new QPushButton;
    m_hookButton->setObjectName(QStringLiteral("ai-agents-hook"));
    hookRow->addWidget(m_hookButton);
    layout->addLayout(hookRow);
    m_hookNote = new QLabel;
    m_hookNote->setWordWrap(true);
    layout->addWidget(m_hookNote);
    m_issue = new QLabel;
    m_issue->setObjectName(QStringLiteral("ai-agents-issue"));
    m_issue->setWordWrap(true);
    layout->addWidget(m_issue);

    connect(m_follows, &QCheckBox::clicked, this, [this](bool on) {
        auto preferences = m_controller.preferences();
        preferences.follows = on;
        if (m_controller.savePreferences(preferences))
            m_controller.updateFollowing();
        refresh();
    });
    connect(m_keepsAwake, &QCheckBox::clicked, this, [this](bool on) {
        auto preferences = m_controller.preferences();
        preferences.keepsAwake = on;
        (void)m_controller.savePreferences(preferences);
        refresh();
    });
    connect(m_hookButton, &QPushButton::clicked, this, [this] {
        if (m_controller.claudeHook() == claudehook::Status::connected)
            m_controller.disconnectClaudeHook();
        else
            m_controller.connectClaudeHook();
    });
    connect(&m_controller, &AgentActivityController::changed, this, &AgentSettingsView::refresh);
    refresh();
}

void AgentSettingsView::refresh() {
    m_follows->setChecked(m_controller.preferences().follows);
    m_keepsAwake->setChecked(m_controller.preferences().keepsAwake);
    const int working = m_controller.workingSessions();
    m_folders->setText(m_controller.isFollowing()
                           ? QStringLiteral("Following %1. %2")
                                 .arg(m_controller.watchedFolders().join(QStringLiteral(", ")),
                                      working == 1 ? QStringLiteral("One agent is working.")
                                                   : QStringLiteral("%1 agents are working.").arg(working))
                           : QString());
    m_folders->setVisible(m_controller.isFollowing());
    const auto status = m_controller.claudeHook();
    m_hookStatus->setText(hookStatusText(status));
    m_hookButton->setText(status == claudehook::Status::connected ? QStringLiteral("Disconnect Hook")
                                                                  : QStringLiteral("Connect Hook"));
    m_hookButton->setEnabled(status != claudehook::Status::unreadable);
    m_hookNote->setText(m_controller.claudeHookNote().value_or(QString()));
    m_hookNote->setVisible(m_controller.claudeHookNote().has_value());
    m_issue->setText(m_controller.issue().value_or(QString()));
    m_issue->setVisible(m_controller.issue().has_value());
}

} // namespace talvorn
