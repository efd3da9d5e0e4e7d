// Clipboard history's place in the application model: the controller made at start-up, its run
// state and module switch, the activation it must hear of, and its part in quitting.
#include "TALVORN/shell/model/AppModel.h"

#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"

#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/model/ShortcutOwner.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteCleaner.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteOptions.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteReport.h"
#include "TALVORN/clipboard/picker/ClipboardPickerController.h"
#include "TALVORN/clipboard/picker/ClipboardPickerPanel.h"
#include "TALVORN/clipboard/picker/ClipboardPickerView.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardPasteboard.h"
#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/clipboard/store/ClipboardFileStore.h"
#include "TALVORN/clipboard/store/ClipboardStoring.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "TALVORN/vocabulary/UnsavedWork.h"
#include "TALVORN/files/shelf/ShelfFileAccess.h"
#include "platform/Platform.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/instances/RunningApplications.h"
#include "platform/input/KeySender.h"
#include "platform/keychain/Keychain.h"
#include "platform/notifications/Notifications.h"
#include "platform/windows/WindowSystem.h"

#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

// The picker's keys in the model's registration pass, as "clipboard.picker" and
// "clipboard.plainPaste"; the picker registers them itself.
class ClipboardPickerShortcutOwner final : public ShortcutOwner {
public:
    // The picker is held by reference and not owned, so it has to outlive this object;
    // clipboardPicker() makes both and keeps both in the model.
    explicit ClipboardPickerShortcutOwner(ClipboardPickerController& picker)
        : m_picker(picker) {}

    QString identifierPrefix() const override { return QStringLiteral("clipboard"); }
    // Follows the picker's own switch, which startClipboard and the module row set, rather than
    // the state of the clipboard controller.
    bool isIncluded() const override { return m_picker.isEnabled(); }
    // Built afresh from the picker's current assignments at each call, so a key the user has just
    // changed is in the next answer and no copy has to be kept in step.
    QList<ShortcutClaim> claims() const override {
        QList<ShortcutClaim> claims;
        const auto assignments = m_picker.shortcutAssignments();
        for (auto it = assignments.cbegin(); it != assignments.cend(); ++it)
            claims.append({it.key(), it.value(), false});
        return claims;
    }
    // Hands on just whether a shortcut is being recorded and which keys conflict; what to grab or
    // let go is left to the picker.
    void applyContext(const ShortcutOwnerContext& context) override {
        m_picker.applyShortcutContext(context.recording, context.conflictingKeys);
    }

private:
    ClipboardPickerController& m_picker;
};

// One name for both ends of the hand-over: the keepAside callback in reportClipboardUnsaved writes
// this file and applyKeptClipboard looks for it at the next start. Changing it strands a file
// already kept aside.
const QString keptClipboardName = QStringLiteral("clipboard-library");

// The library a quit that could not ask kept aside becomes the saved library again, before the load
// reads it: the bytes are what a save would have written. Answers whether it was.
bool applyKeptClipboard(ClipboardStoring& storage, const QString& folder) {
    QFile file(QDir(folder).filePath(keptClipboardName));
    // The empty folder is tested first because QDir takes an empty path as the current directory,
    // and a file of this name there must not be read as a library. Having nothing to apply is the
    // normal start, so this false comes without a warning.
    if (folder.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    // Once at a start, only when a quit left the file: waiting for the store here costs that start a
    // write, and no page is up yet to be held.
    const auto current = storage.load().result();
    // If the store cannot be read there is no revision to save against, so nothing is written. The
    // kept file stays where it is, and the next start tries again.
    if (!current) {
        qWarning().noquote() << QStringLiteral("The clipboard copies kept aside in %1 were not applied: %2")
                                    .arg(file.fileName(), current.error().message);
        return false;
    }
    // Two different absences meet here: a failed load has already returned above, while a load
    // that worked but found no library gives nullopt, so the save is told that there is no earlier
    // revision.
    const ClipboardStoring::Revision revision =
        *current ? std::optional<ClipboardStorageRevision>((**current).revision) : std::nullopt;
    if (const auto saved = storage.save(bytes, revision).result(); !saved) {
        qWarning().noquote() << QStringLiteral("The clipboard copies kept aside in %1 wait there: %2")
                                    .arg(file.fileName(), saved.error().message);
        return false;
    }
    // Removed last, once the store has accepted the bytes. Any earlier return leaves the file as
    // the one copy of that unsaved work.
    QFile::remove(file.fileName());
    return true;
}

} // namespace

