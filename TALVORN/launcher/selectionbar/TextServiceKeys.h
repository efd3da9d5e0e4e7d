#pragma once

#include "TALVORN/launcher/textactions/TextActionError.h"
#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistering.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
class KeySender;
class Pasteboard;
class SelectionReader;
class WindowSystem;
} // namespace platform

class TextActionServices;
class TypedReplacement;

// The six text services under keys of the user's own, none assigned at first: a press reads the
// selection of the application in front (its accessible text with the role checked first, else the
// X selection its window made), runs the service, and puts an in-place result back through the
// application's accessible editable text, else by pasting it over the selection as a typed snippet
// is pasted. Nothing is copied from the application with a synthetic key. Main thread.
class TextServiceKeys final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* key = "talvorn.textServices.shortcuts.v1";
    static constexpr int readLimitMilliseconds = 300;
    // How long a pasted result waits for the window to ask for it.
    static constexpr int fetchLimitMilliseconds = 2000;
    // The longest a request may run before it is ended, so one that never answers leaves the keys
    // working: the read, the write and the paste's own limits with room to spare.
    static constexpr int requestLimitMilliseconds = 10000;

    struct Dependencies {
        platform::Defaults& defaults;
        std::unique_ptr<GlobalShortcutRegistering> registry;
        std::shared_ptr<platform::SelectionReader> reader;
        TextActionServices& services;
        platform::WindowSystem* windows = nullptr;
        // The paste path; without both, an in-place result goes back only through accessibility.
        platform::KeySender* keys = nullptr;
        platform::Pasteboard* pasteboard = nullptr;
        std::chrono::milliseconds requestLimit{requestLimitMilliseconds};
    };

    explicit TextServiceKeys(Dependencies dependencies, QObject* parent = nullptr);
    ~TextServiceKeys() override;

    // The assigned keys by service word.
    const QMap<QString, KeyboardShortcut>& shortcutAssignments() const { return m_assignments; }
    void setShortcut(const QString& word, const std::optional<KeyboardShortcut>& shortcut);
    GlobalHotKeyRegistrationState state(const QString& word) const;
    // From the model's pass over every owner of keys.
    void applyShortcuts(bool recording, const QSet<QString>& conflicts, bool included);
    bool isBusy() const { return m_busy; }

    // What a press does; also reachable without a key.
    void run(const QString& word);

    // Asks the model for a new pass after the assignments changed.
    std::function<void()> onAssignmentsChanged;

signals:
    void changed();
    // A request ended, with whether its text went where it belongs (tests and the window listen).
    void finished(const QString& word, bool done);

private:
    // A result that could not go back in place: the reason goes to the Text Actions window, and the
    // result, when there is one, to the clipboard.
    void fail(const QString& word, TextActionError error, const std::optional<QString>& result = std::nullopt);

    void finish(const QString& word, bool done);
    // The request `id` is the one running (an ended one's late answers are dropped).
    bool current(quint64 id) const { return m_busy && m_request == id; }

    Dependencies m_deps;
    QMap<QString, KeyboardShortcut> m_assignments;
    QMap<QString, GlobalHotKeyRegistrationState> m_states;
    std::unique_ptr<TypedReplacement> m_paste;
    bool m_busy = false;
    quint64 m_request = 0;
};

} // namespace talvorn
