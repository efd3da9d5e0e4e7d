/*
 * Shows one switch, two copy buttons and a status line on top of TaskCommandController, which
 * holds the state. The switch saves through the controller, and each button asks it to copy the
 * prefix for its own task kind to the pasteboard. refresh() sets the switch, the buttons and the
 * status from the controller, after a switch change and on its changed signal.
 */
#include "TALVORN/automation/taskbridge/TerminalTaskCard.h"

#include "TALVORN/automation/taskbridge/TaskCommandController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

const QString TerminalTaskCard::hint = QStringLiteral("Paste the prefix before a command. TALVORN tells you when it ends.");

TerminalTaskCard::TerminalTaskCard(TaskCommandController& commands, platform::Pasteboard* pasteboard, QWidget* parent)
    : QWidget(parent)
    , m_commands(commands)
    , m_pasteboard(pasteboard) {
    setObjectName(QStringLiteral("terminal-task-card"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    outer->addWidget(card);
    m_switch = V3OptionRow::withSwitch(QStringLiteral("From Terminal"), std::nullopt, m_commands.preferences().enabled);
    // Only reports on or off; the other two choices go back as the connection holds them.
    connect(m_switch, &V3OptionRow::toggled, this, [this](bool on) {
        const TaskCommandPreferences& p = m_commands.preferences();
        m_commands.savePreferences(on, p.keepAwake, p.includesWorkingFolder);
        refresh();
    });
    card->addContent(m_switch);
    card->addContent(new KitText(hint, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    // Stacked: side by side they do not fit the narrowest column of the page's grid.
    auto* buttons = new QWidget;
    auto* row = new QVBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_build = new KitBorderedButton(QStringLiteral("Copy for a Build"));
    m_command = new KitBorderedButton(QStringLiteral("Copy for a Command"));
    connect(m_build, &QAbstractButton::clicked, this, [this] {
        // refresh() keeps the button disabled without a pasteboard; the test here guards the
        // dereference on its own.
        if (m_pasteboard)
            m_commands.copyPrefix(TrackedTaskKind::build, *m_pasteboard);
    });
    connect(m_command, &QAbstractButton::clicked, this, [this] {
        if (m_pasteboard)
            m_commands.copyPrefix(TrackedTaskKind::terminal, *m_pasteboard);
    });
    // An alignment lets the button keep its own width instead of stretching across the column.
    row->addWidget(m_build, 0, Qt::AlignLeft);
    row->addWidget(m_command, 0, Qt::AlignLeft);
    card->addContent(buttons);
    m_status = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    card->addContent(m_status);
    connect(&m_commands, &TaskCommandController::changed, this, &TerminalTaskCard::refresh);
    // Comes last because refresh() touches the switch, both buttons and the status text, which
    // must exist by now.
    refresh();
}

QString TerminalTaskCard::statusText() const {
    return m_status->text();
}

void TerminalTaskCard::refresh() {
    m_switch->setChecked(m_commands.preferences().enabled);
    const bool ready = m_commands.isReady() && m_pasteboard;
    m_build->setEnabled(ready);
    m_command->setEnabled(ready);
    // An issue shows only while there is no message. With no message and an issue of "Not
    // connected" the line reads that; with neither, the text is empty and the line is hidden, so
    // the layout gives it no room.
    const QString text = m_commands.message().value_or(m_commands.issue().value_or(QString()));
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

} // namespace talvorn
