#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;

namespace talvorn {

class TaskNotificationController;
class V3OptionRow;

// The Tasks page's "Notifications" sheet: task notifications on or off and, while on, which outcomes
// notify and whether names show, with where they appear. Every control shows the controller's
// published choices, so one that was not saved shows its old value again at once.
class TaskNotifyCard final : public QWidget {
    Q_OBJECT
public:
    static const QString islandNote;
    static const QString desktopNote;

    // `islandReplacesNotifications`: whether the notch island is on, shows notices and stands in for
    // notifications; null reads false.
    TaskNotifyCard(TaskNotificationController& notifications, std::function<bool()> islandReplacesNotifications,
                   QWidget* parent = nullptr);

    V3OptionRow* notifyRow() const { return m_notify; }
    QCheckBox* finishedBox() const { return m_finished; }
    QCheckBox* failedBox() const { return m_failed; }
    QCheckBox* needsMeBox() const { return m_needsMe; }
    QCheckBox* namesBox() const { return m_names; }
    QWidget* choices() const { return m_choices; }
    QString deliveryNote() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    TaskNotificationController& m_notifications;
    std::function<bool()> m_islandReplaces;
    V3OptionRow* m_notify;
    QWidget* m_choices;
    QCheckBox* m_finished;
    QCheckBox* m_failed;
    QCheckBox* m_needsMe;
    QCheckBox* m_names;
};

} // namespace talvorn
