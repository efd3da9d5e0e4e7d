#pragma once

#include "TALVORN/capture/coordinator/CaptureShortcutAction.h"

#include <QMap>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace talvorn {

class CaptureCoordinator;
class ShortcutRecorderButton;

// The capture settings a user reaches from the captures page: where captures are saved (Choose… asks
// through the coordinator), how long the card stays after a capture, and whether the desktop's icons
// are covered while capturing. Every change goes through the coordinator, which validates and stores
// it; the view follows what it publishes.
class CaptureOptionsView final : public QWidget {
public:
    // "Until I close it", then the seconds the card may stay, in the order the menu lists them.
    static const QList<int>& cardChoices();

    // `capture` must outlive the view. `setShortcutRecording` is told when a shortcut row starts and
    // stops recording, so the keys bound elsewhere can be recorded; empty: nobody is told.
    explicit CaptureOptionsView(CaptureCoordinator& capture, std::function<void(bool recording)> setShortcutRecording = {},
                                QWidget* parent = nullptr);

    QLabel* folderLabel() const { return m_folder; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* defaultButton() const { return m_default; }
    QComboBox* cardPicker() const { return m_card; }
    QCheckBox* coverToggle() const { return m_cover; }
    QCheckBox* copyToggle() const { return m_copy; }
    QCheckBox* pointerToggle() const { return m_pointer; }
    QComboBox* timerPicker() const { return m_timer; }
    // "Hide Icons" / "Show Icons" for the desktop's icons now, and "Close All" pinned screenshots.
    QPushButton* iconsButton() const { return m_icons; }
    QPushButton* closePinsButton() const { return m_closePins; }
    // The rows of the actions a shortcut can run in this build, in the actions' order.
    const QMap<CaptureShortcutAction, ShortcutRecorderButton*>& shortcutRows() const { return m_shortcuts; }

private:
    void refresh();

    CaptureCoordinator& m_capture;
    QLabel* m_folder;
    QPushButton* m_choose;
    QPushButton* m_default;
    QComboBox* m_card;
    QCheckBox* m_cover;
    QCheckBox* m_copy;
    QCheckBox* m_pointer;
    QComboBox* m_timer;
    QLabel* m_iconsHint;
    QPushButton* m_icons;
    QPushButton* m_closePins;
    QMap<CaptureShortcutAction, ShortcutRecorderButton*> m_shortcuts;
};

} // namespace talvorn
