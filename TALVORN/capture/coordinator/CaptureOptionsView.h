#pragma once

#include "TALVORN/capture/coordinator/CaptureShortcutAction.h"
#include "TALVORN/capture/library/CapturePreferences.h"

#include <QList>
#include <QMap>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace talvorn {

class CaptureCoordinator;
class ShortcutRecorderButton;

// The capture settings a user reaches from the captures page: where captures are saved (Choose… asks
// through the coordinator), what follows a screenshot, the aids of screenshots, the settings of
// recordings and the capture shortcuts. Every change goes through the coordinator, which validates
// and stores it; the view follows what it publishes.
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
    QCheckBox* editorToggle() const { return m_editor; }
    // The recording settings.
    QComboBox* qualityPicker() const { return m_quality; }
    QComboBox* bubbleCameraPicker() const { return m_bubbleCamera; }
    QComboBox* frameRatePicker() const { return m_frameRate; }
    QComboBox* stopAfterPicker() const { return m_stopAfter; }
    // The switch of one Boolean preference; null when the view has none for it.
    QCheckBox* toggleFor(bool CapturePreferences::*field) const;
    // "Hide Icons" / "Show Icons" for the desktop's icons now, and "Close All" pinned screenshots.
    QPushButton* iconsButton() const { return m_icons; }
    QPushButton* closePinsButton() const { return m_closePins; }
    // The rows of the actions a shortcut can run in this build, in the actions' order.
    const QMap<CaptureShortcutAction, ShortcutRecorderButton*>& shortcutRows() const { return m_shortcuts; }

private:
    void refresh();
    QCheckBox* addSwitch(const QString& title, bool CapturePreferences::*field);
    QComboBox* addPicker(const QList<std::pair<QString, int>>& choices, int CapturePreferences::*field);

    CaptureCoordinator& m_capture;
    // Each switch and number menu with the preference it shows and sets; made before the controls,
    // which join them as they are made.
    QList<std::pair<QCheckBox*, bool CapturePreferences::*>> m_switches;
    QList<std::pair<QComboBox*, int CapturePreferences::*>> m_pickers;
    QLabel* m_folder;
    QPushButton* m_choose;
    QPushButton* m_default;
    QComboBox* m_card;
    QCheckBox* m_cover;
    QCheckBox* m_copy;
    QCheckBox* m_pointer;
    QComboBox* m_timer;
    QCheckBox* m_editor = nullptr;
    QComboBox* m_quality = nullptr;
    QComboBox* m_bubbleCamera = nullptr;
    std::optional<QString> m_defaultCamera;
    QComboBox* m_frameRate = nullptr;
    QComboBox* m_stopAfter = nullptr;
    QLabel* m_iconsHint;
    QPushButton* m_icons;
    QPushButton* m_closePins;
    QMap<CaptureShortcutAction, ShortcutRecorderButton*> m_shortcuts;
};

} // namespace talvorn
