#pragma once

#include "platform/input/InjectionMark.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>

namespace talvorn {

namespace platform {
class KeySender;
} // namespace platform

// Replaces characters just typed in another application by a text: deletes them with BackSpace,
// pastes the text through the clipboard, and puts the user's clipboard back once the application has
// fetched the text (never after a fixed delay, so the old contents are never pasted in its place).
//
// Main thread. One replacement at a time per object; done runs once for every started replacement.
class TypedReplacement final : public QObject {
    Q_OBJECT

public:
    struct Request {
        // The window the characters were typed in; nothing is sent when the focus is elsewhere.
        quint32 window = 0;
        int deleting = 0;
        QString text;
        // The mark of the BackSpace presses; the paste chord is always the typing shortcuts' mark.
        platform::InjectionMark deletionMark = platform::InjectionMark::typingShortcut;
        // The replacement was asked for by a key that our own grab took (the emoji panel's Return or
        // Tab): the grab stays active while the key is down, so nothing is sent before it is up.
        bool awaitsKeyRelease = false;
    };
    enum class Outcome {
        // The window fetched the text after the paste key, and the clipboard is as it was (unless
        // something was copied meanwhile).
        pasted,
        // The focus left the window before anything was sent.
        focusChanged,
        // The user kept a modifier, or the key that asked for it, held; nothing was sent.
        modifiersHeld,
        // The clipboard could not be taken; nothing was sent.
        clipboardRefused,
        // The window has no paste key (Xaw's text); nothing was sent.
        noPasteKey,
        // The paste key went out but the window never asked for the text within the limit (or the
        // clipboard changed first): it took the key for something else, and the text is not in.
        notFetched,
    };
    struct Timing {
        std::chrono::milliseconds pasteDelay{30};
        std::chrono::milliseconds modifierPoll{50};
        int modifierPolls = 30;
        std::chrono::milliseconds fetchLimit{5000};
    };

    static constexpr int maximumDeletions = 64;

    TypedReplacement(platform::KeySender& keys, platform::Pasteboard& pasteboard, QObject* parent = nullptr);
    ~TypedReplacement() override;

    void setTiming(Timing timing) { m_timing = timing; }
    bool isBusy() const { return m_busy; }
    void start(const Request& request, std::function<void(Outcome)> done);

    // The one item the text goes on the clipboard as: plain text, marked transient and secret so
    // that clipboard histories leave it out.
    static platform::Pasteboard::Item transientText(const QString& text);

    // One paste of the clipboard's contents into a window.
    struct Paste {
        quint32 window = 0;
        // The clipboard's change count with the contents to be pasted.
        qint64 changeCount = 0;
        platform::InjectionMark mark = platform::InjectionMark::none;
        std::chrono::milliseconds fetchLimit{5000};
    };
    // Sends the focused window's paste key now. In a terminal the contents are offered as PRIMARY too
    // and PRIMARY is given back as it was once the window fetched them (or the limit passed); `done`
    // runs then, after the give-back. The pasteboard must outlive the fetch limit.
    static void sendPaste(platform::KeySender& keys, platform::Pasteboard& pasteboard, const Paste& paste,
                          std::function<void(bool fetched)> done = {});

    // How long a window asked to come back to the front is waited for. A window manager on a busy
    // machine takes several hundred milliseconds to give the focus back after our panel closes.
    static constexpr std::chrono::milliseconds frontLimit{1500};
    // Runs `done(true)` as soon as `window` has the keyboard focus, or `done(false)` once `limit` passed
    // without it. `done` always runs, on the main thread; once `owner` is gone it runs with false and
    // `keys` is no longer read.
    static void whenInFront(const platform::KeySender& keys, quint32 window, QObject* owner,
                            std::function<void(bool inFront)> done, std::chrono::milliseconds limit = frontLimit);

private:
    void whenKeysReleased(int pollsLeft, std::function<void(bool released)> next);
    bool keysHeld() const;
    void paste();
    void finish(Outcome outcome);

    platform::KeySender& m_keys;
    platform::Pasteboard& m_pasteboard;
    Timing m_timing;
    bool m_busy = false;
    Request m_request;
    // A loan of the clipboard is out for this replacement.
    bool m_lent = false;
    qint64 m_ownChange = 0;
    std::function<void(Outcome)> m_done;
};

} // namespace talvorn
