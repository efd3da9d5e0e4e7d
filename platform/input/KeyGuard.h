#pragma once

#include "platform/PlatformError.h"

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn::platform {

// One press, auto-repeat or release of a guarded shortcut (Ctrl+Q or Ctrl+W, Caps Lock and Num Lock
// aside), as the guard's thread saw it before any application did.
struct GuardedKeyEvent {
    enum class Key : quint8 { quit, close };
    Key key = Key::quit;
    bool pressed = true;
    bool repeat = false;
    // Seconds on the process's steady clock: only differences mean anything.
    double time = 0;
};

// What becomes of a held-back press: handed on to the focused application, or kept from it.
enum class GuardAnswer : quint8 { pass, swallow };

// Holds Ctrl+Q and Ctrl+W back from every application until the handler has said whether the press
// reaches the focused window. The keyboard waits while the handler decides, so an answer that does not
// come within `answerDeadline` hands the key on by itself: a stalled handler never freezes typing.
class KeyGuard {
public:
    static constexpr std::chrono::milliseconds answerDeadline{30};

    // An active guard; destroying it gives both shortcuts back to the applications.
    class Guarding {
    public:
        virtual ~Guarding() = default;
        // While suspended the shortcuts are not held at all (an excepted application is in front), so
        // that application gets every press without a round trip through us. Any thread.
        virtual void setSuspended(bool suspended) = 0;
    };

    // Runs on the guard's own thread with the keyboard frozen: it must answer at once and never block
    // or call out (no D-Bus, no lock the main thread holds long). Releases are reported too; their
    // answer is not used.
    using Handler = std::function<GuardAnswer(const GuardedKeyEvent& event)>;

    struct Keys {
        bool quit = false;
        bool close = false;
    };

    virtual ~KeyGuard() = default;

    // Starts holding the chosen shortcuts; returns once they are held, or a sentence saying why they
    // cannot be (and then nothing runs and nothing is kept).
    virtual std::expected<std::unique_ptr<Guarding>, PlatformError> guard(Keys keys, Handler handler) = 0;
};

// Where no X server answers: guards nothing and says so.
class KeyGuardUnsupported final : public KeyGuard {
public:
    explicit KeyGuardUnsupported(QString reason = {}) : m_reason(std::move(reason)) {}
    std::expected<std::unique_ptr<Guarding>, PlatformError> guard(Keys, Handler) override {
        return std::unexpected(PlatformError{
            m_reason.isEmpty()
                ? QStringLiteral("This desktop session does not let TALVORN hold Ctrl+Q and Ctrl+W back from other applications.")
                : m_reason});
    }

private:
    QString m_reason;
};

} // namespace talvorn::platform
