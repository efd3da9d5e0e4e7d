#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/clipboard/controller/ClipboardShortcutAction.h"

#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;

namespace talvorn {

class ClipboardController;
class ClipboardPickerController;
class KitBorderedButton;
class KitPicker;
class KitText;
class ShortcutRecorderButton;
class V3Section;

// The settings of the clipboard picker: trying it, its shortcut, where it opens, whether Return pastes,
// and a guide to its keys. It keeps nothing: every control reads the picker controller's published
// preferences and changes them through the controller, which stores them. Main thread.
class ClipboardPickerSection final : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        ClipboardPickerController& picker;
        ClipboardController& clipboard;
        // Tells the application model a recorder started or stopped, so the global shortcuts step
        // aside while a combination is captured.
        std::function<void(bool recording)> setShortcutRecording = {};
        // Whether keys may be sent to other applications; read at every refresh.
        std::function<bool()> canPasteForUser = {};
    };

    static inline const QString keyGuide = QStringLiteral(
        "Alt+Return pastes as plain text · Shift+Return only copies · Ctrl+1–Ctrl+9 paste the first nine · "
        "Ctrl+P pins · Ctrl+Backspace deletes");
    static inline const QString historyOffNote = QStringLiteral("History is off, so the list only shows your favorites.");

    explicit ClipboardPickerSection(Dependencies dependencies, QWidget* parent = nullptr);

    // A recorded combination for one of the picker's actions, or none to remove it: an invalid one is
    // dropped; otherwise it is stored, the application re-checks every owner's shortcuts and the
    // picker registers its own again, also when the combination did not change.
    static void applyShortcut(ClipboardPickerController& picker, ClipboardShortcutAction action,
                              const std::optional<KeyboardShortcut>& shortcut);
    static QString pastesHelp(bool canPasteForUser);

    void setPickerShortcut(const std::optional<KeyboardShortcut>& shortcut);
    // Reads the controllers and the permission again; the controllers' signals call it too.
    void refresh();

    V3Section* section() const { return m_section; }
    KitBorderedButton* tryItButton() const { return m_tryIt; }
    ShortcutRecorderButton* recorder() const { return m_recorder; }
    KitPicker* placementPicker() const { return m_placement; }
    QCheckBox* pastesBox() const { return m_pastes; }
    QWidget* historyOffRow() const { return m_historyOff; }
    KitText* messageText() const { return m_message; }

private:
    Dependencies m_dependencies;
    V3Section* m_section = nullptr;
    KitBorderedButton* m_tryIt = nullptr;
    ShortcutRecorderButton* m_recorder = nullptr;
    KitPicker* m_placement = nullptr;
    QCheckBox* m_pastes = nullptr;
    QWidget* m_historyOff = nullptr;
    KitText* m_message = nullptr;
};

} // namespace talvorn
