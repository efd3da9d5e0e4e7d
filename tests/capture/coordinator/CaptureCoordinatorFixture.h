#pragma once

#include "TALVORN/capture/coordinator/CaptureBarView.h"
#include "TALVORN/capture/coordinator/CaptureCameraBubble.h"
#include "TALVORN/capture/coordinator/CaptureCardView.h"
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/coordinator/CaptureFramePulse.h"
#include "TALVORN/capture/coordinator/KeystrokeOverlay.h"
#include "TALVORN/capture/editor/CaptureEditors.h"
#include "TALVORN/capture/coordinator/CaptureOptionsView.h"
#include "TALVORN/capture/coordinator/CaptureOverlay.h"
#include "TALVORN/capture/coordinator/DesktopCover.h"
#include "TALVORN/capture/coordinator/VideoTrimmer.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/library/CaptureReminders.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"
#include "TALVORN/capture/pins/CapturePins.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/capture/recording/ScreenRecordingFileStore.h"
#include "TALVORN/capture/scrolling/ScrollingCapture.h"
#include "platform/capture/ScreenCapturePortal.h"
#include "platform/capture/ScreenCaptureUnsupported.h"
#include "platform/testing/FakeAppearance.h"
#include "platform/testing/FakeCameraSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeyListener.h"
#include "platform/testing/FakeNotifications.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeScreenCapture.h"
#include "platform/testing/StandInScreenshotPortal.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "tests/capture/CaptureVirtualClock.h"
#include "tests/capture/recording/RecordingMediaFixture.h"
#include "tests/capture/recording/ScriptedRecordingCapture.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace talvorn::testing {

using namespace std::chrono_literals;

class RecordingRegistry final : public GlobalShortcutRegistering {
public:
    ShortcutCallback onShortcut() const override { return m_onShortcut; }
    void setOnShortcut(ShortcutCallback callback) override { m_onShortcut = std::move(callback); }
    // Releases are not modelled: the setter drops its callback and this getter returns an empty
    // one, so a test can drive presses alone.
    ShortcutCallback onShortcutReleased() const override { return {}; }
    void setOnShortcutReleased(ShortcutCallback) override {}
    // Replaces the whole recorded map and reports each assignment as active, so no registration is
    // refused here; an empty map gives an empty result.
    QMap<QString, GlobalHotKeyRegistrationState> applyAssignments(const QMap<QString, KeyboardShortcut>& assignments) override {
        registered = assignments;
        QMap<QString, GlobalHotKeyRegistrationState> states;
        for (auto it = assignments.begin(); it != assignments.end(); ++it)
            states.insert(it.key(), GlobalHotKeyRegistrationState::active);
        return states;
    }
    void unregisterAll() override { registered.clear(); }
    // Runs the stored callback directly on the caller's stack, so `setOnShortcut` must have been
    // given one beforehand.
    void press(const QString& action) const { m_onShortcut(action); }
    QMap<QString, KeyboardShortcut> registered;

private:
    ShortcutCallback m_onShortcut;
};

// A capture coordinator on fakes, made by `make` once a test has set what it needs.
class CaptureCoordinatorTest : public ::testing::Test {
protected:
    CaptureCoordinatorTest() {
        QImage screen(1440, 900, QImage::Format_RGB32);
        screen.fill(QColor(40, 40, 40));
        QPainter painter(&screen);
        // The orange block covers x 100 to 299 and y 100 to 199 on dark grey, which lets a test
        // tell from the pixels which area was captured.
        painter.fillRect(QRect(100, 100, 200, 100), QColor(255, 128, 0));
        painter.end();
        screenCapture.setScreen(screen);
        folder = testing::temporaryFolder();
        CapturePreferences preferences;
        preferences.folderPath = folder;
        // Saved into the same defaults object that `make` passes on, and before any coordinator
        // exists to read it.
        CapturePreferences::save(preferences, defaults);
    }

    // Work a test left on the pool (a frame still being read) ends before the fakes it reads go.
    ~CaptureCoordinatorTest() override {
        // Members are destroyed after this body ends, so the reset followed by the wait lets
        // pooled work finish while the fakes still exist.
        coordinator.reset();
        testing::waitForPooledWork();
    }

    void make(std::unique_ptr<platform::ScreenCapture> replacement = nullptr) {
        if (replacement)
            ownScreen = std::move(replacement);
        auto registry = std::make_unique<RecordingRegistry>();
        // Taken before the move below, which gives the registry away; this pointer is for looking
        // in and owns nothing.
        registryView = registry.get();
        // The values are matched to the fields by position, so their order must follow the struct.
        // The date is fixed at 5 March 2026, 14:07:09, which keeps anything derived from the time
        // repeatable.
        CaptureCoordinator::Dependencies dependencies{
            defaults, ownScreen ? *ownScreen : static_cast<platform::ScreenCapture&>(screenCapture), &pasteboard,
            std::move(registry), clock.scheduler(),
            usesOverlay ? CaptureCoordinator::Selector()
                        : [this](CaptureTarget target, std::function<void(std::optional<CaptureSelection>)> done) {
                              // Answers before the selector returns. `nextSelection` is read at
                              // each call, so a test can change it between shots; left unset, it
                              // passes on an empty optional.
                              asked.append(target);
                              done(nextSelection);
                          },
            nullptr, [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)); }, [this] { ++sounds; },
            [](const QString&) {}, &appearance, nullptr, [this](const QString& current) {
                chooserOpenedAt.append(current);
                return nextFolder;
            }};
        dependencies.cameras = cameras;
        coordinator = std::make_unique<CaptureCoordinator>(std::move(dependencies));
        coordinator->enable = [this](TalvornModule module) { enabled.append(module); };
    }

    // File names without their folder; `QDir::Files` alone leaves out subfolders and hidden files.
    QStringList savedFiles() const { return QDir(folder).entryList(QDir::Files); }

    // The road's pixels and file work run on the thread pool; the settle wait is on the virtual clock.
    bool runShot() {
        // Start the shot before calling this. The virtual clock jumps over the settle wait, then
        // up to 15000 ms of real time is allowed for the coordinator to stop being busy.
        clock.advance(CaptureCoordinator::settleWait);
        return testing::waitUntil([this] { return !coordinator->busy(); }, 15000);
    }

    platform::FakeDefaults defaults;
    platform::FakeScreenCapture screenCapture;
    std::unique_ptr<platform::ScreenCapture> ownScreen;
    platform::FakePasteboard pasteboard;
    CaptureVirtualClock clock;
    platform::FakeAppearance appearance;
    // The camera bubble's cameras; none unless a test sets them before `make`. A fake the tests can
    // fill lives as long as the coordinator, whose camera lookups may still be running when a test ends.
    platform::FakeCameraSystem fakeCameras;
    platform::CameraSystem* cameras = nullptr;
    // Null until `make` has run.
    RecordingRegistry* registryView = nullptr;
    std::unique_ptr<CaptureCoordinator> coordinator;
    std::optional<CaptureSelection> nextSelection;
    // The real selection overlay, picked on with the mouse, instead of `nextSelection`.
    bool usesOverlay = false;
    QList<CaptureTarget> asked;
    // Read each time the folder chooser is asked for; unset means no folder comes back.
    std::optional<QString> nextFolder;
    QStringList chooserOpenedAt;
    QList<TalvornModule> enabled;
    int sounds = 0;
    QString folder;
};


} // namespace talvorn::testing
