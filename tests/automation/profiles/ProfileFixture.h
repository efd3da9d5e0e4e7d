/*
 * Runs the profile controller against a fake sound server, stored defaults, power events and a
 * virtual clock. SetUp hands the server state to the fake audio system before make() builds a
 * controller on it; save, settle and run then take a profile from draft to active. Routes are read
 * back through the hardware object, not through the controller, so a test sees what really
 * changed. Work finishes from the event loop, so settle before reading a result.
 */
#pragma once

#include "TALVORN/automation/profiles/TalvornProfileController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePowerEvents.h"
#include "tests/power/keepawake/PowerTestFixture.h"

#include <gtest/gtest.h>

namespace talvorn::testing {

using namespace std::chrono_literals;

// Outputs and inputs number from 0 separately, so an index identifies a device only together with
// its direction.
inline platform::AudioSystem::ServerDevice serverDevice(bool output, quint32 index, const QString& name) {
    platform::AudioSystem::ServerDevice d;
    d.output = output;
    d.index = index;
    d.name = name;
    d.description = name;
    d.channels = 2;
    return d;
}

// The controller on fakes: a sound server with two outputs and two inputs behind the real engine,
// Keep Awake switched on over a virtual clock, and a sleep channel.
struct ProfileFixture : ::testing::Test {
    void SetUp() override {
        server.devices = {serverDevice(true, 0, QStringLiteral("speakers")), serverDevice(true, 1, QStringLiteral("headset")),
                          serverDevice(false, 0, QStringLiteral("mic")), serverDevice(false, 1, QStringLiteral("headset-mic"))};
        server.defaultSink = QStringLiteral("speakers");
        server.defaultSource = QStringLiteral("mic");
        audio.setServerDevices(server);
        make();
    }
    void TearDown() override {
        // Destroyed here, not with the members, so that events left by its destruction are pumped
        // while the fakes still exist.
        controller.reset();
        pumpEvents();
    }
    // On `operating` when given, else on the engine itself.
    void make(ProfileAudioOperating* operating = nullptr) {
        // On a repeated call the new controller is built before the old one is destroyed, so both
        // exist for a moment.
        controller = std::make_unique<TalvornProfileController>(TalvornProfileController::Dependencies{
            &defaults, operating ? operating : &engine, std::make_unique<KeepAwakeProfileAccess>(awake.controller.get()),
            [this] { return audioAvailable; }, awake.fakes.clock, true, &sleep});
        controller->observe(nullptr, awake.controller.get());
    }
    // Both routes differ from the server's defaults, so a run has two changes to make and stays
    // valid without Keep Awake.
    static TalvornProfile calls(bool keepAwake = true) {
        TalvornProfile profile;
        profile.name = QStringLiteral("Calls");
        profile.maximumMinutes = 30;
        profile.output = AudioPreferredDevice{QStringLiteral("headset"), QStringLiteral("Headset")};
        profile.input = AudioPreferredDevice{QStringLiteral("headset-mic"), QStringLiteral("Headset Microphone")};
        profile.keepAwake = keepAwake;
        return profile;
    }
    // A failed ASSERT leaves only this helper; the caller carries on.
    void save(const TalvornProfile& profile) {
        controller->beginDraft(profile);
        controller->saveDraft();
        ASSERT_EQ(controller->message(), TalvornProfileController::savedMessage);
    }
    bool settle() {
        return waitUntil([this] { return !controller->isBusy(); });
    }
    void run(const TalvornProfile& profile) {
        save(profile);
        controller->previewProfile(profile.id);
        ASSERT_TRUE(settle());
        ASSERT_TRUE(controller->canStart()) << controller->startBlocker().value_or(QString()).toStdString();
        controller->start();
        ASSERT_TRUE(settle());
        ASSERT_EQ(controller->active(), profile) << controller->message().value_or(QString()).toStdString();
    }
    QString defaultSink() {
        return hardware->defaultDevice(AudioHardwareAccess::Route::output).value_or(AudioRouteIdentity{}).uid;
    }
    QString defaultSource() {
        return hardware->defaultDevice(AudioHardwareAccess::Route::input).value_or(AudioRouteIdentity{}).uid;
    }
    bool ownsLiveSession() const {
        // The first test guards the dereference in the second: an owned id counts only while Keep
        // Awake still lists that session.
        return controller->ownedAwake() &&
               std::ranges::any_of(awake.controller->sessions(),
                                   [&](const KeepAwakeSession& s) { return s.id == *controller->ownedAwake(); });
    }

    // Members are destroyed in reverse, so the controller goes before the engine, and the engine
    // before the hardware and audio it is built on. Keep that order.
    AwakeOnFakes awake;
    platform::FakeAudioSystem audio;
    platform::AudioSystem::ServerDevices server;
    std::shared_ptr<AudioServerHardware> hardware = std::make_shared<AudioServerHardware>(audio);
    ProfileAudioEngine engine{hardware};
    platform::FakeDefaults defaults;
    platform::FakePowerEvents sleep;
    bool audioAvailable = true;
    std::unique_ptr<TalvornProfileController> controller;
};

} // namespace talvorn::testing
