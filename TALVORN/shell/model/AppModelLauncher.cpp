// The launcher's place in the application model: the controller made once, its hot keys in the
// model's registration pass, its panel, and what its rows do to the rest of the program.
#include "TALVORN/shell/model/AppModel.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/picker/ClipboardPickerController.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/clipboard/snippets/SnippetTemplate.h"
#include "TALVORN/devices/radial/RadialCommand.h"
#include "TALVORN/kit/DefaultApplicationLookup.h"
#include "TALVORN/kit/DesktopEntryCommand.h"
#include "TALVORN/kit/LocalItemOpener.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/kit/TypedReplacement.h"
#include "TALVORN/launcher/commands/LauncherSystemCommand.h"
#include "TALVORN/launcher/panel/LauncherPanel.h"
#include "TALVORN/launcher/search/LauncherApplications.h"
#include "TALVORN/launcher/search/LauncherBookmarks.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "TALVORN/launcher/search/FileSearchIndex.h"
#include "TALVORN/launcher/search/LauncherDictionary.h"
#include "TALVORN/launcher/search/LauncherRates.h"
#include "TALVORN/launcher/notes/Notes.h"
#include "TALVORN/launcher/timer/Timer.h"
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/shell/model/ShortcutOwner.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "platform/Platform.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/apps/DesktopEntryIndex.h"
#include "platform/files/Trash.h"
#include "platform/input/KeySender.h"
#include "platform/instances/RunningApplications.h"
#include "platform/instances/WindowActivation.h"
#include "platform/notifications/Notifications.h"
#include "platform/windows/WindowSystem.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/processes/ProcessLauncher.h"
#include "platform/systemactions/SystemActions.h"

#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <unistd.h>

namespace talvorn {

namespace {

// The launcher's keys in the model's registration pass, under the prefix "launcher"; the
// launcher registers them itself.
class LauncherShortcutOwner final : public ShortcutOwner {
public:
    explicit LauncherShortcutOwner(LauncherController& launcher)
        : m_launcher(launcher) {}

