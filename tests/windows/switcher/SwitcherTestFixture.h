/*
 * Runs a real WindowSwitcherController over fakes that a test can set and read. The constructor
 * fills the fake window system, make() builds a controller wired to the fixture's members, and
 * settle() handles the Qt events waiting in the queue. The controller is given pointers and
 * callbacks into the fixture, so it has to be destroyed first; a unique_ptr local to the test body
 * sees to that.
 */
#pragma once

#include "TALVORN/windows/switcher/SwitcherHost.h"
#include "TALVORN/windows/switcher/WindowSwitcherController.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeSwitcherInput.h"
#include "platform/testing/FakeWindowPreviews.h"
#include "platform/testing/FakeWindowSystem.h"

#include <QCoreApplication>
#include <memory>

namespace talvorn::testing {

// The application model as the switcher sees it, set by the test.
class FakeSwitcherHost final : public SwitcherHost {
public:
    // Assigning the field sends no signal, which suits state set before make(). Once a controller
    // is running, use setSwitcherModuleEnabled(), which also announces the change.
    bool enabled = true;
    bool granted = true;
    int recorders = 0;
    QSet<QString> conflicts;
    int passes = 0;
    std::optional<KeyboardShortcut> primary;
    std::optional<KeyboardShortcut> currentApp;

    void refreshWindowPermission() override {}
    bool isSwitcherModuleEnabled() const override { return enabled; }
    bool isSwitcherModuleUsable() const override { return enabled && granted; }
    void setSwitcherModuleEnabled(bool on) override {
        enabled = on;
        emit moduleStatesChanged();
    }
    int activeShortcutRecorders() const override { return recorders; }
    void setShortcutRecording(bool recording) override {
        // Counts the open recorders and stops at zero, so an unmatched false leaves 0 and not -1.
        recorders = std::max(0, recorders + (recording ? 1 : -1));
        emit activeShortcutRecordersChanged();
    }
    void setSwitcherShortcuts(const std::optional<KeyboardShortcut>& p,
                              const std::optional<KeyboardShortcut>& c) override {
        primary = p;
        currentApp = c;
    }
    QSet<QString> switcherShortcutConflicts() const override { return conflicts; }
    void registerGlobalShortcuts() override { ++passes; }
};

// Four other applications' windows (ids 1 to 4, processes 101 to 104, window 1 in front and active) on
// one 1440 × 900 display, the switcher's facilities faked, and a controller over them.
class SwitcherFixture {
public:
    // Lies outside the 100 + id numbers given to the faked windows' processes, so the tests' own
    // windows can be told apart.
    static constexpr qint64 ownPid = 999;

    SwitcherFixture() {
        // Counts down so that window 1 is added last. The unsigned id ends the loop on reaching 0,
        // before it could wrap.
        for (quint32 id = 4; id >= 1; --id) {
            platform::WindowDescription window;
            window.id = id;
            window.pid = 100 + id;
            window.title = QStringLiteral("Window %1").arg(id);
            window.ownerName = QStringLiteral("App %1").arg(id);
            window.applicationId = QStringLiteral("org.example.app%1").arg(id);
            window.frame = QRect(int(50 * id), int(40 * id), 600, 400);
            windows.addWindow(window);
        }
        windows.setActiveWindow(1);
    }

    std::unique_ptr<WindowSwitcherController> make() {
        // The uptime callback advances the clock on each reading, from 1001 up, so readings differ
        // and rise without depending on real time.
        WindowSwitcherController::Dependencies dependencies{
            .host = &host,
            .defaults = defaults,
            .windowSystem = windows,
            .input = input,
            .previews = &previews,
            .uptime = [this] { return ++clock; },
            .pointer = [] { return QPoint(100, 100); },
            .topLevels = [this] { return ownWindows; },
            .ownPid = ownPid,
        };
        auto controller = std::make_unique<WindowSwitcherController>(std::move(dependencies));
        settle();
        return controller;
    }

    // Runs what the controller queued (shortcut passes, preview answers).
    static void settle() {
        // Several rounds, because handling one event may post another.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    quint32 optionBit = platform::HotKeyCombination::option;
    quint64 clock = 1000;
    FakeSwitcherHost host;
    // Shared with the controllers, so a second make() in the same test reads what the first one
    // stored.
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    platform::FakeWindowSystem windows;
    platform::FakeSwitcherInput input;
    platform::FakeWindowPreviews previews;
    QList<QWidget*> ownWindows;
};

} // namespace talvorn::testing
