/*
 * Connects the model to the services that follow global input: edge snapping with its trackpad
 * haptics, the shortcut hints and the window extras. wireEdgeSnapping builds all but the last and
 * has to run before updateEdgeSnapMonitoring and updateArrangeHints, which use those services
 * without a null check. A snap request returns through handleEdgeSnap, which passes it to arrange
 * and reports the end through the finished callback. Callbacks that need the model hold it through
 * a QPointer, so one that runs after the model is gone does nothing to it.
 */
#include "TALVORN/shell/mainwindow/InterfacePreferences.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/windows/extras/WindowExtrasController.h"
#include "TALVORN/windows/hints/ArrangeHintService.h"
#include "TALVORN/windows/snapping/EdgeSnapManaging.h"
#include "TALVORN/windows/snapping/EdgeSnapService.h"
#include "TALVORN/windows/snapping/TrackpadHaptics.h"
#include "platform/Platform.h"
#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/defaults/Defaults.h"
#include "platform/input/GlobalInput.h"
#include "platform/input/GlobalInputUnsupported.h"
#include "platform/windows/WindowSystem.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>

namespace talvorn {

namespace {

// Data that cannot be parsed and preferences that fail their own check both give nullopt, leaving
// the choice of a default to the caller.
std::optional<TrackpadHaptics::Switches> interfaceSwitches(const QByteArray& data) {
    const std::expected<InterfacePreferences, QString> preferences = InterfacePreferences::fromJson(data);
    if (!preferences || !preferences->isValid())
        return std::nullopt;
    return TrackpadHaptics::Switches{preferences->hapticFeedback, preferences->notchHaptics};
}

} // namespace

// The fallback is created in wireEdgeSnapping, so on a platform without global input this must not
// be called earlier.
platform::GlobalInput& AppModel::globalInput() const {
    return m_platform.globalInput ? *m_platform.globalInput : *m_fallbackGlobalInput;
}

void AppModel::wireEdgeSnapping(std::unique_ptr<EdgeSnapManaging> service) {
    if (!m_platform.globalInput)
        m_fallbackGlobalInput = std::make_unique<platform::GlobalInputUnsupported>();
    // The switch is read at every tap, so a change in the interface settings counts at once.
    std::shared_ptr<platform::Defaults> defaults = m_platform.defaults;
    m_haptics = std::make_unique<TrackpadHaptics>([defaults] {
        // The lambda shares ownership of the defaults and does not touch the model. With no
        // defaults at all the answer is false.
        return defaults && TrackpadHaptics::switchedOn(
                               defaults->data(QString::fromLatin1(TrackpadHaptics::interfaceKey)), &interfaceSwitches);
    });

    const QPointer<AppModel> self(this);
    if (service) {
        m_edgeSnapService = std::move(service);
    } else {
        // The service takes a plain pointer to the haptics, which is why m_haptics is filled
        // first. A service passed in by the caller gets neither the haptics nor the two drag
        // callbacks below.
        auto own = std::make_unique<EdgeSnapService>(windowSystem(), globalInput(),
                                                     QCoreApplication::applicationPid(), m_haptics.get());
        // The size a window dragged away from its arrangement gets back. Its earlier frame stays
        // remembered until the window is seen at that size: a window manager that ignores the resize
        // during its drag must not cost the user "Restore Previous Frame".
        own->setOnDragAway([self](const WindowSnapshot& window) -> std::optional<QSizeF> {
            if (!self)
                return std::nullopt;
            return self->m_windowActionService->dragRestoreSize(window);
        });
        own->setOnSizeRestored([self](const WindowSnapshot& window) {
            if (self)
                self->m_windowActionService->forgetWindow(window);
        });
        m_edgeSnapService = std::move(own);
    }
    m_edgeSnapService->setOnSnap([self](const EdgeSnapRequest& request, std::function<void()> finished) {
        // The service is told that the snap ended even when the model is gone.
        if (!self) {
            finished();
            return;
        }
        self->handleEdgeSnap(request, std::move(finished));
    });
    m_edgeSnapService->updatePreferences(m_windowBehavior);
    m_arrangeHints = std::make_unique<ArrangeHintService>(globalInput(), ArrangeHintService::Delays{}, [self] {
        QList<QRect> areas;
        if (self) {
            for (const platform::DisplayArea& display : self->windowSystem().displays())
                areas.append(display.workArea);
        }
        return areas;
    });
}

// Every path has to lead to finished, whether the snap is refused, done at once or still running.
// A request is refused while another window action is in progress.
void AppModel::handleEdgeSnap(const EdgeSnapRequest& request, std::function<void()> finished) {
    if (!m_isEdgeSnappingEnabled || !isModuleOn(TalvornModule::windows) || m_windowActionInProgressID) {
        finished();
        return;
    }
    const QFuture<void> arranging =
        arrange(request.destination.arrangement, request.window,
                SnapPlacement{request.destination.display, request.destination.frame, request.originalFrame});
    if (arranging.isFinished()) {
        finished();
        return;
    }
    // No press starts another drag until this snap has ended, whichever way it ends.
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, finished = std::move(finished)] {
        finished();
        watcher->deleteLater();
    });
    // Set after connect, so the finished signal cannot fire before anything listens.
    watcher->setFuture(arranging);
}

void AppModel::updateEdgeSnapMonitoring() {
    // Monitoring also pauses while any window shortcut recorder is active.
    const bool wanted = m_isEdgeSnappingEnabled && isModuleOnAndGranted(TalvornModule::windows) &&
                        m_activeWindowShortcutRecorders == 0;
    // The service answers with the state it really reached, and that is what gets published: if
    // monitoring is wanted but cannot start, the property stays false.
    const bool monitoring = m_edgeSnapService->setMonitoring(wanted);
    if (monitoring == m_isEdgeSnappingMonitoring)
        return;
    m_isEdgeSnappingMonitoring = monitoring;
    emit isEdgeSnappingMonitoringChanged();
}

void AppModel::updateArrangeHints() {
    QHash<WindowArrangement, KeyboardShortcut> shortcuts;
    // An unset preference counts as on. When hints are off or window keys are not allowed, the
    // empty map is still passed on, which replaces the earlier shortcuts. The call to
    // windowKeysAllowed also refreshes m_frontmostExcluded.
    if (windowKeysAllowed() && m_windowBehavior.showsShortcutHints.value_or(true)) {
        for (auto it = m_windowShortcuts.cbegin(); it != m_windowShortcuts.cend(); ++it)
            shortcuts.insert(it.key(), it.value());
    }
    m_arrangeHints->update(shortcuts);
}

// Created on the first call; later calls return the same controller with its callbacks already
// set.
WindowExtrasController& AppModel::windowExtras() {
    if (m_windowExtras)
        return *m_windowExtras;
    m_windowExtras = std::make_unique<WindowExtrasController>(*m_platform.defaults, windowSystem(), globalInput(),
                                                              QCoreApplication::applicationPid());
    const QPointer<AppModel> self(this);
    m_windowExtras->setArrange([self](WindowArrangement arrangement, const WindowSnapshot& window) {
        if (self)
            self->arrange(arrangement, window);
    });
    // The trust of this moment, not the stored permission: the palette must not act on a stale answer.
    m_windowExtras->setIsAvailable([self] {
        return self && self->isModuleOn(TalvornModule::windows) && self->isTrustedForAccessibility();
    });
    return *m_windowExtras;
}

} // namespace talvorn
