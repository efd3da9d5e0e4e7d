/*
 * Builds a switch and four checkboxes over the notification preferences held by
 * TaskNotificationController, and keeps no copy of them. A click goes through the shared save
 * lambda, which writes one changed field and then calls refresh() to set the controls from the
 * controller again. The same refresh() runs on the controller's changed signal and whenever the
 * sheet is shown. The note under the switch is picked by a callback that is asked anew on each
 * refresh.
 */
#include "TALVORN/automation/taskbridge/TaskNotifyCard.h"

#include "TALVORN/automation/taskbridge/TaskNotificationController.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionRow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace talvorn {

const QString TaskNotifyCard::islandNote =
    QStringLiteral("Only in the island while it's on. You chose the island instead of notifications.");
const QString TaskNotifyCard::desktopNote = QStringLiteral("A desktop notification, and a note in the island when it's on.");

TaskNotifyCard::TaskNotifyCard(TaskNotificationController& notifications, std::function<bool()> islandReplaces,
                               QWidget* parent)
    : QWidget(parent)
    , m_notifications(notifications)
    , m_islandReplaces(std::move(islandReplaces)) {
    setObjectName(QStringLiteral("task-notify-card"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    outer->addWidget(card);
    m_notify = V3OptionRow::withSwitch(QStringLiteral("Notify me"), deliveryNote(), m_notifications.preferences().enabled);
    // setPreferences() takes the whole set, so the copy carries the other choices over and only
    // the field pointed to changes. Ticking Failed, say, sets failed and leaves completed as it
    // was.
    const auto save = [this](bool TaskNotificationPreferences::*field, bool on) {
        TaskNotificationPreferences next = m_notifications.preferences();
        next.*field = on;
        m_notifications.setPreferences(next);
        refresh();
    };
    connect(m_notify, &V3OptionRow::toggled, this, [save](bool on) { save(&TaskNotificationPreferences::enabled, on); });
    card->addContent(m_notify);

    m_choices = new QWidget;
    auto* column = new QVBoxLayout(m_choices);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new KitDivider);
    auto* boxes = new QWidget;
    auto* row = new QHBoxLayout(boxes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    m_finished = new QCheckBox(QStringLiteral("Finished"));
    m_failed = new QCheckBox(QStringLiteral("Failed"));
    m_needsMe = new QCheckBox(QStringLiteral("Needs me"));
    m_names = new QCheckBox(QStringLiteral("Show task names"));
    m_names->setToolTip(QStringLiteral("Names may appear on the lock screen"));
    for (const auto& [box, field] : {std::pair{m_finished, &TaskNotificationPreferences::completed},
                                     std::pair{m_failed, &TaskNotificationPreferences::failed},
                                     std::pair{m_needsMe, &TaskNotificationPreferences::waitingForUser},
                                     std::pair{m_names, &TaskNotificationPreferences::includesTaskNames}}) {
        // Both captures are copies: the lambda and the pairs in the list are gone once the
        // constructor returns, while the connection lives on.
        connect(box, &QCheckBox::toggled, this, [save, field](bool on) { save(field, on); });
        row->addWidget(box);
    }
    row->addStretch(1);
    column->addWidget(boxes);
    card->addContent(m_choices);
    connect(&m_notifications, &TaskNotificationController::changed, this, &TaskNotifyCard::refresh);
    refresh();
}

QString TaskNotifyCard::deliveryNote() const {
    // The null test comes first, since calling an empty std::function throws; without a callback
    // the desktop note is used.
    return m_islandReplaces && m_islandReplaces() ? islandNote : desktopNote;
}

void TaskNotifyCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The island's settings may have changed while the sheet was closed.
    refresh();
}

void TaskNotifyCard::refresh() {
    const TaskNotificationPreferences& p = m_notifications.preferences();
    m_notify->setChecked(p.enabled);
    if (KitText* hint = m_notify->hintText())
        hint->setText(deliveryNote());
    for (const auto& [box, on] : {std::pair{m_finished, p.completed}, std::pair{m_failed, p.failed},
                                  std::pair{m_needsMe, p.waitingForUser}, std::pair{m_names, p.includesTaskNames}}) {
        // setChecked() would otherwise emit toggled when the value differs, and save() would write
        // back a choice the user did not make here and call refresh() again.
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
    // Hiding the container hides the divider and the boxes together; the saved choices stay for
    // when notifications go on again.
    m_choices->setVisible(p.enabled);
}

} // namespace talvorn
