/*
 * Builds the notification options and keeps them in step with the controller, which holds the
 * actual choices. A toggle sends a changed copy of the whole record to the controller, and
 * refresh() then copies the controller's state back into every control. The same refresh follows
 * each changed() signal, so the boxes never serve as the source of a choice. Permission checks
 * also go through the controller, and their result comes back by way of its state. The controller
 * is held by reference and has to outlive the view.
 */
#include "TALVORN/automation/taskbridge/TaskNotificationSettingsView.h"

#include "TALVORN/automation/taskbridge/TaskNotificationController.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace talvorn {

const QString TaskNotificationSettingsView::namesNote = QStringLiteral(
    "Names may appear on your lock screen. Notes are never included. Clicking a notification opens the latest "
    "task record in TALVORN, unless you enable Return to Codex for a linked task below.");
const QString TaskNotificationSettingsView::deliveryNote = QStringLiteral(
    "Only new reported changes notify. The desktop's notification settings and Do Not Disturb determine when "
    "alerts appear. Turning this option or Task Monitor off clears its notifications.");
const QString TaskNotificationSettingsView::deniedHint =
    QStringLiteral("Allow TALVORN in the desktop's notification settings, then refresh permission here.");

// There is no default case, so a compiler can warn when an enumerator is added without a label.
// The empty string after the switch covers a value outside the enumeration.
QString TaskNotificationSettingsView::permissionLabel(StatisticsNotificationPermission permission) {
    switch (permission) {
    case StatisticsNotificationPermission::unchecked:
        return QStringLiteral("Not checked");
    case StatisticsNotificationPermission::notDetermined:
        return QStringLiteral("Not requested");
    case StatisticsNotificationPermission::allowed:
        return QStringLiteral("Allowed");
    case StatisticsNotificationPermission::denied:
        return QStringLiteral("Not allowed");
    }
    return {};
}

TaskNotificationSettingsView::TaskNotificationSettingsView(TaskNotificationController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("task-notifications"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(16);
    outer->addWidget(card);
    auto* heading = new KitText(QStringLiteral("Notifications"), KitFont::make(13, QFont::DemiBold),
                                KitSystemColors::label());
    heading->setHeading(true);
    card->addContent(heading);

    // Each toggle hands back the controller's whole record with its one field changed.
    const auto bind = [this](QCheckBox* box, bool TaskNotificationPreferences::*field) {
        // The toggled signal fires for changes made in code as well as by the user, which is why
        // refresh() has to block it while it fills the boxes.
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            // This must be a copy: preferences() returns a const reference to the controller's own
            // record, which changes only through setPreferences().
            TaskNotificationPreferences next = m_controller.preferences();
            next.*field = on;
            m_controller.setPreferences(next);
            // Called directly rather than left to changed(), so the box returns to the
            // controller's value even if a refused choice brought no signal.
            refresh();
        });
    };
    m_enabled = new QCheckBox(QStringLiteral("Notify about task reports"));
    bind(m_enabled, &TaskNotificationPreferences::enabled);
    card->addContent(m_enabled);

    // Everything added to this widget is hidden as one while notifications are off; the main
    // toggle sits outside it and stays reachable.
    m_options = new QWidget;
    auto* options = new QVBoxLayout(m_options);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(10);
    auto* states = new QWidget;
    auto* stateRow = new QHBoxLayout(states);
    stateRow->setContentsMargins(0, 0, 0, 0);
    m_waiting = new QCheckBox(QStringLiteral("Waiting for User"));
    m_completed = new QCheckBox(QStringLiteral("Completed"));
    m_failed = new QCheckBox(QStringLiteral("Failed"));
    bind(m_waiting, &TaskNotificationPreferences::waitingForUser);
    bind(m_completed, &TaskNotificationPreferences::completed);
    bind(m_failed, &TaskNotificationPreferences::failed);
    stateRow->addWidget(m_waiting);
    stateRow->addWidget(m_completed);
    stateRow->addWidget(m_failed);
    stateRow->addStretch(1);
    options->addWidget(states);
    m_names = new QCheckBox(QStringLiteral("Include task names in notifications"));
    bind(m_names, &TaskNotificationPreferences::includesTaskNames);
    options->addWidget(m_names);
    options->addWidget(new KitText(namesNote, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));

    // The label and both buttons share a widget so that refresh() can disable them together during
    // a permission check.
    m_permissionRow = new QWidget;
    auto* permissionRow = new QHBoxLayout(m_permissionRow);
    permissionRow->setContentsMargins(0, 0, 0, 0);
    m_permission = new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::label());
    m_allow = new KitBorderedButton(QStringLiteral("Allow Notifications…"));
    m_refresh = new KitBorderedButton(QStringLiteral("Refresh Permission"));
    // This button alone passes true for the request argument; the other permission checks started
    // by this view pass false.
    connect(m_allow, &QAbstractButton::clicked, this, [this] { m_controller.refreshPermission(true); });
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_controller.refreshPermission(false); });
    permissionRow->addWidget(m_permission);
    permissionRow->addWidget(m_allow);
    permissionRow->addWidget(m_refresh);
    permissionRow->addStretch(1);
    options->addWidget(m_permissionRow);
    m_denied = new KitText(deniedHint, KitFont::make(12, QFont::Normal), KitSystemColors::label());
    options->addWidget(m_denied);
    options->addWidget(
        new KitText(deliveryNote, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    card->addContent(m_options);

    // The message area belongs to the card and not to m_options, so an issue can still be read
    // when notifications are off, for example after switching them on failed to save.
    auto* issues = new QWidget;
    m_issueHolder = new QVBoxLayout(issues);
    m_issueHolder->setContentsMargins(0, 0, 0, 0);
    card->addContent(issues);

    connect(&m_controller, &TaskNotificationController::changed, this, &TaskNotificationSettingsView::refresh);
    // Coming back to the front is where a changed desktop setting would show.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // With notifications off the permission is not shown, so returning to the front starts no
        // check.
        if (state == Qt::ApplicationActive && m_controller.preferences().enabled)
            m_controller.refreshPermission(false);
    });
    // This has to come before refresh(). With the member's default of false, notifications that
    // were already on would look newly switched on and start a permission check from the
    // constructor.
    m_wasEnabled = m_controller.preferences().enabled;
    refresh();
}

