/*
 * Shows the navigation controller's single preference as a checkbox, with a note and the
 * controller's current issue below it. A click goes to the controller first, and refresh() then
 * reads the result back; changes made elsewhere arrive through changed() and take the same path.
 */
#include "TALVORN/automation/taskbridge/TaskNavigationSettingsView.h"

#include "TALVORN/automation/taskbridge/TaskBridgeViewParts.h"
#include "TALVORN/automation/taskbridge/TaskNavigationController.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace talvorn {

const QString TaskNavigationSettingsView::note = QStringLiteral(
    "Applies to manually tracked Codex tasks with a saved local link and notifications enabled. Other "
    "notifications open the matching TALVORN record. After a restart or if the link cannot be opened, TALVORN "
    "shows the record instead. Links, prompts and working folders are not included in notifications.");

TaskNavigationSettingsView::TaskNavigationSettingsView(TaskNavigationController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("return-to-codex"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    outer->addWidget(card);
    card->addContent(taskbridgeview::heading(QStringLiteral("Return to Codex")));
    auto* toggle = new QCheckBox(QStringLiteral("Open linked Codex task when clicking its notification"));
    m_toggle = toggle;
    connect(toggle, &QCheckBox::toggled, this, [this](bool on) {
        m_controller.setOpensCodexFromNotifications(on);
        // If the save failed, the controller still holds the old value, and this puts the checkbox
        // back to it.
        refresh();
    });
    card->addContent(toggle);
    card->addContent(new KitText(note, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    m_issueHolder = taskbridgeview::holderIn(card);
    // Connected only now because refresh() needs both m_toggle and m_issueHolder to be set.
    connect(&m_controller, &TaskNavigationController::changed, this, &TaskNavigationSettingsView::refresh);
    refresh();
}

void TaskNavigationSettingsView::refresh() {
    {
        // Without the blocker, setChecked() would emit toggled() on a differing value, and a mere
        // refresh would save the preference again.
        const QSignalBlocker blocker(m_toggle);
        m_toggle->setChecked(m_controller.preferences().opensCodexFromNotifications);
    }
    taskbridgeview::showIssue(m_issueHolder, m_shownIssue, m_controller.issue());
}

} // namespace talvorn
