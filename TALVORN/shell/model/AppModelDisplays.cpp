#include "TALVORN/devices/camera/CameraController.h"
#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/displays/DisplayInventoryReader.h"
#include "TALVORN/devices/displays/DisplayModeSwitcher.h"
#include "TALVORN/devices/displays/ExternalDisplayController.h"
#include "TALVORN/devices/displays/ExtraBrightnessController.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/devices/displays/SoftwareDimmingRenderer.h"
#include "TALVORN/devices/displays/VirtualDisplayController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/displays/DdcBusLinux.h"
#include "platform/displays/DisplayServer.h"
#include "platform/power/Power.h"
#include "platform/power/PowerEvents.h"
#include "platform/windows/WindowSystem.h"
#include "platform/x11/Compositing.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace talvorn {

namespace {

// A mode change settles on the server before the screens show it; the inventory reads after that.
constexpr int refreshAfterModeChangeMilliseconds = 600;

} // namespace

ExternalDisplayController* AppModel::externalDisplays() {
    if (!m_externalDisplays && m_platform.displayServer) {
        m_ddcBus = std::make_unique<platform::DdcBusLinux>();
        m_externalDisplays = std::make_unique<ExternalDisplayController>(
            *m_ddcBus, [](std::chrono::milliseconds wait) { QThread::msleep(quint64(wait.count())); });
    }
    return m_externalDisplays.get();
}

ExtraBrightnessController* AppModel::extraBrightness() {
    if (!m_extraBrightness && m_platform.extraBrightness && m_platform.defaults && m_platform.power && m_platform.power->clock)
        m_extraBrightness = std::make_unique<ExtraBrightnessController>(ExtraBrightnessController::Dependencies{
            *m_platform.extraBrightness, *m_platform.defaults, *m_platform.power->clock});
    return m_extraBrightness.get();
}

void AppModel::startDisplays(bool enabled) {
    platform::DisplayServer* server = m_platform.displayServer.get();
    if (!server || !m_platform.power || !m_platform.power->clock || !m_platform.windowSystem)
        return;
    platform::WindowSystem* windows = m_platform.windowSystem.get();
    m_displayReader = std::make_unique<DisplayInventoryReader>(*server);
    m_dimmingRenderer =
        std::make_unique<SoftwareDimmingRenderer>([] { return platform::compositorRunning(); });
    m_dimming = std::make_unique<SoftwareDimmingController>(SoftwareDimmingController::Dependencies{
        *m_dimmingRenderer,
        [windows, server] { return SoftwareDimmingRenderer::currentTargets(*windows, *server); },
        *m_platform.power->clock});
    m_displays = std::make_unique<DisplayInventoryController>(DisplayInventoryController::Dependencies{
        *m_displayReader, [windows] { return DisplayInventoryReader::desktopContext(*windows); }, *m_dimming,
        true});
    // A change on trial is in the journal of changes made in peers: what a killed run left unconfirmed
    // is reverted by the journal's start.
    m_displayModes = std::make_unique<DisplayModeSwitcher>(*server, *m_platform.power->clock, m_peerChanges.get());
    QPointer<AppModel> self(this);
    m_displayModes->onChange = [self] {
        QTimer::singleShot(refreshAfterModeChangeMilliseconds, self, [self] {
            if (self && self->m_displays)
                self->m_displays->refresh();
        });
    };
    // Made at start, module on or off: the virtual displays a killed run left on the server go after
    // the first frame, which they are not in (asking the server took the main thread over half a
    // millisecond before it).
    m_virtualDisplays = std::make_unique<VirtualDisplayController>(*server, m_peerChanges.get(),
                                                                   VirtualDisplayController::Leftovers::removeLater);
    afterFirstFrame([displays = QPointer<VirtualDisplayController>(m_virtualDisplays.get())] {
        if (displays)
            displays->removeLeftovers();
    });
    m_displays->setEnabled(enabled);
    followModuleController(m_displays.get(), TalvornModule::displays);

    SoftwareDimmingController* dimming = m_dimming.get();
    if (platform::PowerEvents* events = m_platform.power->displaysEvents.get()) {
        // The camera hears the same sleep: a preview never runs on into a suspend.
        QPointer<CameraController> camera(m_camera.get());
        QPointer<AppModel> model(this);
        events->setOnEvent([dimming, camera, model](platform::PowerEvent event) {
            // After a wake the granted headroom may differ.
            if (event == platform::PowerEvent::wake && model && model->m_extraBrightness)
                model->m_extraBrightness->didWake();
            if (event != platform::PowerEvent::sleep)
                return;
            dimming->sessionBecameInactive();
            if (camera)
                camera->sessionBecameInactive();
        });
        events->start();
    }
    connect(qApp, &QCoreApplication::aboutToQuit, dimming, [dimming, self] {
        if (dimming->hasActiveDimming())
            dimming->clearAll(QStringLiteral("Software dimming cleared before quitting."));
        if (self && self->m_extraBrightness)
            self->m_extraBrightness->prepareForQuit();
    });
}

} // namespace talvorn
