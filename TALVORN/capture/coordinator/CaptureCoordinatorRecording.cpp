// Video mode of the capture coordinator: what the user picked on the screen becomes the recording
// controller's source, the capture preferences its options and the captures folder its destination;
// the marker, the keystroke display and the desktop cover go up, the countdown runs, and the
// recording begins under its heads-up panel. Its end takes them down and shows the saved file.
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"

#include "TALVORN/capture/coordinator/CaptureCameraBubble.h"
#include "TALVORN/capture/coordinator/CaptureFramePulse.h"
#include "TALVORN/capture/coordinator/CaptureOverlay.h"
#include "TALVORN/capture/coordinator/DesktopCover.h"
#include "TALVORN/capture/coordinator/KeystrokeOverlay.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/page/CaptureRecordingHUD.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "platform/capture/ScreenCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <cmath>

namespace talvorn {

// One recording start, from the pick to the recording's beginning.
struct CaptureCoordinator::RecordingStart {
    QPointer<ScreenRecordingController> controller;
    CaptureTarget target = CaptureTarget::screen;
    CaptureSelection selection;
    bool microphone = false;
    QPointer<QScreen> screen;
};

namespace {

using Task = ScreenRecordingController::Task;
using Phase = ScreenRecordingController::Phase;

// Runs `then` once the step has ended; a refused step (none) calls it at once.
void afterStep(QObject* context, const std::optional<Task>& task, std::function<void()> then)
{
    if (!task || task->isFinished())
        return then();
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        then();
    });
    watcher->setFuture(*task);
}

QScreen* screenOf(const platform::ScreenCapture::Display& display)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        const QRect pixels(screen->geometry().topLeft() * ratio, screen->geometry().size() * ratio);
        if (pixels.contains(display.frame.center()))
            return screen;
    }
    return nullptr;
}

// A rounded pixel, halves away from zero.
qint64 nearest(double value) { return qint64(std::llround(value)); }

} // namespace

std::optional<ScreenshotCaptureTarget> CaptureCoordinator::recordingTarget(const QList<ScreenshotCaptureTarget>& targets,
                                                                          const CaptureSelection& chosen)
{
    for (const ScreenshotCaptureTarget& target : targets) {
        if (chosen.kind == CaptureSelection::Kind::window) {
            if (const auto* w = std::get_if<ScreenshotCaptureTarget::Window>(&target.kind); w && w->windowID == chosen.windowID)
                return target;
        } else if (const auto* d = std::get_if<ScreenshotCaptureTarget::Display>(&target.kind); d && d->displayID == chosen.displayID) {
            return target;
        }
    }
    return std::nullopt;
}

std::optional<CaptureCoordinator::RecordingRegion> CaptureCoordinator::recordingRegion(const QRect& area,
                                                                                       const platform::ScreenCapture::Display& display)
{
    const double scale = display.scale;
    if (!std::isfinite(scale) || scale <= 0 || display.frame.isEmpty())
        return std::nullopt;
    // Root pixels are the display's pixels; its points are those over its scale.
    const qint64 width = display.frame.width();
    const qint64 height = display.frame.height();
    const QRect onDisplay = area.translated(-display.frame.topLeft()).intersected(QRect(0, 0, int(width), int(height)));
    if (onDisplay.isEmpty() || onDisplay.width() < 2 * scale || onDisplay.height() < 2 * scale)
        return std::nullopt;
    const qint64 x = nearest(onDisplay.x());
    const qint64 y = nearest(onDisplay.y());
    // Encoders take even sides: an odd one loses its last pixel.
    const qint64 w = std::min(width - x, nearest(onDisplay.width())) & ~qint64(1);
    const qint64 h = std::min(height - y, nearest(onDisplay.height())) & ~qint64(1);
    const ScreenshotRegion region{x, y, w, h};
    if (!region.isInside(width, height))
        return std::nullopt;
    return RecordingRegion{region, width, height};
}

