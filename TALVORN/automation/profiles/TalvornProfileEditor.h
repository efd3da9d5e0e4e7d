#pragma once

#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace talvorn {

class KitText;
class TalvornProfileController;
struct TalvornProfile;

// The form in which the user shapes the controller's draft in place: its name, how long it may run,
// the output and input it switches to, and whether it keeps the computer, and the screen, awake. It
// keeps nothing of its own; without a draft it shows a fresh profile and ignores edits. Main thread.
class TalvornProfileEditor final : public QWidget {
    Q_OBJECT
public:
    // The devices' names as the menus show them: a name that several devices share (three "Null
    // Output" sinks) carries the server's name of each device, so each can be told apart.
    static QStringList deviceTitles(const QList<AudioDeviceRecord>& devices);
    explicit TalvornProfileEditor(TalvornProfileController& controller, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QSpinBox* minutesField() const { return m_minutes; }
    QComboBox* outputPicker() const { return m_output; }
    QComboBox* inputPicker() const { return m_input; }
    QCheckBox* keepAwakeToggle() const { return m_keepAwake; }
    QCheckBox* keepDisplayToggle() const { return m_keepDisplay; }
    QToolButton* refreshButton() const { return m_refresh; }
    // The status rows shown now, in order: progress, message, validation.
    QStringList statusTexts() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void fillPicker(QComboBox* picker, bool input, const TalvornProfile& shown);
    void choose(QComboBox* picker, bool input);

    TalvornProfileController& m_controller;
    QLineEdit* m_name = nullptr;
    QSpinBox* m_minutes = nullptr;
    QComboBox* m_output = nullptr;
    QComboBox* m_input = nullptr;
    QCheckBox* m_keepAwake = nullptr;
    QCheckBox* m_keepDisplay = nullptr;
    QToolButton* m_refresh = nullptr;
    QWidget* m_status = nullptr;
    KitText* m_progress = nullptr;
    KitText* m_message = nullptr;
    KitText* m_validation = nullptr;
};

} // namespace talvorn
