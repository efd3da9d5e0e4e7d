// Clipboard history's place in the application model: the controller made at start-up, its run
// state and module switch, the activation it must hear of, and its part in quitting.
#include "TALVORN/app/model/AppModel.h"

#include "TALVORN/app/delegate/QuitComponent.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardPasteboard.h"
#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/clipboard/store/ClipboardFileStore.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "TALVORN/files/shelf/ShelfFileAccess.h"
#include "platform/Platform.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/instances/RunningApplications.h"
#include "platform/keychain/Keychain.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

// Creates the controller, registers it as the clipboard module's controller and then applies the
// module switch. Without a pasteboard nothing is made and no module row is added, so the rest of
// the model must cope with a null controller.
void AppModel::startClipboard(bool enabled) {
    if (!m_platform.pasteboard)
        return;
    // These services stay owned by m_platform and may be null; the lambdas below check for that
    // when they run. They must outlive the controller that keeps the lambdas.
    platform::RunningApplications* running = m_platform.runningApplications.get();
    platform::ApplicationIdentity* identity = m_platform.applicationIdentity.get();
    platform::Keychain* keychain = m_platform.keychain.get();
    auto reader = std::make_unique<ClipboardPasteboard>(
        *m_platform.pasteboard,
        [running]() -> std::optional<ClipboardForeground> {
            const auto front = running ? running->frontmost() : std::nullopt;
            if (!front)
                return std::nullopt;
            const auto id = ClipboardPasteboard::applicationID(front->identifier);
            if (!id)
                return std::nullopt;
            // An application that reports no name is shown by its identifier.
            return ClipboardForeground{*id, front->name.isEmpty() ? *id : front->name, front->pid};
        },
        [identity](qint64 pid) { return identity ? identity->identifyProcess(pid) : std::nullopt; });
    // Taken before the move below, which empties `reader`. This pointer does not own the object;
    // it only lets activations be passed on.
    m_clipboardReader = reader.get();
    m_clipboard = std::make_shared<ClipboardController>(ClipboardController::Dependencies{
        *m_settingsStore.defaults(), std::shared_ptr<ClipboardStoring>(ClipboardFileStore::makeDefault(m_platform.paths)),
        std::make_shared<ClipboardProcessor>(std::make_shared<ShelfFileAccess>()), std::move(reader), *m_platform.pasteboard,
        true, [] { return ClipboardDate::now(); },
        [keychain](bool create) {
            // The keyring may ask the user or wait for an unlock: never on the main thread.
            return QtConcurrent::run([keychain, create]() -> ClipboardController::KeyResult {
                if (!keychain)
                    return std::unexpected(ClipboardError::of(ClipboardError::Kind::encryption));
                return ClipboardProcessor::historyKey(*keychain, create);
            });
        }});
    ClipboardController* controller = m_clipboard.get();
    // The guard keeps a late state change from reaching a destroyed model. The controller is
    // captured as a plain pointer because it holds this callback itself; a shared pointer would
    // keep it alive forever.
    QPointer<AppModel> self(this);
    controller->onStateChanged = [self, controller] {
        if (self)
            self->setModuleRuntime(controller->runtimeState(), TalvornModule::clipboard);
    };
    m_moduleControllers.push_back(ModuleControllerRow{
        TalvornModule::clipboard, [controller](bool on) { controller->setEnabled(on); },
        [controller] { return controller->runtimeState(); }});
    // The callback is already in place, so state changes made while enabling are heard. The next
    // line publishes the state even if enabling reported no change.
    controller->setEnabled(enabled);
    setModuleRuntime(controller->runtimeState(), TalvornModule::clipboard);
}

void AppModel::clipboardFrontmostChanged() {
    if (m_clipboardReader)
        m_clipboardReader->applicationActivated();
}

// Without a clipboard the component has a null owner and no callbacks.
QuitComponent AppModel::clipboardQuitComponent() const {
    QuitComponent component;
    component.owner = m_clipboard.get();
    if (!m_clipboard)
        return component;
    // The callbacks may run after the controller is gone, so they hold a guarded pointer and then
    // do nothing.
    QPointer<ClipboardController> controller(m_clipboard.get());
    component.stopNow = [controller] {
        if (controller)
            controller->prepareForQuit();
    };
    component.restoreAfterCancelledQuit = [controller] {
        // A controller that is not terminating has nothing to resume and is left alone.
        if (controller && controller->isTerminating())
            controller->quitCancelled();
    };
    return component;
}

} // namespace talvorn