void CaptureCoordinator::beginRecording(CaptureTarget target, std::optional<CaptureSelection> selection)
{
    ScreenRecordingController* controller = recording();
    if (!controller)
        return;
    watchRecording(*controller);
    // The record action of a recording started here stops and saves it.
    if (m_recordingStarted && (controller->phase() == Phase::starting || controller->phase() == Phase::recording)) {
        stopRecording();
        return;
    }
    if (m_busy)
        return;
    // The notice at the end of the last run said where its draft was kept; recording again keeps it
    // there for review and goes on.
    if (controller->cleanupIssue())
        controller->keepUnfinishedDraft();
    if (!controller->isEnabled())
        enable(TalvornModule::screenRecording);
    if (!controller->isEnabled()) {
        showNotice(tr("Screen Recording is turned off. Turn it on in TALVORN's modules, then try again."));
        return;
    }
    if (!controller->capture().isSupported()) {
        showNotice(tr("Recording needs an X11 desktop session. Screenshots work in this one."));
        return;
    }
    if (controller->phase() != Phase::idle || controller->task()) {
        showNotice(tr("A recording is already running."));
        return;
    }
    controller->refreshPermissions();
    if (!controller->hasAccess() || !m_screen.canCapture()) {
        requestScreenAccess();
        return;
    }
    setBusy(true);
    auto start = std::make_shared<RecordingStart>();
    start->controller = controller;
    start->target = target;

    const auto pick = [this, start, selection] {
        if (selection) {
            start->selection = *selection;
            return recordSelection(start);
        }
        // Our panels leave the screen while the user picks, as for a screenshot.
        m_hiddenForShot = hideOwnPanels();
        m_overlay->setRecording(true);
        selectRegion(start->target, [this, start](std::optional<CaptureSelection> chosen) {
            m_overlay->setRecording(false);
            // The overlay's leaving the screen is a still's to wait for, not a recording's.
            m_selectedOnScreen = false;
            (void)m_overlay->takePickedScreen();
            (void)m_overlay->takeLeaving();
            m_screen.releaseHeldPicture();
            restoreHiddenPanels();
            if (!chosen)
                return setBusy(false);
            start->selection = *chosen;
            recordSelection(start);
        });
    };
    if (!m_preferences.microphone)
        return pick();
    if (controller->microphoneAllowed()) {
        start->microphone = true;
        return pick();
    }
    const auto asked = controller->prepare(tr("Checking microphone access"), controller->checkMicrophone());
    afterStep(this, asked, [this, start, pick] {
        if (!start->controller)
            return setBusy(false);
        start->microphone = start->controller->microphoneAllowed();
        if (!start->microphone)
            setMessage(tr("The microphone isn't allowed, so this recording has no voice."));
        pick();
    });
}

void CaptureCoordinator::recordSelection(const std::shared_ptr<RecordingStart>& start)
{
    ScreenRecordingController* controller = start->controller;
    if (!controller)
        return setBusy(false);
    // The list is read again, so that what was just picked is among the sources.
    const auto sources = controller->prepare(ScreenRecordingController::tr("Refreshing sources"), controller->refreshSources());
    afterStep(this, sources, [this, start] {
        ScreenRecordingController* controller = start->controller;
        if (!controller)
            return setBusy(false);
        const CaptureSelection& chosen = start->selection;
        const auto target = recordingTarget(controller->targets(), chosen);
        const auto cannotRecord = [this] {
            setBusy(false);
            showNotice(tr("That screen or window can't be recorded. Try again."));
        };
        if (!target)
            return cannotRecord();
        controller->setSelectedID(target->id);
        std::optional<platform::ScreenCapture::Display> display;
        if (const auto displays = m_screen.displays())
            for (const auto& candidate : *displays)
                if (candidate.id == chosen.displayID)
                    display = candidate;
        // An area sets its region; any other pick records its whole source, not the last area's part.
        ScreenRecordingOptions cleared = controller->options();
        cleared.region.reset();
        cleared.regionImageWidth = cleared.regionImageHeight = 0;
        controller->setOptions(cleared);
        if (chosen.kind == CaptureSelection::Kind::area) {
            const auto region = display ? recordingRegion(chosen.rect, *display) : std::nullopt;
            // An area (nearly) off its display would otherwise record the whole display.
            if (!region)
                return cannotRecord();
            controller->setRegion(region->region.x, region->region.y, region->region.width, region->region.height,
                                  region->imageWidth, region->imageHeight);
        }
        start->screen = display ? screenOf(*display) : nullptr;
        std::optional<QRect> recorded;
        if (chosen.kind == CaptureSelection::Kind::area)
            recorded = chosen.rect;
        else if (chosen.kind == CaptureSelection::Kind::screen && display)
            recorded = display->frame;
        if (recorded)
            m_pulse->place(*recorded);
        if (!m_preferences.cameraBubble)
            return recordWithCompanions(start);
        if (chosen.kind == CaptureSelection::Kind::window) {
            setMessage(tr("The camera bubble shows in screen and area recordings, not in a single window."));
            return recordWithCompanions(start);
        }
        // The bubble sits inside an area (in Qt's coordinates, the area being root pixels).
        std::optional<QRect> area;
        if (chosen.kind == CaptureSelection::Kind::area) {
            const qreal ratio = start->screen ? start->screen->devicePixelRatio() : 1.0;
            area = QRect(QPoint(int(chosen.rect.x() / ratio), int(chosen.rect.y() / ratio)), QSize(int(chosen.rect.width() / ratio), int(chosen.rect.height() / ratio)));
        }
        QPointer<CaptureCoordinator> self(this);
        m_bubble->show(m_preferences.bubbleCameraID, start->screen, area, [self, start](bool shown) {
            if (!self)
                return;
            self->setCameraBubbleShown(shown);
            if (!shown)
                self->setMessage(tr("The camera isn't available, so the recording has no camera bubble."));
            self->recordWithCompanions(start);
        });
    });
}