// Builds the parts in the order they depend on each other: the reader, the store with any kept
// library put back, the controller that takes over both, its callbacks, the module row, and then
// the picker, which needs the controller. With no pasteboard none of this is made and m_clipboard
// stays null, a case clipboardQuitComponent allows for.
void AppModel::startClipboard(bool enabled) {
    if (!m_platform.pasteboard)
        return;
    // Plain pointers into the platform, copied into the callbacks below. Each of the three may be
    // null in a session that lacks the facility, so each callback tests its own before using it.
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
            // An application without a name is shown by its identifier: an empty name with the
            // identifier "editor" gives "editor" for both. With no identifier there is no
            // foreground at all.
            return ClipboardForeground{*id, front->name.isEmpty() ? *id : front->name, front->pid};
        },
        [identity](std::optional<qint64> pid, quint32 window) {
            return identity ? identity->describeCopier(pid, window) : std::nullopt;
        },
        [identity](const QString& id) { return identity ? identity->applicationName(id) : std::nullopt; },
        [identity](const QString& id) { return identity && ClipboardPasteboard::copiesThroughCopiers(*identity, id); });
    // Taken before the reader is moved into the controller below. The move hands over ownership
    // but leaves the object where it is, so clipboardFrontmostChanged can go on reaching it.
    m_clipboardReader = reader.get();
    std::shared_ptr<ClipboardStoring> storage(ClipboardFileStore::makeDefault(m_platform.paths));
    // Has to come before the storage is moved into the controller, which would otherwise load the
    // older library. The message is told only when the kept copies really went into the store.
    if (applyKeptClipboard(*storage, unsavedAsideFolder()))
        m_unsavedWork->tell(QStringLiteral("TALVORN had to end last time before it could save your latest clipboard "
                                           "copies, so it kept them aside; they are in your history again now."));
    m_clipboard = std::make_shared<ClipboardController>(ClipboardController::Dependencies{
        *m_settingsStore.defaults(), std::move(storage),
        std::make_shared<ClipboardProcessor>(std::make_shared<ShelfFileAccess>()), std::move(reader), *m_platform.pasteboard,
        true, [] { return ClipboardDate::now(); },
        [keychain](bool create) {
            // The keyring may ask the user or wait for an unlock: never on the main thread.
            return QtConcurrent::run([keychain, create]() -> ClipboardController::KeyResult {
                // A session without a keyring answers with an ordinary encryption error through
                // the same future, so the caller has one path for both kinds of failure.
                if (!keychain)
                    return std::unexpected(ClipboardError::of(ClipboardError::Kind::encryption));
                return ClipboardProcessor::historyKey(*keychain, create);
            });
        }});
    // The callbacks below capture this plain pointer, not the shared one: a controller holding a
    // callback that shares ownership of it would never be freed.
    ClipboardController* controller = m_clipboard.get();
    QPointer<AppModel> self(this);
    controller->onStateChanged = [self, controller] {
        if (self)
            self->setModuleRuntime(controller->runtimeState(), TalvornModule::clipboard, failureOf(*controller));
    };
    // Clean paste cleans a new copy before the history reads it, so the history keeps the cleaned text.
    controller->beforeCapture = [self] {
        // With the model gone there is nothing to clean, and a future that is already finished
        // keeps the capture from waiting.
        return self ? self->cleanPaste().beforeCaptureHook()() : QtFuture::makeReadyFuture();
    };
    m_moduleControllers.push_back(ModuleControllerRow{
        TalvornModule::clipboard,
        [self, controller](bool on) {
            if (!self)
                return;
            // While the first frame is still to come, the controller's switch is put off until
            // after it; later changes act at once. The picker below is switched straight away in
            // both cases.
            if (self->m_firstFrameFirst)
                self->switchAfterFirstFrame(controller, TalvornModule::clipboard);
            else
                controller->setEnabled(on);
            ClipboardPickerController& picker = self->clipboardPicker();
            picker.setEnabled(on);
            if (!on)
                picker.close();
            // Each grab waits for the X server's answer, which a busy machine gives late: as the
            // application starts, the picker's keys are taken right after the first frame, where
            // the registration pass takes every other owner's.
            if (self->m_firstFrameFirst) {
                self->afterFirstFrame([self] {
                    if (self)
                        self->clipboardPicker().registerShortcuts();
                });
                // Leaves the registration to the callback just queued; going on would grab the
                // keys now, before the first frame.
                return;
            }
            picker.registerShortcuts();
        },
        [controller] { return controller->runtimeState(); }, [controller] { return failureOf(*controller); }});
    // Connected before the history is switched on, so an unsaved state that arises while it loads
    // is reported too.
    reportClipboardUnsaved(*controller);
    // The saved history is read, and copies watched, after the first frame, which shows neither.
    if (enabled)
        switchAfterFirstFrame(controller, TalvornModule::clipboard);
    // Sets the first state by hand, since a module that starts switched off need not change state
    // and so need not call onStateChanged.
    setModuleRuntime(controller->runtimeState(), TalvornModule::clipboard, failureOf(*controller));
    // The first call makes the picker, which dereferences m_clipboard, so this has to follow the
    // making of the controller. It runs with the module off as well, which gives the picker its
    // place among the shortcut owners.
    clipboardPicker().setEnabled(enabled);
}

