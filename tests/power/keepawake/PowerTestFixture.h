/*
 * Supplies the fakes on which keep-awake and its neighbours are tested without touching the real
 * system. PowerFakes fills a power object with fakes and keeps plain pointers to them, so a test
 * can steer what the controller sees. AwakeOnFakes puts a switched-on controller on top, with a
 * registry that decides shortcut conflicts in memory and watchers that stay silent until told to
 * answer. The fakes have to outlive any controller built on them.
 */
#pragma once

#include "tests/support/TestSupport.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistering.h"
#include "TALVORN/power/keepawake/KeepAwakeConditionWatching.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/keepawake/KeepAwakeManaging.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeepAwake.h"
#include "platform/testing/FakePowerEvents.h"
#include "platform/testing/FakePowerSource.h"
#include "platform/testing/FakeProcessExits.h"
#include "platform/testing/FakeUserProcesses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <memory>

namespace talvorn::testing {

// A registry that grants every valid, distinct shortcut and records what it was asked.
class RecordingShortcutRegistry final : public GlobalShortcutRegistering {
public:
    ShortcutCallback onShortcut() const override { return m_onShortcut; }
    void setOnShortcut(ShortcutCallback callback) override { m_onShortcut = std::move(callback); }
    ShortcutCallback onShortcutReleased() const override { return {}; }
    // Release callbacks are dropped, which is why the getter above returns an empty one.
    void setOnShortcutReleased(ShortcutCallback) override {}
    QMap<QString, GlobalHotKeyRegistrationState> applyAssignments(const QMap<QString, KeyboardShortcut>& assignments) override {
        // The whole request is kept, including shortcuts that are reported as conflicts below.
        registered = assignments;
        QMap<QString, GlobalHotKeyRegistrationState> states;
        for (auto it = assignments.begin(); it != assignments.end(); ++it) {
            // The count includes the shortcut itself, so a unique trigger gives 1. With two
            // actions on one trigger both count 2 and both become conflicts; neither wins by
            // coming first.
            const bool duplicate = std::count_if(assignments.begin(), assignments.end(), [&](const KeyboardShortcut& other) {
                                       return other.trigger() == it.value().trigger();
                                   }) > 1;
            states.insert(it.key(), duplicate || !it.value().isValid() ? GlobalHotKeyRegistrationState::conflict
                                                                       : GlobalHotKeyRegistrationState::active);
        }
        return states;
    }
    void unregisterAll() override { registered.clear(); }
    // The action isn't looked up in the registered shortcuts, so a test can press one that was
    // never assigned.
    void press(const QString& action) const {
        if (m_onShortcut)
            m_onShortcut(action);
    }

    QMap<QString, KeyboardShortcut> registered;

private:
    ShortcutCallback m_onShortcut;
};

// A watcher whose answers a test gives by hand.
class ScriptedWatcher final : public KeepAwakeConditionWatching {
public:
    // The condition is ignored and the callback only stored. The controller hears nothing until
    // the test calls the stored callback itself.
    void start(const KeepAwakeCondition&, Started started) override { this->started = std::move(started); }
    void waitForEnd(Ended ended) override { this->ended = std::move(ended); }
    // The stored callbacks stay in place, so a test can still deliver an answer after the cancel.
    void cancel() override {
        ++cancels;
        if (cancelled)
            ++*cancelled;
    }

    Started started;
    Ended ended;
    int cancels = 0;
    // Counts cancels where the test can still read them after the controller let go of the watcher.
    std::shared_ptr<int> cancelled;
};

inline void pumpEvents() {
    // Handling one event may queue another, so several passes are made. Work that needs real time
    // to pass wants waitUntil instead.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

using talvorn::testing::waitUntil;

// The controller on fakes: a desktop on mains power with a virtual clock.
struct PowerFakes {
    // These pointers own nothing. They hold while the power object keeps the fakes it was given,
    // so replacing one of its members leaves the matching pointer stale.
    platform::FakeKeepAwake* keepAwake = nullptr;
    platform::FakePowerEvents* events = nullptr;
    platform::FakePowerSource* source = nullptr;
    platform::FakeContinuousClock* clock = nullptr;
    platform::FakeProcessExits* processExits = nullptr;
    std::shared_ptr<platform::FakeUserProcesses> processes;
    platform::Power power;
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();

    PowerFakes() {
        auto keep = std::make_unique<platform::FakeKeepAwake>();
        auto ev = std::make_unique<platform::FakePowerEvents>();
        auto src = std::make_unique<platform::FakePowerSource>();
        auto clk = std::make_unique<platform::FakeContinuousClock>();
        auto exits = std::make_unique<platform::FakeProcessExits>();
        // The addresses are taken before the moves below. Moving a unique_ptr hands over ownership
        // and leaves the object where it is, so they stay correct.
        keepAwake = keep.get();
        events = ev.get();
        source = src.get();
        clock = clk.get();
        processExits = exits.get();
        processes = std::make_shared<platform::FakeUserProcesses>();
        power.keepAwake = std::move(keep);
        power.events = std::move(ev);
        power.source = std::move(src);
        power.clock = std::move(clk);
        power.processExits = std::move(exits);
        // This one is shared, so both the test and the power object keep it alive.
        power.processes = processes;
    }
};

// A switched-on controller on the fakes, for the views that show keep-awake sessions.
struct AwakeOnFakes {
    // Declared before the controller so that it is destroyed after it; the controller's
    // dependencies include the power object in here.
    PowerFakes fakes;
    std::unique_ptr<KeepAwakeController> controller;

    AwakeOnFakes() {
        controller = std::make_unique<KeepAwakeController>(KeepAwakeController::Dependencies{
            KeepAwakeSettings(fakes.defaults), fakes.power, std::make_unique<RecordingShortcutRegistry>(), nullptr,
            nullptr, [] { return std::make_unique<ScriptedWatcher>(); }, {}});
        controller->setEnabled(true);
    }
    // The wall clock the sessions are timed by.
    std::function<QDateTime()> now() const {
        // The clock pointer is copied into the function, so each call gives the fake's current
        // time. The function must not be called once the fakes are gone.
        return [clock = fakes.clock] { return clock->wallNow(); };
    }
    // No seconds means a session without an end. If the controller starts none, the result is a
    // null id, which a caller can test with isNull().
    QUuid start(std::optional<double> seconds, std::optional<KeepAwakeRuleOrigin> origin = {}) const {
        return controller
            ->startSession(seconds ? KeepAwakeLength::duration(*seconds) : KeepAwakeLength::indefinitely(), origin)
            .value_or(QUuid());
    }
};

} // namespace talvorn::testing
