/*
 * Builds the settings card for terminal commands: three switches, two copy buttons, a place for
 * notices and a status line. The controller holds the state and the widgets only mirror it. A
 * switch passes its new value to the controller, and refresh() then writes the controller's values
 * back into the view. refresh() also runs on the controller's changed signal, so changes made
 * elsewhere show up the same way.
 */
#include "TALVORN/automation/taskbridge/TaskCommandSettingsView.h"

#include "TALVORN/automation/taskbridge/TaskCommandController.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace talvorn {

const QString TaskCommandSettingsView::usageNote =
    QStringLiteral("Paste a prefix before your command in its existing terminal. Add --name 'Your task name' "
                   "before the final -- to "
                   "name the task. The wrapper preserves input, output and the command's exit code; command "
                   "text and terminal output "
                   "are not collected. Use foreground commands. Background descendants and input prompts are "
                   "not monitored.");
const QString TaskCommandSettingsView::readyNote =
    QStringLiteral("Connection ready. New commands use the maximum tracking time above. Stopping tracking "
                   "leaves commands running. "
                   "Working folders, when included, stay in memory and open in the file manager; the "
                   "original terminal tab cannot be "
                   "selected automatically.");
const QString TaskCommandSettingsView::notReadyNote =
    QStringLiteral("Enable this connection while Task Monitor is on. Existing terminal work is never "
                   "attached automatically.");

// The controller is used by reference and has to outlive the view. The pasteboard may be null; the
// copy buttons then stay disabled.
TaskCommandSettingsView::TaskCommandSettingsView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_controller(dependencies.controller)
    , m_pasteboard(dependencies.pasteboard) {
    setObjectName(QStringLiteral("task-commands"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    outer->addWidget(card);
    auto* heading = new KitText(QStringLiteral("Terminal Commands"), KitFont::make(13, QFont::DemiBold),
                                KitSystemColors::label());
    heading->setHeading(true);
    card->addContent(heading);

    m_accept = new QCheckBox(QStringLiteral("Accept reports from the TALVORN terminal wrapper"));
    m_keepAwake = new QCheckBox(QStringLiteral("Keep this computer awake for new terminal commands"));
    m_folder = new QCheckBox(QStringLiteral("Include working folder for new commands"));
    // Each switch sends all three values as the controller holds them now, so one never resets another.
    connect(m_accept, &QCheckBox::toggled, this, [this](bool on) {
        const TaskCommandPreferences& p = m_controller.preferences();
        m_controller.savePreferences(on, p.keepAwake, p.includesWorkingFolder);
        // Refreshing right after the save puts the box back to what the controller holds, in case
        // the new value was not taken over.
        refresh();
    });
    connect(m_keepAwake, &QCheckBox::toggled, this, [this](bool on) {
        const TaskCommandPreferences& p = m_controller.preferences();
        m_controller.savePreferences(p.enabled, on, p.includesWorkingFolder);
        refresh();
    });
    connect(m_folder, &QCheckBox::toggled, this, [this](bool on) {
        const TaskCommandPreferences& p = m_controller.preferences();
        m_controller.savePreferences(p.enabled, p.keepAwake, on);
        refresh();
    });
    card->addContent(m_accept);
    card->addContent(m_keepAwake);
    card->addContent(m_folder);
    card->addContent(
        new KitText(usageNote, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));

    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_build = new KitBorderedButton(QStringLiteral("Copy Build Prefix"));
    m_terminal = new KitBorderedButton(QStringLiteral("Copy Terminal Prefix"));
    connect(m_build, &QAbstractButton::clicked, this, [this] {
        // refresh() already disables the button without a pasteboard; this check keeps the
        // dereference valid without relying on that.
        if (m_pasteboard)
            m_controller.copyPrefix(TrackedTaskKind::build, *m_pasteboard);
    });
    connect(m_terminal, &QAbstractButton::clicked, this, [this] {
        if (m_pasteboard)
            m_controller.copyPrefix(TrackedTaskKind::terminal, *m_pasteboard);
    });
    buttonRow->addWidget(m_build);
    buttonRow->addWidget(m_terminal);
    // The stretch takes the spare width, so the buttons keep together at the start of the row.
    buttonRow->addStretch(1);
    card->addContent(buttons);

    auto* notices = new QWidget;
    // This layout starts empty and is filled by refresh(), which keeps the notices between the
    // buttons and the status line however often they are rebuilt.
    m_notices = new QVBoxLayout(notices);
    m_notices->setContentsMargins(0, 0, 0, 0);
    m_notices->setSpacing(8);
    card->addContent(notices);

    m_status = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    card->addContent(m_status);

    // The connection and the first refresh come last because refresh() uses the switches, buttons,
    // notices layout and status text without checking that they exist.
    connect(&m_controller, &TaskCommandController::changed, this, &TaskCommandSettingsView::refresh);
    refresh();
}

QString TaskCommandSettingsView::statusText() const {
    // Read from the label itself, so it is the text of the latest refresh and not a fresh look at
    // the controller.
    return m_status->text();
}

void TaskCommandSettingsView::refresh() {
    const TaskCommandPreferences& preferences = m_controller.preferences();
    {
        // setChecked() emits toggled when the value changes, and the handlers above would save and
        // refresh again. The blockers hold that back and end with this scope, so the user's own
        // clicks are still heard.
        const QSignalBlocker accept(m_accept);
        const QSignalBlocker awake(m_keepAwake);
        const QSignalBlocker folder(m_folder);
        m_accept->setChecked(preferences.enabled);
        m_keepAwake->setChecked(preferences.keepAwake);
        m_folder->setChecked(preferences.includesWorkingFolder);
    }
    // The two options keep their checked state while reports are not accepted; they are only
    // greyed out, and return unchanged when the first switch goes on again.
    m_keepAwake->setEnabled(preferences.enabled);
    m_folder->setEnabled(preferences.enabled);
    // Copying needs both a ready connection and somewhere to copy to. Being enabled in the
    // preferences is not enough by itself.
    const bool canCopy = m_controller.isReady() && m_pasteboard;
    m_build->setEnabled(canCopy);
    m_terminal->setEnabled(canCopy);

    // The issue and the message are rows of their own, absent (not empty) without text.
    emptyLayout(m_notices);
    // The old rows are gone from the layout, so their pointers are cleared before new rows are
    // made. Both members are therefore null unless this pass creates the widget, and other code
    // has to check them before use.
    m_retry = nullptr;
    m_message = nullptr;
    if (const auto& issue = m_controller.issue()) {
        m_retry = new KitBorderedButton(QStringLiteral("Retry Connection"));
        // The button is shown with any issue but can be pressed only while the connection is
        // switched on.
        m_retry->setEnabled(preferences.enabled);
        connect(m_retry, &QAbstractButton::clicked, this, [this] { m_controller.stopTrackingAll(); });
        m_notices->addWidget(new DSStatusStrip(DSStatusStrip::Tone::warning, *issue, m_retry));
    }
    // The message is independent of the issue: both rows can appear together, with the issue
    // first.
    if (const auto& message = m_controller.message()) {
        m_message = new QLabel(*message);
        m_message->setWordWrap(true);
        // Selectable by mouse and keyboard, so the user can copy the text out of the label.
        m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_notices->addWidget(m_message);
    }
    // The status depends on readiness alone, so a connection that is switched on but not ready
    // still shows the note on how to enable it.
    m_status->setText(m_controller.isReady() ? readyNote : notReadyNote);
}

} // namespace talvorn