// Registers the history as a source of unsaved work with two ways out, a new save or a file kept
// aside, and then reports its state now and at each change. The callbacks hold the controller
// weakly, so they do nothing to one that is gone.
void AppModel::reportClipboardUnsaved(ClipboardController& clipboard) {
    UnsavedWork::Source source{QStringLiteral("clipboard"), QStringLiteral("clipboard copies"), {}, {}};
    QPointer<ClipboardController> controller(&clipboard);
    source.retry = [controller](std::function<void()> done) {
        // Commits the library as it stands, with no edit, simply to have it written again. No job
        // is made when the controller is gone or nothing is unsaved.
        const ClipboardController::Job job =
            controller && controller->unsavedHistory()
                ? controller->commit(controller->library(), QStringLiteral("Clipboard history is saved again."))
                : nullptr;
        // A job that has already finished will not signal again, so waiting for it would leave the
        // caller without its answer; done is called directly instead.
        if (!job || job->isFinished()) {
            done();
            return;
        }
        QObject::connect(job.get(), &ClipboardJob::finished, job.get(), [done] { done(); });
    };
    source.keepAside = [controller](const QString& folder) {
        const std::optional<QByteArray> bytes = controller ? controller->unsavedLibraryBytes() : std::nullopt;
        // True only if there were unsaved bytes and the file was written; a quit with nothing to
        // keep answers false.
        return bytes && UnsavedWork::keepFile(folder, keptClipboardName, *bytes);
    };
    // The source is added before the first report, which refers to it by the same "clipboard"
    // identifier.
    m_unsavedWork->add(std::move(source));
    const auto report = [this, controller] {
        if (controller)
            m_unsavedWork->report(QStringLiteral("clipboard"), controller->unsavedHistory());
    };
    connect(&clipboard, &ClipboardController::unsavedHistoryChanged, m_unsavedWork.get(), report);
    // The signal tells only of later changes, so the state at this moment is reported once by
    // hand.
    report();
}

