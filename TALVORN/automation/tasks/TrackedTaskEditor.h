#pragma once

#include "TALVORN/automation/tasks/TrackedTask.h"

#include <QDialog>
#include <QUuid>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace talvorn {

class KitText;
class TaskMonitorController;

// The sheet in which the user starts tracking a task by hand. It creates nothing itself: the monitor
// checks and starts the task with the manual reporter; on success the presenter learns the new id and
// the sheet closes, on a refusal the monitor's own text shows and every input stays as typed.
class TrackedTaskEditor final : public QDialog {
    Q_OBJECT
public:
    static const QString noAwakeHint;

    TrackedTaskEditor(TaskMonitorController& controller, std::function<void(const QUuid&)> onCreated,
                      QWidget* parent = nullptr);

    QLineEdit* titleField() const { return m_title; }
    // Shown for a Codex task only.
    QLineEdit* codexLinkField() const { return m_codexLink; }
    QComboBox* kindPicker() const { return m_kind; }
    QSpinBox* minutesField() const { return m_minutes; }
    QCheckBox* keepAwakeToggle() const { return m_keepAwake; }
    QPushButton* startButton() const { return m_start; }
    // The last refusal's text, empty before one.
    QString errorText() const;
    bool showsAwakeHint() const;

    // Starts tracking with the input as it stands (the Start Tracking button).
    void startTracking();

private:
    void refresh();
    void fitHeight();

    TaskMonitorController& m_controller;
    std::function<void(const QUuid&)> m_onCreated;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_codexLink = nullptr;
    QComboBox* m_kind = nullptr;
    QSpinBox* m_minutes = nullptr;
    QCheckBox* m_keepAwake = nullptr;
    KitText* m_awakeHint = nullptr;
    KitText* m_error = nullptr;
    QPushButton* m_start = nullptr;
};

} // namespace talvorn
