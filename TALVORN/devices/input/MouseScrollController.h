#pragma once

#include "TALVORN/devices/input/MouseScrollPreferences.h"
#include "TALVORN/devices/input/MouseScrollTap.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
class PointerDevices;
class WheelDevices;
} // namespace platform

class PeerChangeJournal;
class PointerSettingChange;

// Mouse scrolling: keeps and stores its settings and brings every mouse's wheel (never a touchpad's)
// in line with them. Both directions turned together is the input driver's natural scrolling, which
// needs nothing more; gliding, one direction alone and sideways scrolling while a key is held take the
// mice over (MouseScrollTap), which needs access the user grants once. While that access is missing
// the controller says so, still turns both directions where asked, and looks again every 2 seconds.
//
// Main thread.
class MouseScrollController final : public QObject {
    Q_OBJECT
public:
    // off: the wheels are as the session set them; needsAccess: something switched on can't be done
    // here (problem() says what); working: the mice's wheels are turned around.
    enum class State { off, needsAccess, working };

    struct Dependencies {
        platform::Defaults& defaults;
        // Null: no wheel can be turned around.
        platform::PointerDevices* pointerDevices = nullptr;
        // Null: the mice can't be taken over, so no glide, one-way or sideways scrolling.
        platform::WheelDevices* wheelDevices = nullptr;
        // Where each wheel's direction before ours is noted; null: a journal of the controller's own
        // over `defaults`.
        PeerChangeJournal* peerChanges = nullptr;
    };

    static constexpr std::chrono::milliseconds accessPollInterval{2000};

    explicit MouseScrollController(Dependencies dependencies);
    ~MouseScrollController() override;

    const MouseScrollPreferences& preferences() const { return m_preferences; }
    State state() const { return m_state; }
    const std::optional<QString>& problem() const { return m_problem; }
    // Why the mice can't be taken over (access missing), while that is what keeps a chosen setting
    // from working; the access card shows while it is set.
    const std::optional<QString>& accessProblem() const { return m_accessProblem; }
    // The gliding, one-way or sideways scrolling chosen needs the mice taken over.
    bool needsTakeover() const;
    MouseScrollTap& tap() { return m_tap; }
    // Whether the first touchpad scrolls naturally (the content follows the fingers); none when no
    // touchpad can be read.
    std::optional<bool> touchpadNatural() const;

    // Stores and applies a changed record; an equal one does nothing.
    void update(const MouseScrollPreferences& preferences);
    void setEnabled(bool enabled);
    void apply();
    // The mice's wheels as they were before: the setting outlives this process otherwise.
    void restoreAtQuit();

signals:
    void preferencesChanged();
    void stateChanged();

private:
    // How many mice now scroll reversed; nothing when they can't be read.
    std::optional<int> reverseWheels();
    void restoreWheels();
    void setState(State state, std::optional<QString> problem);
    void applyTakeover();
    void takeoverEnded(const QString& message);

    Dependencies m_deps;
    std::unique_ptr<PeerChangeJournal> m_ownJournal;
    // Gone before this at the program's end (the journal puts everything back at the quit first).
    QPointer<PeerChangeJournal> m_journal;
    std::shared_ptr<PointerSettingChange> m_naturalChange;
    MouseScrollTap m_tap;
    QTimer m_accessPoll;
    std::optional<QString> m_accessProblem;
    MouseScrollPreferences m_preferences;
    State m_state = State::off;
    std::optional<QString> m_problem;
};

} // namespace talvorn