void CaptureCoordinator::recordWithCompanions(const std::shared_ptr<RecordingStart>& start)
{
    ScreenRecordingController* controller = start->controller;
    if (!controller) {
        removeRecordingCompanions();
        return setBusy(false);
    }
    {
        ScreenRecordingOptions options = controller->options();
        options.showsCursor = true;
        options.showsClicks = m_preferences.showsClicks;
        options.systemAudio = m_preferences.systemAudio;
        options.microphone = start->microphone;
        options.framesPerSecond = m_preferences.framesPerSecond;
        options.maximumMinutes = m_preferences.maximumMinutes;
        options.quality = m_preferences.videoQuality == CaptureVideoQuality::high ? ScreenRecordingOptions::Quality::high
                                                                                  : ScreenRecordingOptions::Quality::standard;
        options.includesOwnWindows = m_preferences.showsTalvorn;
        if (m_preferences.hidesDesktopIcons && !m_desktopCover->isUp()) {
            m_desktopCover->show();
            m_coveredForCapture = true;
        }
        if (m_preferences.showsKeystrokes)
            m_keystrokes->start(start->screen);
        // The marker, the keystrokes, the camera bubble and the cover are ours but belong in the picture.
        QList<quint32> kept;
        for (QWidget* panel : {m_pulse->panel(), m_keystrokes->panel(), m_bubble->panel()})
            if (panel)
                kept.append(quint32(panel->winId()));
        kept += m_desktopCover->windowNumbers();
        options.keptWindowIDs = kept.mid(0, ScreenRecordingOptions::maximumKeptWindows);
        controller->setOptions(options);
    }
    recordToFolder(start);
}

void CaptureCoordinator::recordToFolder(const std::shared_ptr<RecordingStart>& start)
{
    ScreenRecordingController* controller = start->controller;
    if (!controller) {
        removeRecordingCompanions();
        return setBusy(false);
    }
    const auto folder =
        controller->prepare(ScreenRecordingController::tr("Checking output folder"), controller->chooseFolder(m_library->folder()));
    afterStep(this, folder, [this, start] {
        ScreenRecordingController* controller = start->controller;
        if (!controller) {
            removeRecordingCompanions();
            return setBusy(false);
        }
        // A name of its own for every recording, never one a file already has.
        const QString base =
            CaptureLibrary::sanitizedCaptureFileName(recordingBaseName + QLatin1Char(' ') + CaptureLibrary::captureTimestamp(m_now()));
        const QDir into(m_library->folder());
        QString name = base + QStringLiteral(".mp4");
        for (int counter = 2; counter <= 9999 && QFileInfo::exists(into.filePath(name)); ++counter)
            name = QStringLiteral("%1 %2.mp4").arg(base).arg(counter);
        controller->setName(name);
        countdown(m_preferences.timer, [this, start](bool goOn) {
            if (!goOn) {
                removeRecordingCompanions();
                return setBusy(false);
            }
            recordAfterCountdown(start);
        });
    });
}

void CaptureCoordinator::recordAfterCountdown(const std::shared_ptr<RecordingStart>& start)
{
    ScreenRecordingController* controller = start->controller;
    if (!controller) {
        removeRecordingCompanions();
        return setBusy(false);
    }
    showRecordingHUD(start->screen);
    // Every panel of ours is left out, the heads-up panel among them.
    ScreenRecordingOptions options = controller->options();
    options.hiddenWindowIDs = ownPanelWindowNumbers().mid(0, ScreenRecordingOptions::maximumHiddenWindows);
    controller->setOptions(options);
    if (controller->canStart() && controller->start()) {
        m_recordingStarted = true;
        return setBusy(false);
    }
    closeRecordingHUD();
    removeRecordingCompanions();
    // Only a failure's sentence explains it; a status line such as the folder check's would not.
    showNotice(controller->failed() && controller->message()
                   ? *controller->message()
                   : tr("The recording couldn't start. Check the captures folder and try again."));
    setBusy(false);
}

