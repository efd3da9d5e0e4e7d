#pragma once

#include "TALVORN/capture/coordinator/CaptureShortcutAction.h"
#include "TALVORN/capture/library/CapturePreferences.h"

#include <QList>
#include <QMap>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;
class QComboBox;
class QVBoxLayout;

namespace talvorn {

class CaptureCoordinator;
class KitSegmentedControl;
class KitText;
class ShortcutRecorderButton;
class V3OptionGroup;
class V3OptionRow;

// The capture settings a user reaches from the captures page, in four groups of rows: Saving (where
// captures go, Change… asking through the coordinator, and what follows a screenshot), Screenshots (their
// aids), Recording and Keyboard shortcuts. Every change goes through the coordinator, which validates
// and stores it; the view follows what it publishes.
class CaptureOptionsView final : public QWidget {
public:
    // The seconds the card may stay, then 0 for "Until closed", in the order the menu lists them.
    static const QList<int>& cardChoices();

    // `capture` must outlive the view. `setShortcutRecording` is told when a shortcut row starts and
    // stops recording, so the keys bound elsewhere can be recorded; empty: nobody is told.
    explicit CaptureOptionsView(CaptureCoordinator& capture, std::function<void(bool recording)> setShortcutRecording = {},
                                QWidget* parent = nullptr);

    // The Folder row's hint: the full path of the folder in use.
    KitText* folderLabel() const { return m_folder; }
    // "Change…", and "Use Default", shown only while a folder of the user's choice is stored.
    QAbstractButton* chooseButton() const { return m_choose; }
    QAbstractButton* defaultButton() const { return m_default; }
    QComboBox* cardPicker() const { return m_card; }
    QAbstractButton* coverToggle() const { return toggleFor(&CapturePreferences::hidesDesktopIcons); }
    QAbstractButton* copyToggle() const { return toggleFor(&CapturePreferences::copiesScreenshots); }
    QAbstractButton* pointerToggle() const { return toggleFor(&CapturePreferences::showsCursor); }
    QAbstractButton* editorToggle() const { return toggleFor(&CapturePreferences::opensEditor); }
    QComboBox* timerPicker() const { return m_timer; }
    // The recording settings.
    QComboBox* qualityPicker() const { return m_quality; }
    QComboBox* bubbleCameraPicker() const { return m_bubbleCamera; }
    // "60 fps", "30 fps".
    KitSegmentedControl* frameRateControl() const { return m_frameRate; }
    QComboBox* stopAfterPicker() const { return m_stopAfter; }
    // The switch of one Boolean preference; null when the view has none for it.
    QAbstractButton* toggleFor(bool CapturePreferences::*field) const;
    // The four groups, in order: Saving, Screenshots, Recording, Keyboard shortcuts.
    const QList<V3OptionGroup*>& groups() const { return m_groups; }
    // "Hide Icons" / "Show Icons" for the desktop's icons now, and "Close All" pinned screenshots.
    QAbstractButton* iconsButton() const { return m_icons; }
    QAbstractButton* closePinsButton() const { return m_closePins; }
    // The rows of the actions a shortcut can run in this build, in the actions' order.
    const QMap<CaptureShortcutAction, ShortcutRecorderButton*>& shortcutRows() const { return m_shortcuts; }

private:
    void refresh();
    // A group with its rows, a divider between every two.
    V3OptionGroup* addGroup(QVBoxLayout* column, const QString& title, const std::optional<QString>& note,
                            const QList<QWidget*>& rows);
    QWidget* addSwitch(const QString& title, const std::optional<QString>& hint, bool CapturePreferences::*field);
    QComboBox* addPicker(const QString& name, const QList<std::pair<QString, int>>& choices, int CapturePreferences::*field);

    CaptureCoordinator& m_capture;
    // Each switch and number menu with the preference it shows and sets.
    QList<std::pair<QAbstractButton*, bool CapturePreferences::*>> m_switches;
    QList<std::pair<QComboBox*, int CapturePreferences::*>> m_pickers;
    QList<V3OptionGroup*> m_groups;
    V3OptionRow* m_folderRow = nullptr;
    KitText* m_folder = nullptr;
    QAbstractButton* m_choose = nullptr;
    QAbstractButton* m_default = nullptr;
    QComboBox* m_card = nullptr;
    QComboBox* m_timer = nullptr;
    QComboBox* m_quality = nullptr;
    QComboBox* m_bubbleCamera = nullptr;
    std::optional<QString> m_defaultCamera;
    KitSegmentedControl* m_frameRate = nullptr;
    QComboBox* m_stopAfter = nullptr;
    V3OptionRow* m_iconsRow = nullptr;
    KitText* m_iconsHint = nullptr;
    QAbstractButton* m_icons = nullptr;
    QAbstractButton* m_closePins = nullptr;
    QMap<CaptureShortcutAction, ShortcutRecorderButton*> m_shortcuts;
};

} // namespace talvorn
