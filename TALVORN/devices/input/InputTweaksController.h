#pragma once

#include "TALVORN/devices/input/InputTweaksPreferences.h"
#include "TALVORN/devices/input/QuitGuard.h"
#include "platform/input/KeyGuard.h"
#include "platform/input/SideButtons.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
class DockIcons;
class GlobalInput;
class HyperKey;
class WindowPreviews;
class WindowSystem;
class KeySender;
class PointerDevices;
} // namespace platform

class HyperKeyChange;
class PeerChangeJournal;
class TrackpadFingers;

class QuitHintPanel;
class DockWatch;

// The one main-thread owner of the input tweaks: keeps and stores their settings and brings the
// session in line with them: the quit and close guards, the side buttons, Caps Lock as hyper, pointer
// acceleration and the three-finger middle click.
class InputTweaksController final : public QObject {
    Q_OBJECT
public:
    // off: nothing runs; needsAccess: a switched-on tweak can't run here (problem() says why);
    // working: the switched-on tweaks act.
    enum class State { off, needsAccess, working };

    struct Dependencies {
        platform::Defaults& defaults;
        platform::KeyGuard* guard = nullptr;
        // The desktop id of the application in front, if any.
        std::function<std::optional<QString>()> frontApplication;
        // An application's name from its desktop entry.
        std::function<std::optional<QString>(const QString& desktopId)> applicationName;
        // Whether the hint is put on screen (tests of the logic leave it off).
        bool showHintPanel = true;
        // Caps Lock as the hyper key; null: the hyper key can't be had here.
        platform::HyperKey* hyperKey = nullptr;
        // Mice and touchpads, for acceleration and the click method; null: neither can be changed.
        platform::PointerDevices* pointerDevices = nullptr;
        // The mouse's thumb buttons, and the keys they then press; null: side buttons can't be had.
        platform::SideButtons* sideButtons = nullptr;
        platform::KeySender* keySender = nullptr;
        // The dock's icons, the windows they stand for, the pointer and the windows' pictures; any
        // null: previews and the dock click can't be had.
        platform::DockIcons* dockIcons = nullptr;
        platform::WindowSystem* windowSystem = nullptr;
        platform::GlobalInput* globalInput = nullptr;
        platform::WindowPreviews* windowPreviews = nullptr;
        // Hands the applications that quit with their last window to the watch that quits them.
        std::function<void(const QSet<QString>& desktopIds)> quitOnClose = {};
        // Where Caps Lock as hyper and the pointers' acceleration are noted while they are ours; null:
        // a journal of the controller's own over `defaults`.
        PeerChangeJournal* peerChanges = nullptr;
    };

    explicit InputTweaksController(Dependencies dependencies);
    ~InputTweaksController() override;

    const InputTweaksPreferences& preferences() const { return m_preferences; }
    State state() const { return m_state; }
    const std::optional<QString>& problem() const { return m_problem; }
    // Why the hyper key is not in effect although it is switched on; absent when it is (or is off).
    const std::optional<QString>& hyperProblem() const { return m_hyperProblem; }
    // The newest hint's text, empty before the first.
    const QString& lastHint() const { return m_lastHint; }
    QuitHintPanel* hintPanel() const { return m_hint.get(); }
    DockWatch& dockWatch() const { return *m_dock; }
    // Why the dock can't be followed on this desktop; nothing when it can.
    std::optional<QString> dockProblem() const;

    // Stores and applies a changed record; an equal one does nothing.
    void update(const InputTweaksPreferences& preferences);
    void apply();
    // Another application came forward: in an excepted one the guards let every press through.
    void frontmostChanged();
    void showHint(platform::GuardedKeyEvent::Key key);
    // What the session keeps after TALVORN ends, put back: Caps Lock, the pointer's acceleration and the
    // touchpads' click method. Run when the application quits.
    void restoreAtQuit();

signals:
    void preferencesChanged();
    void stateChanged();
    void hintShown(const QString& text);

private:
    // On the guard's thread with the keyboard frozen: decides from memory, posts the hint, never waits.
    platform::GuardAnswer decide(const platform::GuardedKeyEvent& event);
    void setState(State state, std::optional<QString> problem);
    void applyHyperKey();
    void restoreHyperKey();
    void keymapChanged();
    void setHyperProblem(std::optional<QString> problem);
    void applyPointer();
    // Each answers the sentence why its tweak can't run, or nothing.
    std::optional<QString> applyGuards();
    std::optional<QString> applySideButtons();
    void sideButtonPressed(platform::SideButtons::Button button);

    Dependencies m_deps;
    std::unique_ptr<PeerChangeJournal> m_ownJournal;
    // Gone before this at the program's end (the journal puts everything back at the quit first).
    QPointer<PeerChangeJournal> m_journal;
    std::shared_ptr<HyperKeyChange> m_hyperChange;
    InputTweaksPreferences m_preferences;
    State m_state = State::off;
    std::optional<QString> m_problem;
    std::optional<QString> m_hyperProblem;
    std::unique_ptr<TrackpadFingers> m_fingers;
    std::unique_ptr<platform::SideButtons::Holding> m_sideButtons;
    QString m_lastHint;
    std::unique_ptr<QuitHintPanel> m_hint;
    std::unique_ptr<DockWatch> m_dock;

    std::mutex m_guardMutex;
    QuitGuard m_quit;
    QuitGuard m_close;
    platform::KeyGuard::Keys m_guardedKeys;
    // Last member: destroyed first, so that no answer is asked of a half-destroyed controller.
    std::unique_ptr<platform::KeyGuard::Guarding> m_guarding;
};

} // namespace talvorn
