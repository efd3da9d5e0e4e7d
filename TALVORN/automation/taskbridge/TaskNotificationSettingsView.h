#pragma once

#include "TALVORN/vocabulary/StatisticsNotificationPermission.h"

#include <QWidget>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QVBoxLayout;

namespace talvorn {

class KitText;
class TaskNotificationController;

// The "Notifications" group of the task monitor's options: task notifications on or off, the outcomes
// that notify, whether task names appear, the notification service's state and the controller's
// message. Every control shows the controller's published choices, so a save that failed snaps back.
// The service is asked again when the group is shown, when notifications are switched on and when
// TALVORN comes back to the front with them on.
class TaskNotificationSettingsView final : public QWidget {
    Q_OBJECT
public:
    static const QString namesNote;
    static const QString deliveryNote;
    static const QString deniedHint;

    explicit TaskNotificationSettingsView(TaskNotificationController& controller, QWidget* parent = nullptr);

    static QString permissionLabel(StatisticsNotificationPermission permission);

    QCheckBox* enabledToggle() const { return m_enabled; }
    QCheckBox* waitingToggle() const { return m_waiting; }
    QCheckBox* completedToggle() const { return m_completed; }
    QCheckBox* failedToggle() const { return m_failed; }
    QCheckBox* namesToggle() const { return m_names; }
    QAbstractButton* allowButton() const { return m_allow; }
    QAbstractButton* refreshButton() const { return m_refresh; }
    QString permissionText() const;
    // The options shown only while notifications are on.
    QWidget* options() const { return m_options; }
    KitText* deniedHintLabel() const { return m_denied; }
    // The message line, empty when there is none.
    QString issueText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    TaskNotificationController& m_controller;
    QCheckBox* m_enabled;
    QCheckBox* m_waiting;
    QCheckBox* m_completed;
    QCheckBox* m_failed;
    QCheckBox* m_names;
    QWidget* m_options;
    QWidget* m_permissionRow;
    KitText* m_permission;
    QAbstractButton* m_allow;
    QAbstractButton* m_refresh;
    KitText* m_denied;
    QVBoxLayout* m_issueHolder;
    std::optional<QString> m_shownIssue;
    bool m_wasEnabled = false;
};

} // namespace talvorn