// Runs each time the view is shown, not just the first, so the permission is read again whenever
// the options are reopened with notifications on.
void TaskNotificationSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_controller.preferences().enabled)
        m_controller.refreshPermission(false);
}

// Returns the whole line with its prefix, for example "System notifications: Allowed".
QString TaskNotificationSettingsView::permissionText() const {
    return m_permission->text();
}

// Gives the message as of the last refresh(), which is the one on screen, and not the controller's
// current one.
QString TaskNotificationSettingsView::issueText() const {
    return m_shownIssue.value_or(QString());
}

// Brings every control in line with the controller and can be repeated freely, since it rebuilds
// the message only on a change and asks for permission only on a switch from off to on.
void TaskNotificationSettingsView::refresh() {
    const TaskNotificationPreferences& preferences = m_controller.preferences();
    {
        // Without the blockers, each box whose value changes here would run its toggled handler,
        // which stores the record again and calls refresh() from within itself. They are released
        // at the end of this block, before the remaining updates.
        const QSignalBlocker enabled(m_enabled);
        const QSignalBlocker waiting(m_waiting);
        const QSignalBlocker completed(m_completed);
        const QSignalBlocker failed(m_failed);
        const QSignalBlocker names(m_names);
        m_enabled->setChecked(preferences.enabled);
        m_waiting->setChecked(preferences.waitingForUser);
        m_completed->setChecked(preferences.completed);
        m_failed->setChecked(preferences.failed);
        m_names->setChecked(preferences.includesTaskNames);
    }
    m_options->setVisible(preferences.enabled);
    const StatisticsNotificationPermission permission = m_controller.permission();
    m_permission->setText(QStringLiteral("System notifications: ") + permissionLabel(permission));
    // The Allow button is offered only while the permission is still open. Once it is denied, the
    // hint about the desktop's settings appears in its place.
    m_allow->setVisible(permission == StatisticsNotificationPermission::unchecked ||
                        permission == StatisticsNotificationPermission::notDetermined);
    // Disabled for as long as a check runs, so neither button can start another one meanwhile.
    m_permissionRow->setEnabled(!m_controller.isCheckingPermission());
    m_denied->setVisible(permission == StatisticsNotificationPermission::denied);

    // Compared with the message already shown, so a refresh for some other reason keeps the
    // existing strip. On a change the holder is emptied first, which leaves at most one strip, or
    // none when the issue is gone.
    if (m_controller.issue() != m_shownIssue) {
        m_shownIssue = m_controller.issue();
        emptyLayout(m_issueHolder);
        if (m_shownIssue)
            m_issueHolder->addWidget(new DSStatusStrip(DSStatusStrip::Tone::warning, *m_shownIssue));
    }
    // Switched on, never for the value first shown: the service is asked without prompting.
    const bool turnedOn = preferences.enabled && !m_wasEnabled;
    // Stored before the controller is called. Should refreshPermission() emit changed() before it
    // returns, refresh() is entered again, and with the old value it would see the same switch-on
    // and ask once more.
    m_wasEnabled = preferences.enabled;
    if (turnedOn)
        m_controller.refreshPermission(false);
}

} // namespace talvorn