    QString identifierPrefix() const override { return QStringLiteral("launcher"); }
    bool isIncluded() const override { return true; }
    QList<ShortcutClaim> claims() const override {
        QList<ShortcutClaim> claims;
        const auto assignments = m_launcher.shortcutAssignments();
        for (auto it = assignments.cbegin(); it != assignments.cend(); ++it)
            claims.append({it.key(), it.value(), false});
        return claims;
    }
    void applyContext(const ShortcutOwnerContext& context) override {
        m_launcher.applyShortcutContext(context.recording, context.conflictingKeys.contains(QStringLiteral("open")));
    }
    QList<ShortcutAssignment> titledShortcuts() const override {
        QList<ShortcutAssignment> shortcuts;
        if (const auto shortcut = m_launcher.preferences().shortcut)
            shortcuts.append({QStringLiteral("Launcher: Open"), *shortcut, false});
        if (const auto shortcut = m_launcher.preferences().emojiShortcut)
            shortcuts.append({QStringLiteral("Launcher: Emoji"), *shortcut, false});
        return shortcuts;
    }

private:
    LauncherController& m_launcher;
};

// The applications, settings panels and bookmarks of this session; on a worker.
QList<LauncherEntry> buildLauncherIndex(bool settings, bool bookmarks) {
    const platform::DesktopEntryCatalogue catalogue =
        platform::DesktopEntryIndex::read(platform::DesktopEntryIndex::Locations::fromEnvironment());
    const LauncherApplicationFilter filter = LauncherApplicationFilter::fromEnvironment();
    QList<LauncherEntry> entries = appEntries(catalogue, filter);
    if (settings)
        entries.append(settingsEntries(catalogue, filter));
    if (bookmarks)
        entries.append(bookmarkEntries(LauncherBookmarkLocations::fromEnvironment(), &catalogue));
    return entries;
}

} // namespace

LauncherController& AppModel::launcher() {
    if (m_launcher)
        return *m_launcher;
    QPointer<AppModel> self(this);
    const auto panelHook = std::make_shared<std::function<void(bool)>>();
    // The home folder's names, indexed once start-up has settled so the walk does not compete with it;
    // until then a search walks the folders itself.
    const auto fileIndex = std::make_shared<InotifyFileSearchIndex>(InotifyFileSearchIndex::Options{
        QDir::homePath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/recently-used.xbel")});
    QTimer::singleShot(std::chrono::seconds(10), qApp, [weak = std::weak_ptr<InotifyFileSearchIndex>(fileIndex)] {
        if (const auto index = weak.lock())
            index->start();
    });
    auto made = std::make_unique<LauncherController>(LauncherController::Dependencies{
        m_settingsStore.defaults(),
        std::make_unique<GlobalShortcutRegistry>(*m_platform.hotKeys, GlobalShortcutRegistry::signatureFrom("TVLN")),
        &buildLauncherIndex, {}, [panelHook](bool shown) {
            if (*panelHook)
                (*panelHook)(shown);
        },
        {},
        [fileIndex](const QString& text, int limit, const std::atomic<bool>& cancelled) {
            return fileIndex->find(text, limit, cancelled);
        },
        // A dictd server on this computer, when one runs; a word is never sent anywhere else.
        [dictionary = std::make_shared<const LauncherDictionary>()](const QString& word) { return dictionary->definition(word); },
        [] { return DefaultApplicationLookup::system().entryFor({QStringLiteral("x-scheme-handler/dict")}).has_value(); }});
    LauncherController* launcher = made.get();
    launcher->watchApplicationFolders(platform::DesktopEntryIndex::Locations::fromEnvironment().applicationFolders);
    // The day's reference rates, fetched (bounded, at most twice a day) only when a currency is asked for.
    launcher->setRates(std::make_shared<LauncherRates>(m_settingsStore.defaults()));

    platform::ProcessLauncher* processes = m_platform.processLauncher.get();
    platform::ApplicationIdentity* identity = m_platform.applicationIdentity.get();
    platform::Pasteboard* board = m_platform.pasteboard.get();
    // Files and web links go through the kit's checked opener: a program or launcher file is never run
    // by opening it. Applications start from their own entries below.
    std::shared_ptr<LocalItemOpener> opener;
    if (processes) {
        opener = std::make_shared<LocalItemOpener>(
            [](const QUrl& url) {
                return ApplicationLaunchValidator::Application{url, QStringLiteral("Unavailable"), std::nullopt};
            },
            *processes, LocalItemOpener::systemDefaultHandler(), LocalItemOpener::systemHandlerLookup());
    }
    launcher->hooks.launchApplication = [processes, owner = QPointer<LauncherController>(launcher)](const QString& path,
                                                                                                   const QList<QUrl>& urls) {
        if (!processes)
            return;
        // The entry is read on a worker; an address is handed over as one argument of its own. The
        // program starts in the folder the entry's Path names, and not at all when that is missing.
        QFuture<std::expected<DesktopEntryCommand, LocalOpenError>> reading =
            QtConcurrent::run([path] { return DesktopEntryCommand::readToStart(path); });
        thenQueued(reading, QCoreApplication::instance(), [processes, urls, owner](std::expected<DesktopEntryCommand, LocalOpenError> command) {
            if (!command) {
                if (owner)
                    owner->showFailure(command.error().message);
                return;
            }
            QStringList arguments = command->arguments;
            for (const QUrl& url : urls)
                arguments.append(url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded));
            if (const auto started = processes->spawnDetached(command->program, arguments, command->workingDirectory);
                !started && owner)
                owner->showFailure(started.error().message);
        });
    };
    // The application the desktop opens "dict:" links with (GNOME Dictionary and its kin) gets the word in
    // a link of its own, as one argument; without one, the definition found is copied. The associations
    // are read on a worker.
    launcher->hooks.lookUpWord = [owner = QPointer<LauncherController>(launcher)](const QString& word, const QString& definition) {
        QFuture<std::optional<QString>> looking = QtConcurrent::run(
            [] { return DefaultApplicationLookup::system().entryFor({QStringLiteral("x-scheme-handler/dict")}); });
        thenQueued(looking, QCoreApplication::instance(), [owner, word, definition](const std::optional<QString>& entry) {
            if (!owner)
                return;
            const LauncherController::Hooks& hooks = owner->hooks;
            if (!entry) {
                if (hooks.copyText)
                    hooks.copyText(definition);
                return;
            }
            QUrl link;
            link.setScheme(QStringLiteral("dict"));
            link.setHost(QStringLiteral("localhost"));
            link.setPath(QStringLiteral("/d:") + word);
            if (hooks.launchApplication)
                hooks.launchApplication(*entry, {link});
        });
    };
    launcher->hooks.launchDesktopId = [processes, identity](const QString& desktopId) {
        if (!processes || !identity)
            return;
        const std::optional<QStringList> command = identity->launchCommand(desktopId);
        if (command && !command->isEmpty())
            static_cast<void>(processes->spawnDetached(command->first(), command->mid(1),
                                                       identity->launchFolder(desktopId).value_or(QString())));
    };
    platform::Notifications* notifications = m_platform.notifications.get();
    // The panel has closed by the time an action fails: it opens again with the reason, which a
    // notification repeats for a session that shows them.
    const auto tell = [notifications, owner = QPointer<LauncherController>(launcher)](const QString& title, const QString& body) {
        if (owner)
            owner->showFailure(body);
        if (notifications)
            notifications->post({title, body, {}, true});
    };
    launcher->hooks.openUrl = [opener, tell](const QUrl& url) {
        if (!opener)
            return;
        thenQueued(opener->openItem(url), QCoreApplication::instance(), [tell, url](const LocalItemOpening::Outcome& outcome) {
            if (!outcome && outcome.error().kind != LocalOpenError::Kind::cancelled)
                tell(QStringLiteral("Could Not Open"), QStringLiteral("Could not open %1. %2")
                                                           .arg(url.toDisplayString(QUrl::PreferLocalFile), outcome.error().message));
        });
    };
    launcher->hooks.reveal = [opener](const QUrl& url) {
        if (opener && url.isLocalFile())
            static_cast<void>(opener->openItem(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath())));
    };
    launcher->hooks.copyText = [self, board](const QString& text) {
        if (!board || !board->write(platform::Pasteboard::plainTextItem(text)))
            return;
        // The launcher's own copy stays out of clipboard history.
        if (self && self->clipboard() && self->clipboard()->isMonitoring())
            self->clipboard()->takeChangeAsSeen(board->changeCount());
    };
    platform::WindowSystem* windows = m_platform.windowSystem.get();
    platform::RunningApplications* running = m_platform.runningApplications.get();
    platform::KeySender* keys = m_platform.keySender.get();
    const qint64 ownPid = running ? running->current().pid : QCoreApplication::applicationPid();
    launcher->hooks.frontWindow = [windows, running, ownPid]() -> std::optional<LauncherController::Target> {
        const auto window = windows ? windows->activeWindow() : std::nullopt;
        const auto front = running ? running->frontmost() : std::nullopt;
        if (!window || !front || front->pid == ownPid)
            return std::nullopt;
        return LauncherController::Target{*window, front->pid};
    };
    // The other applications' own windows, normal ones first as the window manager stacks them.
    const auto otherWindows = [windows, ownPid] {
        QList<platform::WindowDescription> found;
        if (!windows)
            return found;
        if (auto listed = windows->clientWindows()) {
            for (const platform::WindowDescription& window : *listed) {
                if (window.pid != ownPid && !window.dialog)
                    found.append(window);
            }
        }
        return found;
    };
    launcher->hooks.windows = [otherWindows] {
        QList<LauncherController::Window> listed;
        for (const platform::WindowDescription& window : otherWindows())
            listed.append({window.id, window.pid, window.title, window.ownerName});
        return listed;
    };
    launcher->hooks.runningApplications = [otherWindows, running] {
        QList<LauncherController::RunningApplication> listed;
        if (!running)
            return listed;
        QSet<qint64> withWindows;
        for (const platform::WindowDescription& window : otherWindows())
            withWindows.insert(window.pid);
        for (const platform::RunningApplication& application : running->all()) {
            if (!withWindows.contains(application.pid) || application.terminated)
                continue;
            std::optional<double> startedAt;
            if (application.launchDate)
                startedAt = static_cast<double>(application.launchDate->toMSecsSinceEpoch()) / 1000.0;
            listed.append({application.pid, application.name, startedAt});
        }
        return listed;
    };
    launcher->hooks.activateWindow = [windows](quint32 window) {
        if (windows)
            static_cast<void>(windows->activate(window));
    };
    launcher->hooks.quitApplication = [windows, otherWindows](qint64 pid) {
        // Each window is asked to close as its close button would; the application may ask to save.
        for (const platform::WindowDescription& window : otherWindows()) {
            if (window.pid == pid)
                static_cast<void>(windows->close(window.id));
        }
    };
    launcher->hooks.forceQuitApplication = [handles = m_platform.processHandles.get(), running](qint64 pid,
                                                                                               std::optional<double> startedAt) {
        if (!handles || !running || !startedAt)
            return;
        const auto startOf = [running](qint64 pid) -> std::optional<double> {
            const QList<platform::RunningApplication> all = running->all();
            const auto found = std::ranges::find(all, pid, &platform::RunningApplication::pid);
            if (found == all.end() || !found->launchDate)
                return std::nullopt;
            return static_cast<double>(found->launchDate->toMSecsSinceEpoch()) / 1000.0;
        };
        const auto isOwn = [](qint64 pid) { return QFileInfo(QStringLiteral("/proc/%1").arg(pid)).ownerId() == ::geteuid(); };
        static_cast<void>(forceQuitProcess(*handles, pid, *startedAt, startOf, isOwn));
    };
    launcher->hooks.clipboardRecords = [self](const QString& trimmed, qsizetype limit) {
        QList<LauncherController::ClipboardRecord> records;
        ClipboardController* clipboard = self ? self->clipboard() : nullptr;
        if (!clipboard || !clipboard->isEnabled())
            return records;
        QList<const ClipboardEntry*> matching;
        for (const ClipboardEntry& entry : clipboard->library().entries) {
            if (trimmed.isEmpty() || entry.matches(trimmed))
                matching.append(&entry);
        }
        std::ranges::stable_sort(matching, [](const ClipboardEntry* a, const ClipboardEntry* b) { return a->createdAt > b->createdAt; });
        for (const ClipboardEntry* entry : matching) {
            if (records.size() >= limit)
                break;
            LauncherController::ClipboardRecord record{entry->id, entry->displayTitle(), std::nullopt, std::nullopt};
            if (entry->context && !entry->context->frontmostName.isEmpty())
                record.copiedFrom = entry->context->frontmostName;
            if (const QString* text = entry->payload.asText())
                record.text = *text;
            else if (const QUrl* link = entry->payload.asLink())
                record.text = ClipboardPayload::linkText(*link);
            records.append(std::move(record));
        }
        return records;
    };
    launcher->hooks.pasteClipboardEntry = [self](const QUuid& id, const std::optional<LauncherController::Target>& target) {
        ClipboardController* clipboard = self ? self->clipboard() : nullptr;
        if (!clipboard)
            return;
        const auto& entries = clipboard->library().entries;
        const auto found = std::ranges::find(entries, id, &ClipboardEntry::id);
        if (found == entries.end())
            return;
        // The picker's delivery: the record is copied first, and pasted only when the copy was made and
        // the window the launcher opened over is in front again.
        std::optional<ClipboardPickerController::Target> into;
        if (target)
            into = ClipboardPickerController::Target{target->window, target->pid};
        static_cast<void>(self->clipboardPicker().deliver(*found, ClipboardPickerController::Choice::paste, into));
    };
    launcher->hooks.pasteText = [launcher = QPointer<LauncherController>(launcher), windows, keys, board,
                                 tell](const QString& text, const std::optional<LauncherController::Target>& target) {
        // The answer is never lost: what could not be pasted stays on the clipboard, and the user is told.
        const auto leaveOnClipboard = [launcher, board, text, tell](const QString& reason) {
            const qint64 before = board ? board->changeCount() : 0;
            if (launcher && launcher->hooks.copyText)
                launcher->hooks.copyText(text);
            if (board && board->changeCount() != before)
                tell(QStringLiteral("Answer Copied, Not Pasted"),
                     reason + QStringLiteral(" The answer is on the clipboard: paste it with Ctrl+V."));
            else
                tell(QStringLiteral("Answer Not Pasted"), reason + QStringLiteral(" The clipboard could not be taken either."));
        };
        if (!keys || !board || !target || !keys->canPostKeys()) {
            leaveOnClipboard(QStringLiteral("Keys cannot be sent to other applications in this session."));
            return;
        }
        const auto type = [keys, board, text, window = target->window, leaveOnClipboard] {
            // Typing into whatever came forward instead could send the text to the wrong window.
            if (keys->focusedWindow() != window) {
                leaveOnClipboard(QStringLiteral("The window the launcher opened over did not come back to the front."));
                return;
            }
            auto* typing = new TypedReplacement(*keys, *board);
            TypedReplacement::Request request;
            request.window = window;
            request.text = text;
            // A failure after the text went on the clipboard has put the old contents back: the answer
            // goes on again as an ordinary copy.
            typing->start(request, [typing, leaveOnClipboard](TypedReplacement::Outcome outcome) {
                typing->deleteLater();
                switch (outcome) {
                case TypedReplacement::Outcome::pasted:
                    return;
                case TypedReplacement::Outcome::focusChanged:
                    return leaveOnClipboard(QStringLiteral("Another window came to the front before the answer was pasted."));
                case TypedReplacement::Outcome::modifiersHeld:
                    return leaveOnClipboard(QStringLiteral("A key stayed held, so the answer was not pasted."));
                case TypedReplacement::Outcome::clipboardRefused:
                    return leaveOnClipboard(QStringLiteral("The clipboard could not be taken to paste the answer."));
                case TypedReplacement::Outcome::noPasteKey:
                    return leaveOnClipboard(QStringLiteral("The window has no paste key, so the answer was not pasted."));
                case TypedReplacement::Outcome::notFetched:
                    return leaveOnClipboard(QStringLiteral("The window did not take the answer after the paste key."));
                }
            });
        };
        if (keys->focusedWindow() == target->window) {
            type();
            return;
        }
        if (windows)
            static_cast<void>(windows->activate(target->window));
        TypedReplacement::whenInFront(*keys, target->window, launcher, [type](bool) { type(); });
    };

    // The radial menu's offered commands but the launcher itself.
    launcher->hooks.commands = [] {
        QList<LauncherCommand> commands;
        for (const RadialCommand command : allRadialCommands()) {
            if (command != RadialCommand::launcher && isRadialCommandOffered(command))
                commands.append({radialCommandRawValue(command), radialCommandTitle(command), radialCommandSymbol(command),
                                 radialCommandLabel(command), radialCommandGroup(command)});
        }
        return commands;
    };
    // A window command acts on the window in front: the one the launcher opened over comes back first.
    launcher->hooks.performCommand = [self, windows, keys, tell](const QString& name,
                                                                 const std::optional<LauncherController::Target>& target) {
        const std::optional<RadialCommand> command = radialCommandFromRawValue(name);
        if (!command)
            return;
        const auto perform = [self, command] {
            if (self)
                self->performRadialCommand(*command);
        };
        if (!target || !windows || (keys && keys->focusedWindow() == target->window)) {
            perform();
            return;
        }
        static_cast<void>(windows->activate(target->window));
        // Run on whatever came forward instead, the command would move, close or capture another window.
        if (keys)
            TypedReplacement::whenInFront(*keys, target->window, self, [perform, tell](bool inFront) {
                if (inFront)
                    return perform();
                tell(QStringLiteral("Command Not Run"),
                     QStringLiteral("The window the launcher opened over did not come back to the front, so the "
                                    "command was not run."));
            });
        else
            QTimer::singleShot(std::chrono::milliseconds(150), QCoreApplication::instance(), perform);
    };

    launcher->hooks.snippets = [self] {
        QList<LauncherController::Snippet> listed;
        if (!self || !self->snippetLibrary().isEnabled())
            return listed;
        for (const TextSnippet& snippet : self->snippetLibrary().snippets())
            listed.append({snippet.id, snippet.title, snippet.text, snippet.collection});
        return listed;
    };
    launcher->hooks.useSnippet = [self, launcher = QPointer<LauncherController>(launcher)](
                                     const QUuid& id, const std::optional<LauncherController::Target>& target) {
        if (!self || !launcher)
            return;
        SnippetLibrary& library = self->snippetLibrary();
        const auto found = std::ranges::find(library.snippets(), id, &TextSnippet::id);
        if (found == library.snippets().end())
            return;
        // A snippet that asks for inputs is filled in on the Text page; nothing is pasted now.
        const auto inputs = SnippetTemplate::inputNames(found->text);
        if (inputs && !inputs->isEmpty()) {
            library.requestSnippet(id);
            if (launcher->hooks.openPage)
                launcher->hooks.openPage(TalvornDestination::text);
            return;
        }
        const auto rendered = SnippetTemplate::render(found->text, {}, QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
        if (rendered && launcher->hooks.pasteText)
            launcher->hooks.pasteText(*rendered, target);
    };

    LauncherSystemServices system;
    system.actions = m_platform.systemActions.get();
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // A modal question of our own: logind ends the session at once, it never asks.
        system.confirm = [](const QString& message, const QString& information, const QString& button) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("TALVORN"), message);
            box.setInformativeText(information);
            QPushButton* confirm = box.addButton(button, QMessageBox::AcceptRole);
            box.addButton(QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Cancel);
            box.show();
            box.raise();
            box.activateWindow();
            box.exec();
            return box.clickedButton() == confirm;
        };
    }
    system.launchFirstOf = [processes, identity](const QStringList& desktopIds) {
        if (!processes || !identity)
            return false;
        for (const QString& desktopId : desktopIds) {
            const std::optional<QStringList> command = identity->launchCommand(desktopId);
            if (command && !command->isEmpty())
                return processes
                    ->spawnDetached(command->first(), command->mid(1), identity->launchFolder(desktopId).value_or(QString()))
                    .has_value();
        }
        return false;
    };
    system.openFolder = [opener](const QUrl& folder) {
        if (opener)
            static_cast<void>(opener->openItem(folder));
    };
    system.trashFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
    system.emptyTrash = [trash = m_platform.trash.get()](platform::SystemActions::Done done) {
        if (!trash) {
            done(std::unexpected(platform::PlatformError{QStringLiteral("The Trash is not available in this session.")}));
            return;
        }
        // A full Trash can take long to delete: never on the main thread.
        QFuture<std::expected<int, platform::PlatformError>> emptying = QtConcurrent::run([trash] { return trash->empty(); });
        thenQueued(emptying, qApp, [done = std::move(done)](const std::expected<int, platform::PlatformError>& emptied) {
            if (!emptied) {
                // Launcher commands report nothing; items left in the Trash the user asked to empty must be said.
                auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Empty Trash"), emptied.error().message);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
                done(std::unexpected(emptied.error()));
                return;
            }
            done({});
        });
    };
    system.hideOtherApplications = [windows, otherWindows](std::optional<qint64> keep) {
        for (const platform::WindowDescription& window : otherWindows()) {
            if (!keep || window.pid != *keep)
                static_cast<void>(windows->minimize(window.id));
        }
    };
    system.quitOtherApplications = [windows, otherWindows] {
        // Each window is asked to close as its close button would; applications may ask to save.
        for (const platform::WindowDescription& window : otherWindows())
            static_cast<void>(windows->close(window.id));
    };
    system.openForceQuit = [launcher = QPointer<LauncherController>(launcher)] {
        if (!launcher)
            return;
        launcher->show();
        launcher->setQuery(QStringLiteral("force quit "));
    };
    launcher->hooks.runSystemCommand = [system](LauncherSystemCommand command,
                                                const std::optional<LauncherController::Target>& target) {
        LauncherSystemServices services = system;
        if (target)
            services.target = target->pid;
        // Launcher commands report nothing; a failure only leaves the command undone.
        runSystemCommand(services, command, [](std::expected<void, platform::PlatformError>) {});
    };
    launcher->hooks.runScript = [processes](const QString& path) {
        if (!processes)
            return;
        // A script that is not executable runs through the POSIX shell, its path one argument.
        if (QFileInfo(path).isExecutable())
            static_cast<void>(processes->spawnDetached(path, {}));
        else
            static_cast<void>(processes->spawnDetached(QStringLiteral("/bin/sh"), {path}));
    };
    // The desk tools take a typed line as they are: each is made on first use, as its page makes it.
    launcher->hooks.addNote = [self](const QString& text) {
        if (self)
            static_cast<void>(self->notes().addNote(text));
    };
    launcher->hooks.addTodo = [self](const QString& text) {
        if (self)
            static_cast<void>(self->todo().add(text));
    };
    launcher->hooks.timer = [self](const TimerCommand& command) {
        if (!self)
            return;
        TimerController& timer = self->timer();
        if (const auto* countdown = std::get_if<TimerCommand::Countdown>(&command.value))
            timer.startCountdown(countdown->seconds);
        else if (std::holds_alternative<TimerCommand::Stopwatch>(command.value))
            timer.startStopwatch();
        else if (std::holds_alternative<TimerCommand::Focus>(command.value))
            timer.start();
        else
            timer.stop();
    };
    launcher->hooks.timerRunning = [self] { return self && self->timer().run().has_value(); };
    launcher->onShortcutConfigurationChanged = [self] {
        if (self)
            self->scheduleGlobalShortcutPass();
    };

    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        // Built at the end of start-up, or at the first opening if that comes sooner.
        const auto panel = std::make_shared<QPointer<LauncherPanel>>();
        const auto build = [launcher = QPointer<LauncherController>(launcher), panel,
                            keys = m_platform.hotKeys.get(),
                            windows = m_platform.windowSystem.get()]() -> LauncherPanel* {
            if (!*panel && launcher)
                *panel = LauncherPanel::make(*launcher, keys, windows);
            return *panel;
        };
        *panelHook = [panel, build, activation = m_platform.windowActivation.get()](bool shown) {
            if (!shown) {
                if (*panel)
                    (*panel)->close();
                return;
            }
            if (LauncherPanel* shownPanel = build()) {
                shownPanel->open();
                // Qt asks for the focus with the time of the last event it saw itself, and the hot key
                // reached us on a connection of our own: a window manager that stops focus stealing
                // would keep the focus on the window the user had just gone to. Asked again with the
                // server's time now, the panel gets the keys the user goes on to type.
                if (activation)
                    static_cast<void>(activation->bringForward(quint64(shownPanel->winId()), QString()));
            }
        };
        m_deferredStart.push_back([build] { build(); });
    }
    m_launcher = std::move(made);
    m_launcherShortcutOwner = std::make_shared<LauncherShortcutOwner>(*launcher);
    m_shortcutOwners.push_back(m_launcherShortcutOwner.get());
    scheduleGlobalShortcutPass();
    return *m_launcher;
}

} // namespace talvorn
