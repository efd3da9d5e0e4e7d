#pragma once

#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "TALVORN/shortcuts/ShortcutAssignment.h"
#include "TALVORN/maintenance/update/HangWatchdog.h"
#include "TALVORN/windows/actions/WindowActionService.h"
#include "TALVORN/windows/core/WindowConfiguration.h"
#include "TALVORN/windows/hotkeys/GlobalHotKeyService.h"
#include "TALVORN/windows/snapping/EdgeSnapManaging.h"
#include "platform/Platform.h"
#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeHotKeys.h"
#include "platform/testing/FakeRunningApplications.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QCoreApplication>
#include <QFuture>
#include <QThreadPool>
#include <QVariantList>
#include <memory>
#include <optional>

namespace talvorn::testing {

// A platform of fakes, a watchdog that never starts its thread, and a way to build the model on them.
class AppModelTest : public ::testing::Test {
protected:
    AppModelTest() {
        // The model's stores live below a scratch root, never in whatever folder the test runs from.
        platform.paths = platform::Paths::under(pathsRoot.path());
        platform.defaults = defaults;
        auto hotKeyFake = std::make_unique<platform::FakeHotKeys>();
        hotKeys = hotKeyFake.get();
        platform.hotKeys = std::move(hotKeyFake);
        auto applicationsFake = std::make_unique<platform::FakeRunningApplications>();
        applications = applicationsFake.get();
        platform.runningApplications = std::move(applicationsFake);
        auto trustFake = std::make_unique<platform::FakeAccessibilityTrust>(true);
        trust = trustFake.get();
        platform.accessibilityTrust = std::move(trustFake);
    }
    // The tests' models went with their bodies; reads they started on the global pool hold raw
    // pointers to this platform's fakes and end before the platform goes.
    ~AppModelTest() override { waitForPooledWork(); }

    // With `withWindowKeyHandlers` (the default here) the arrangement and region keys get press
    // handlers that only count, standing in for window management, so their keys are grabbed; the
    // application itself installs none yet.
    std::unique_ptr<AppModel> makeModel(std::optional<SafeModeReason> safeMode = std::nullopt) {
        std::unique_ptr<GlobalHotKeyService> service;
        std::unique_ptr<GlobalShortcutRegistry> regions;
        if (withWindowKeyHandlers) {
            service = std::make_unique<GlobalHotKeyService>(*platform.hotKeys);
            service->setActionHandler([this](WindowArrangement) {
                ++windowKeyPresses;
                return QtFuture::makeReadyFuture();
            });
            regions = std::make_unique<GlobalShortcutRegistry>(*platform.hotKeys,
                                                               GlobalShortcutRegistry::signatureFrom("TVRG"));
            regions->setOnShortcut([this](const QString&) { ++regionKeyPresses; });
        }
        return std::make_unique<AppModel>(AppModel::Dependencies{
            .settingsStore = LocalSettingsStore::standard(defaults),
            .platform = platform,
            .safeMode = std::move(safeMode),
            .watchdog = &watchdog,
            .hotKeyService = std::move(service),
            .regionRegistry = std::move(regions),
            .fansReadable = true,
            .agentHome = agentHome,
            .firstFrameFirst = firstFrameFirst,
        });
    }

    // The model with window actions waiting through `scheduler` (a fake desktop's virtual clock) and no
    // window key handlers, settled.
    std::unique_ptr<AppModel> makeWindowModel(WindowActionService::Scheduler scheduler,
                                              std::unique_ptr<EdgeSnapManaging> edgeSnap = {}) {
        withWindowKeyHandlers = false;
        auto service = std::make_unique<WindowActionService>(*platform.windowSystem, *platform.accessibilityTrust,
                                                             QCoreApplication::applicationPid(), std::move(scheduler));
        auto model = std::make_unique<AppModel>(AppModel::Dependencies{
            .settingsStore = LocalSettingsStore::standard(defaults),
            .platform = platform,
            .watchdog = &watchdog,
            .fansReadable = true,
            .windowActionService = std::move(service),
            .edgeSnapService = std::move(edgeSnap),
        });
        settle();
        return model;
    }

    // Runs what the model queued for the next turn of the event loop (the merged registration pass)
    // and lets the reads it started on the thread pool finish and report.
    static void settle() {
        for (int round = 0; round < 3; ++round) {
            waitForPooledWork();
            QCoreApplication::processEvents();
        }
    }

    void saveEnabled(const QStringList& codes) {
        defaults->setValue(QStringLiteral("talvorn.enabledModules"), QVariant(codes).toList());
    }

    QStringList savedEnabled() const {
        QStringList codes;
        for (const QVariant& code :
             defaults->array(QStringLiteral("talvorn.enabledModules")).value_or(QVariantList()))
            codes.append(code.toString());
        return codes;
    }

    static platform::HotKeyCombination combination(const KeyboardShortcut& shortcut) {
        return {shortcut.keyCode, static_cast<quint32>(shortcut.modifiers.rawValue)};
    }

    static KeyboardShortcut shortcut(quint32 keyCode, const QString& label, quint64 modifiers) {
        return {keyCode, label, ShortcutModifiers(modifiers)};
    }

    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    QTemporaryDir pathsRoot;
    platform::Platform platform;
    platform::FakeHotKeys* hotKeys = nullptr;
    platform::FakeRunningApplications* applications = nullptr;
    platform::FakeAccessibilityTrust* trust = nullptr;
    HangWatchdog watchdog;
    bool withWindowKeyHandlers = true;
    // As the application starts the model: what the first window does not show waits for the
    // deferred start.
    bool firstFrameFirst = false;
    // Where the model looks for coding-agent session logs; the user's home when empty.
    QString agentHome;
    int windowKeyPresses = 0;
    int regionKeyPresses = 0;
};

// The quit component the tools' registrations make for `slot`, as the quit routine gets it.
inline std::optional<QuitComponent> quitComponentFor(AppModel& model, QuitSlot slot) {
    for (const ToolRegistration& tool : toolRegistrations())
        for (const ToolRegistration::QuitStep& step : tool.quitSteps)
            if (step.slot == slot)
                return step.make(model);
    return std::nullopt;
}

} // namespace talvorn::testing