void CaptureCoordinator::hideCameraBubble()
{
    m_bubble->hide();
    setCameraBubbleShown(false);
}

void CaptureCoordinator::setCameraBubbleShown(bool shown)
{
    if (shown == m_cameraBubbleShown)
        return;
    m_cameraBubbleShown = shown;
    emit cameraBubbleShownChanged(shown);
}

void CaptureCoordinator::chooseBubbleCamera(const QString& id)
{
    updatePreferences([id](CapturePreferences& p) {
        p.cameraBubble = true;
        p.bubbleCameraID = id;
    });
}

void CaptureCoordinator::setBubbleCamera(const QString& id)
{
    updatePreferences([id](CapturePreferences& p) { p.bubbleCameraID = id.isEmpty() ? std::nullopt : std::optional<QString>(id); });
}

void CaptureCoordinator::removeRecordingCompanions()
{
    hideCameraBubble();
    m_pulse->remove();
    m_keystrokes->stop();
    if (m_coveredForCapture) {
        m_desktopCover->hide();
        m_coveredForCapture = false;
    }
}

void CaptureCoordinator::watchRecording(ScreenRecordingController& controller)
{
    if (m_watchedRecording == &controller)
        return;
    disconnect(m_recordingWatch);
    m_watchedRecording = &controller;
    m_watchedPhase = int(controller.phase());
    QPointer<ScreenRecordingController> watched(&controller);
    m_recordingWatch = connect(&controller, &ScreenRecordingController::stateChanged, this, [this, watched] {
        // Only a change of phase matters; the handler reads the state as it is when it runs.
        if (!watched || m_watchedPhase == int(watched->phase()))
            return;
        m_watchedPhase = int(watched->phase());
        QMetaObject::invokeMethod(this, &CaptureCoordinator::recordingPhaseChanged, Qt::QueuedConnection);
    });
}

void CaptureCoordinator::recordingPhaseChanged()
{
    ScreenRecordingController* controller = m_watchedRecording;
    // Recordings started elsewhere (the recording page) are that page's to finish.
    if (!m_recordingStarted || !controller)
        return;
    // The camera goes as soon as the recording stops taking pictures; the rest waits for the end.
    if (controller->phase() == Phase::saving || controller->phase() == Phase::cancelling)
        hideCameraBubble();
    if (controller->phase() != Phase::idle)
        return;
    m_recordingStarted = false;
    closeRecordingHUD();
    removeRecordingCompanions();
    m_library->reload();
    if (const auto& output = controller->output()) {
        const QFileInfo file(output->url.toLocalFile());
        if (QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(m_library->folder()))
            if (const auto item = CaptureLibrary::makeItem(m_library->folder(), file.fileName())) {
                showCard(*item);
                return;
            }
    }
    if (controller->failed() && controller->message()) {
        QString text = *controller->message();
        // Where a kept draft can be reviewed.
        if (controller->cleanupIssue())
            text += QLatin1Char(' ') + *controller->cleanupIssue();
        showNotice(text);
    }
}

void CaptureCoordinator::stopRecording()
{
    QPointer<CaptureCoordinator> self(this);
    m_pulse->pulse([self] {
        if (self && self->m_watchedRecording)
            self->m_watchedRecording->stop(ScreenRecordingController::StopIntent::save);
    });
}

void CaptureCoordinator::showRecordingHUD(QScreen* screen)
{
    closeRecordingHUD();
    ScreenRecordingController* controller = m_watchedRecording;
    if (!controller)
        return;
    QPointer<CaptureCoordinator> self(this);
    auto* view = new CaptureRecordingHUD(
        *controller,
        [self] {
            if (self)
                self->stopRecording();
        },
        m_appearance && m_appearance->current().reduceMotion, m_scheduler);
    auto* panel = new CapturePanel(view, 18, m_windows);
    panel->setObjectName(QStringLiteral("recordingHUD"));
    panel->closesOnEscape = false;
    if (m_appearance)
        KitEnvironment::follow(*m_appearance, panel);
    m_hud = panel;
    panel->showOn(screen, CapturePanel::Placement::topCenter, false);
}

void CaptureCoordinator::closeRecordingHUD()
{
    QPointer<CapturePanel> panel = m_hud;
    m_hud = nullptr;
    if (!panel)
        return;
    panel->onClose = nullptr;
    panel->closePanel();
    panel->deleteLater();
}

void CaptureCoordinator::leaveOutOwnPanels()
{
    if (m_recordingStarted && m_watchedRecording)
        m_watchedRecording->capture().setHiddenWindows(ownPanelWindowNumbers());
}

} // namespace talvorn