// Makes the picker on the first call and returns the same one afterwards, so its callbacks and
// shortcut owner are added once. startClipboard must have made the controller first.
ClipboardPickerController& AppModel::clipboardPicker() {
    if (m_clipboardPicker)
        return *m_clipboardPicker;
    QPointer<AppModel> self(this);
    platform::WindowSystem* windows = m_platform.windowSystem.get();
    platform::RunningApplications* running = m_platform.runningApplications.get();
    const qint64 ownPid = running ? running->current().pid : QCoreApplication::applicationPid();
    auto made = std::make_unique<ClipboardPickerController>(ClipboardPickerController::Dependencies{
        *m_clipboard, *m_settingsStore.defaults(),
        std::make_unique<GlobalShortcutRegistry>(*m_platform.hotKeys, GlobalShortcutRegistry::signatureFrom("TVCL")),
        *m_platform.keySender, *m_platform.pasteboard,
        [windows, running, ownPid]() -> std::optional<ClipboardPickerController::Target> {
            const auto window = windows ? windows->activeWindow() : std::nullopt;
            const auto front = running ? running->frontmost() : std::nullopt;
            // A paste needs both a window and the process in front, and that process must not be
            // TALVORN itself, or the text would go back into its own window.
            if (!window || !front || front->pid == ownPid)
                return std::nullopt;
            return ClipboardPickerController::Target{*window, front->pid};
        },
        [windows](quint32 window) {
            if (windows)
                static_cast<void>(windows->activate(window));
        },
        [](qint64 pid) { return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); },
        [self](const QString& text) {
            // The user's clean-paste options, so plain delivery cleans the way clean paste does.
            CleanPasteReport discarded;
            return CleanPasteCleaner::cleanText(text, self ? self->cleanPaste().options() : CleanPasteOptions(),
                                                discarded);
        },
        [self] {
            if (self)
                self->cleanPaste().cleanAndPaste();
        },
        [self](bool shown) {
            // The hook is looked up at each call, so it can be set further down, after the picker
            // is built; where no panel is made it stays empty and nothing is shown.
            if (self && self->m_clipboardPickerHooks)
                self->m_clipboardPickerHooks(shown);
        }});
    ClipboardPickerController* picker = made.get();
    // Without a graphical application, or on the offscreen platform, no panel is made, while the
    // controller still works. The cast comes first because platformName belongs to a graphical
    // application.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        // The panel's view costs more to build than the rest of the start together, and the picker is
        // seldom opened before the first window is up: it is built once that window is on screen, or at
        // the first opening if that comes sooner.
        const auto panel = std::make_shared<QPointer<ClipboardPickerPanel>>();
        // The deferred start and the show hook each hold a copy of this function, and all copies
        // share one panel pointer. Whichever runs first builds the panel and the other gets the
        // same one.
        const auto build = [picker = QPointer<ClipboardPickerController>(picker), panel,
                            windows = m_platform.windowSystem.get()]() -> ClipboardPickerPanel* {
            if (*panel || !picker)
                return *panel;
            auto* made = new ClipboardPickerPanel(new ClipboardPickerView(*picker), windows);
            made->setParent(nullptr);
            // The window's name for assistive technologies.
            made->setWindowTitle(QStringLiteral("Clipboard picker"));
            // The panel has no parent to delete it, so its life is tied to the picker's here.
            QObject::connect(picker, &QObject::destroyed, made, &QObject::deleteLater);
            QObject::connect(made, &ClipboardPickerPanel::deactivated, picker, &ClipboardPickerController::close);
            *panel = made;
            return made;
        };
        m_clipboardPickerHooks = [picker, panel, build](bool shown) {
            if (!shown) {
                // Hiding never builds: a picker closed before its first opening has no panel to
                // hide.
                if (*panel)
                    (*panel)->hide();
                return;
            }
            ClipboardPickerPanel* shownPanel = build();
            if (!shownPanel)
                return;
            const QPoint pointer = QCursor::pos();
            QScreen* screen = QGuiApplication::screenAt(pointer);
            // The pointer can lie where no screen is, as in the gap between screens of different
            // sizes; placement then gets no area.
            const auto area = screen ? std::optional(screen->availableGeometry()) : std::nullopt;
            // Moved before it is shown, so it does not appear in one place and jump to another.
            shownPanel->move(ClipboardPickerController::placement(picker->preferences().placement, pointer,
                                                                  ClipboardPickerController::shownPanelSize(), area));
            shownPanel->show();
            shownPanel->raise();
            shownPanel->activateWindow();
        };
        m_deferredStart.push_back([build] { build(); });
    }
    m_clipboardPicker = std::move(made);
    // Told the way the launcher tells an answer it could not paste: the user is in another program.
    if (platform::Notifications* notifications = m_platform.notifications.get())
        QObject::connect(picker, &ClipboardPickerController::notDelivered, picker,
                         [notifications](const QString& title, const QString& message) {
                             notifications->post({title, message, {}, true});
                         });
    picker->onShortcutConfigurationChanged = [self] {
        if (self)
            self->scheduleGlobalShortcutPass();
    };
    // The list of owners holds a plain pointer, so this member is what keeps the object alive and
    // must last as long as the entry.
    m_clipboardPickerShortcutOwner = std::make_shared<ClipboardPickerShortcutOwner>(*picker);
    m_shortcutOwners.push_back(m_clipboardPickerShortcutOwner.get());
    return *m_clipboardPicker;
}

// Passes the change of front application to the reader; before startClipboard has made one, or
// without a pasteboard, there is nobody to tell.
void AppModel::clipboardFrontmostChanged() {
    if (m_clipboardReader)
        m_clipboardReader->applicationActivated();
}

QuitComponent AppModel::clipboardQuitComponent() const {
    QuitComponent component;
    component.owner = m_clipboard.get();
    // With no controller the component goes back with a null owner and no callbacks set here.
    if (!m_clipboard)
        return component;
    QPointer<ClipboardController> controller(m_clipboard.get());
    component.stopNow = [controller] {
        if (controller)
            controller->prepareForQuit();
    };
    component.restoreAfterCancelledQuit = [controller] {
        // Undoes the preparation only if it was made: a quit cancelled before stopNow reached this
        // controller leaves it as it was.
        if (controller && controller->isTerminating())
            controller->quitCancelled();
    };
    return component;
}

} // namespace talvorn
