#pragma once

#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistering.h"
#include "TALVORN/clipboard/controller/ClipboardAsync.h"
#include "TALVORN/clipboard/controller/ClipboardJob.h"
#include "TALVORN/clipboard/picker/ClipboardPickerPreferences.h"
#include "TALVORN/clipboard/store/ClipboardEntry.h"

#include <QMap>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

class ClipboardController;

namespace platform {
class Defaults;
class KeySender;
class Pasteboard;
} // namespace platform

// The clipboard picker: a floating panel, opened by a global shortcut, that lists favorites and recent
// history and hands the chosen record to the window that was in front. Main thread only.
//
// A delivery copies first and pastes only when the window it was opened over is active again; two
// deliveries never interleave (a later one waits for the earlier to end).
class ClipboardPickerController final : public QObject {
    Q_OBJECT

public:
    enum class Choice { paste, plain, copy };
    // The window in front when the picker opened, and its program.
    struct Target {
        quint32 window = 0;
        qint64 pid = 0;
        friend bool operator==(const Target&, const Target&) = default;
    };

    static constexpr int resultLimit = 80;
    static constexpr QSize panelSize{420, 500};
    // The panel's size as shown: the design's, grown with the desktop's text size so the key hints and
    // rows keep their room.
    static QSize shownPanelSize() { return panelSize * KitFont::textScale(); }

    struct Dependencies {
        ClipboardController& clipboard;
        platform::Defaults& defaults;
        std::unique_ptr<GlobalShortcutRegistering> registry;
        platform::KeySender& keys;
        platform::Pasteboard& board;
        // The active window of another program now, if any.
        std::function<std::optional<Target>()> frontWindow;
        // Asks the window manager to bring a window forward.
        std::function<void(quint32 window)> activate;
        std::function<bool(qint64 pid)> isRunning;
        // Plain delivery's cleaning of a text; the text unchanged when absent.
        std::function<QString(const QString&)> cleanText;
        // Clean paste's paste as plain text, for the "plainPaste" shortcut; absent until clean paste is.
        std::function<void()> pastePlain;
        // Shows or hides the panel (the view); absent in tests.
        std::function<void(bool shown)> showPanel;
    };

    explicit ClipboardPickerController(Dependencies dependencies, QObject* parent = nullptr);
    ~ClipboardPickerController() override;

    const ClipboardPickerPreferences& preferences() const { return m_preferences; }
    const QMap<QString, GlobalHotKeyRegistrationState>& shortcutStates() const { return m_shortcutStates; }
    bool isShown() const { return m_isShown; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<Target>& target() const { return m_target; }
    ClipboardController& clipboard() const { return m_clipboard; }

    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled) { m_isEnabled = enabled; }

    // Search state of the open panel.
    const QString& query() const { return m_query; }
    // Typing in the search field: the first row is selected again.
    void setQuery(const QString& query);
    int selection() const { return m_selection; }
    void setSelection(int selection);
    const QUuid& focusToken() const { return m_focusToken; }
    // Favorites, then history, each newest first, filtered by the query, at most 80.
    QList<ClipboardEntry> results() const;
    std::optional<ClipboardEntry> selectedEntry() const;
    void moveSelection(int delta);

    void showPicker();
    void close();
    // A key while the panel has the focus: true when it was the picker's. Ctrl stands for Command and
    // Alt for Option.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    // Closes first, then delivers; the handle ends when the delivery has.
    std::shared_ptr<ClipboardJob> choose(const ClipboardEntry& entry, Choice choice);
    std::shared_ptr<ClipboardJob> deliver(const ClipboardEntry& entry, Choice choice, std::optional<Target> target);
    void togglePin(const ClipboardEntry& entry);
    void deleteEntry(const ClipboardEntry& entry);

    // Shortcuts.
    std::function<void()> onShortcutConfigurationChanged;
    QMap<QString, KeyboardShortcut> shortcutAssignments() const;
    void registerShortcuts();
    void applyShortcutContext(bool recording, const QSet<QString>& conflicts);
    void handleShortcut(const QString& action);
    void setShortcut(ClipboardShortcutAction action, const std::optional<KeyboardShortcut>& shortcut);
    void setPlacement(ClipboardPickerPlacement placement);
    void setPastes(bool pastes);

    // Where the panel's top-left corner goes: next to the pointer or centred a little above the middle
    // of the usable area (1440 by 900 at the origin when there is none), 8 points inside it.
    static QPoint placement(ClipboardPickerPlacement placement, QPoint pointer, QSize panel, std::optional<QRect> area);

signals:
    void preferencesChanged();
    void shortcutStatesChanged();
    void isShownChanged();
    void messageChanged();
    // A delivery ended without the paste or copy the user chose. The panel is closed by then and the
    // page's message line is not where the user is, so it is told wherever they are.
    void notDelivered(const QString& title, const QString& message);
    void queryChanged();
    void selectionChanged();
    void focusTokenChanged();

private:
    ClipboardAsync<bool> copyForDelivery(ClipboardEntry entry, bool plain);
    ClipboardAsync<bool> deliverAfter(std::shared_ptr<ClipboardJob> earlier, ClipboardEntry entry, Choice choice,
                                      std::optional<Target> target);
    void setMessage(std::optional<QString> message);
    void tellNotDelivered(const QString& title, const QString& message);
    void storePreferences(const ClipboardPickerPreferences& preferences);

    ClipboardController& m_clipboard;
    platform::Defaults& m_defaults;
    std::unique_ptr<GlobalShortcutRegistering> m_registry;
    platform::KeySender& m_keys;
    platform::Pasteboard& m_board;
    Dependencies m_hooks;

    ClipboardPickerPreferences m_preferences;
    QMap<QString, GlobalHotKeyRegistrationState> m_shortcutStates;
    bool m_isShown = false;
    std::optional<QString> m_message;
    std::optional<Target> m_target;
    bool m_isEnabled = false;
    bool m_recording = false;
    QSet<QString> m_conflicts;
    bool m_contextApplied = false;
    QString m_query;
    int m_selection = 0;
    QUuid m_focusToken = QUuid::createUuid();
    // The last delivery started; the next waits for it.
    std::shared_ptr<ClipboardJob> m_lastDelivery;
};

} // namespace talvorn
