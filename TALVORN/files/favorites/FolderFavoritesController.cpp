/*
 * Keeps the library of saved and recent folders and runs the slow folder work on a single worker
 * thread. Adding, opening and checking each begin an Operation, hand their work to runOnWorker,
 * and apply the result only while isCurrent accepts the operation. Edits change a copy of
 * m_library and pass it to storeLibrary, which replaces the original only after the write
 * succeeded. followMovedFolders works without an Operation, so it neither shows as busy nor can be
 * cancelled. A stored library that cannot be read puts the controller into recovery, which
 * resetLibrary ends.
 */
#include "TALVORN/files/favorites/FolderFavoritesController.h"

#include "platform/defaults/Defaults.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

using E = FolderFavoritesError;

// The generation ties a late result to the operation that asked for it; the stop source lets
// cancelOperation reach work already on the worker.
struct FolderFavoritesController::Operation {
    QUuid generation;
    std::stop_source stop;
};

namespace {

// Proposes a name for a new entry. The root is called "/", and another path without a last
// component, such as one ending in a slash, is called "Folder".
QString folderName(const QString& path) {
    const QString last = QFileInfo(path).fileName();
    if (last.isEmpty())
        return path == QLatin1String("/") ? QStringLiteral("/") : QStringLiteral("Folder");
    if (perceivedCharacterCount(last) <= SavedFolder::maximumNameLength)
        return last;
    // The limit counts characters as a reader sees them, so the cut is made at grapheme
    // boundaries. Cutting by code units could split an emoji or separate a letter from its accent.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, last);
    for (int i = 0; i < SavedFolder::maximumNameLength; ++i)
        finder.toNextBoundary();
    return last.left(finder.position());
}

} // namespace

FolderFavoritesController::FolderFavoritesController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_defaults(dependencies.defaults), m_access(std::move(dependencies.access)),
      m_openFolder(std::move(dependencies.openFolder)), m_copyText(std::move(dependencies.copyText)) {
    // With one thread, jobs run one after another in the order they were queued, so a check waits
    // behind a search for moved folders.
    m_worker.setMaxThreadCount(1);
    // A new library starts without recents, although the archive type's own default is to remember
    // them.
    m_library.remembersRecents = false;
    const auto stored = m_defaults.value(libraryKey);
    // Nothing stored is the ordinary first start: the empty library is kept and no recovery is
    // needed.
    if (!stored)
        return;
    if (stored->typeId() == QMetaType::QByteArray) {
        if (auto decoded = FolderFavoritesArchive::decode(stored->toByteArray())) {
            m_library = std::move(*decoded);
            return;
        }
    }
    // Reached when the stored value is no byte array or does not decode. The value stays in
    // storage, and ensureReady refuses edits in this state, so an ordinary edit cannot overwrite
    // it.
    m_needsRecovery = true;
    m_message = errorDescription(E::invalidLibrary);
}

// The stop request comes first so that a running operation can end early and shorten the wait. A
// search for moved folders has no stop source and runs to its end.
FolderFavoritesController::~FolderFavoritesController() {
    if (m_operation)
        m_operation->stop.request_stop();
    // A resolve on a network share gives up on its own; the worker is waited for here.
    m_worker.waitForDone();
}

void FolderFavoritesController::setMessage(std::optional<QString> message) {
    if (m_message == message)
        return;
    m_message = std::move(message);
    Q_EMIT messageChanged();
}

// Signal receivers are told before the optional callback, and both see the state already set by
// the caller.
void FolderFavoritesController::notifyState() {
    Q_EMIT stateChanged();
    if (onStateChanged)
        onStateChanged();
}

void FolderFavoritesController::setBusy(bool busy) {
    m_busy = busy;
}

// Passing nullopt removes the entry, so the folder counts as not yet checked.
void FolderFavoritesController::setAvailability(const QUuid& id, std::optional<QString> text) {
    if (text)
        m_availability.insert(id, *text);
    else
        m_availability.remove(id);
    Q_EMIT availabilityChanged();
}

void FolderFavoritesController::setEnabled(bool on) {
    // Only the change from off to on starts a search; enabling twice does not queue a second one.
    // m_enabled must be set before the search, which returns at once while disabled.
    const bool turnedOn = on && !m_enabled;
    m_enabled = on;
    if (turnedOn)
        followMovedFolders();
    if (!on) {
        // Turning off drops the running operation and what was learned about the folders, so
        // nothing old is shown when it is turned on again.
        cancelOperation();
        m_availability.clear();
        m_requestedFolderID.reset();
        Q_EMIT availabilityChanged();
    }
    notifyState();
}

// Disabled outranks failed, and failed outranks active.
ModuleRuntimeState FolderFavoritesController::runtimeState() const {
    if (!m_enabled)
        return ModuleRuntimeState::disabled;
    if (m_needsRecovery)
        return ModuleRuntimeState::failed;
    return m_busy ? ModuleRuntimeState::active : ModuleRuntimeState::ready;
}

void FolderFavoritesController::requestFolder(const QUuid& id) {
    if (!m_enabled)
        return;
    for (const SavedFolder& folder : m_library.folders) {
        if (folder.id == id) {
            m_requestedFolderID = id;
            // A new value for each request lets a repeated request for the same folder be told
            // from the first.
            m_requestGeneration = QUuid::createUuid();
            Q_EMIT folderRequested();
            return;
        }
    }
}

// Busy is set and the old message cleared before the state is announced. The returned pointer is
// kept by the callbacks, so the Operation outlives the reset of m_operation.
std::shared_ptr<FolderFavoritesController::Operation> FolderFavoritesController::beginOperation() {
    m_generation = QUuid::createUuid();
    m_operation = std::make_shared<Operation>(Operation{m_generation, {}});
    setBusy(true);
    setMessage(std::nullopt);
    notifyState();
    return m_operation;
}

// Refuses results that come after a cancel, after a newer operation began, or while the controller
// is disabled.
bool FolderFavoritesController::isCurrent(const Operation& operation) const {
    return operation.generation == m_generation && m_enabled && !operation.stop.stop_requested();
}

// Does nothing for an operation that is no longer current, so a late result cannot clear the busy
// state of a newer one. Call it last: afterwards another operation may start.
void FolderFavoritesController::finishOperation(const Operation& operation, const QString& text) {
    if (!isCurrent(operation))
        return;
    setMessage(text);
    setBusy(false);
    m_operation.reset();
    notifyState();
}

void FolderFavoritesController::cancelOperation() {
    // The new generation makes results already on their way fail isCurrent, even when the worker
    // finished before it saw the stop request.
    m_generation = QUuid::createUuid();
    if (m_operation)
        m_operation->stop.request_stop();
    m_operation.reset();
    // Remembered before busy is cleared, so the message appears only if something was really
    // running.
    const bool wasBusy = m_busy;
    setBusy(false);
    if (wasBusy)
        setMessage(QStringLiteral("Operation cancelled."));
    notifyState();
}

// Guards the edits that run at once. Busy is reported as disabled too, so callers cannot tell the
// two apart by the error.
std::expected<void, FolderFavoritesError> FolderFavoritesController::ensureReady() const {
    if (!m_enabled || m_busy)
        return std::unexpected(E::disabled);
    if (m_needsRecovery)
        return std::unexpected(E::invalidLibrary);
    return {};
}

// The order keeps memory and storage in step: check and encode, write, then replace m_library and
// announce it. Any failure leaves the current library as it was. A refused write is reported as
// libraryFull.
std::expected<void, FolderFavoritesError> FolderFavoritesController::storeLibrary(const FolderFavoritesArchive& archive) {
    const auto bytes = archive.encoded();
    if (!bytes)
        return std::unexpected(bytes.error());
    if (!m_defaults.setValue(libraryKey, *bytes))
        return std::unexpected(E::libraryFull);
    m_library = archive;
    Q_EMIT libraryChanged();
    return {};
}

template <typename Result>
void FolderFavoritesController::runOnWorker(std::function<Result(std::stop_token)> work, std::shared_ptr<Operation> operation,
                                            std::function<void(Result)> apply) {
    // The worker gets only the token, so it can notice a stop request but cannot make one.
    const std::stop_token token = operation->stop.get_token();
    auto* watcher = new QFutureWatcher<Result>(this);
    // Connected before setFuture, so that even a job that ends at once is reported. With this as
    // context, apply runs on the controller's thread and may touch its members.
    connect(watcher, &QFutureWatcher<Result>::finished, this, [watcher, apply = std::move(apply)] {
        // Deletion waits for the event loop, so reading the result on the next line is still
        // valid.
        watcher->deleteLater();
        apply(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&m_worker, [work = std::move(work), token] { return work(token); }));
}

// Saves a new folder, or with relinking points an existing entry at another folder. True means
// only that the work has begun; success or failure appears later as the message.
bool FolderFavoritesController::addFolder(const QString& path, const std::optional<SavedFolder>& relinking) {
    if (!canStartOperation())
        return false;
    auto operation = beginOperation();
    std::shared_ptr<FolderAccessing> access = m_access;
    using Made = std::expected<SavedFolderReference, E>;
    runOnWorker<Made>([access, path](std::stop_token stop) { return access->makeReference(path, stop); }, operation,
                      [this, operation, path, relinking](Made made) {
                          if (!made) {
                              // A cancelled result needs no ending here, since cancelOperation has
                              // already cleared busy and set its own message.
                              if (made.error() != E::cancelled)
                                  finishOperation(*operation, errorDescription(made.error()));
                              return;
                          }
                          if (!isCurrent(*operation))
                              return;
                          // The copy is taken now and not when the work began, so edits stored in
                          // the meantime are kept.
                          FolderFavoritesArchive next = m_library;
                          const auto fail = [&](E error) { finishOperation(*operation, errorDescription(error)); };
                          if (!relinking) {
                              // Folders are compared by identity, not path, so a saved folder is
                              // recognised even after it was moved or picked through a link.
                              for (const SavedFolder& saved : next.folders)
                                  if (saved.reference.identity == made->identity)
                                      return finishOperation(*operation, QStringLiteral("This folder is already saved."));
                              // With 100 folders saved the next one is refused here, before
                              // storeLibrary would reject the list of 101 as invalid.
                              if (next.folders.size() >= FolderFavoritesArchive::maximumFolders)
                                  return fail(E::libraryFull);
                              next.folders.append(SavedFolder{QUuid::createUuid(), folderName(made->lastKnownPath),
                                                              SavedFolderKind::favorite, *made, std::nullopt});
                          } else {
                              // The whole entry is compared, not its id alone, so a rename or
                              // another change since the relink began makes it stale.
                              const qsizetype index = next.folders.indexOf(*relinking);
                              if (index < 0)
                                  return fail(E::staleEdit);
                              // Another entry may already stand for the chosen folder; two entries
                              // with one identity would break the archive's rules.
                              for (const SavedFolder& saved : next.folders)
                                  if (saved.id != relinking->id && saved.reference.identity == made->identity)
                                      return fail(E::staleEdit);
                              // Only the reference changes: id, name, kind and last opening stay
                              // with the entry.
                              next.folders[index].reference = *made;
                              setAvailability(relinking->id, std::nullopt);
                          }
                          if (const auto stored = storeLibrary(next); !stored)
                              return fail(stored.error());
                          finishOperation(*operation, relinking ? QStringLiteral("Folder relinked.") : QStringLiteral("Folder saved."));
                      });
    return true;
}

// Resolves the folder on the worker, then opens it, opens its parent or copies its path on the
// controller's thread. The entry must equal a saved or recent one, so a caller holding an outdated
// copy gets false.
bool FolderFavoritesController::openFolder(const SavedFolder& folder, FolderOpenAction action) {
    if (!canStartOperation())
        return false;
    if (!m_library.folders.contains(folder) && !m_library.recents.contains(folder))
        return false;
    auto operation = beginOperation();
    std::shared_ptr<FolderAccessing> access = m_access;
    // resolved keeps the folder's own path for applyOpened, while target is the path to act on.
    // They differ for openParent: /data/a resolves to /data/a, and the target is /data.
    struct Found {
        std::expected<QString, E> resolved;
        QString target;
    };
    runOnWorker<Found>(
        [access, folder, action](std::stop_token stop) {
            Found found{access->resolve(folder.reference, stop), {}};
            if (!found.resolved)
                return found;
            found.target = *found.resolved;
            if (action == FolderOpenAction::openParent) {
                found.target = QFileInfo(*found.resolved).path();
                // The folder above must itself be a folder one could save.
                if (const auto parent = access->makeReference(found.target, stop); !parent)
                    found.resolved = std::unexpected(parent.error());
            }
            return found;
        },
        operation,
        [this, operation, folder, action](Found found) {
            if (!found.resolved) {
                // Cancellation is not the folder's fault, so it leaves no mark on its
                // availability.
                if (found.resolved.error() != E::cancelled && isCurrent(*operation)) {
                    setAvailability(folder.id, errorDescription(found.resolved.error()));
                    finishOperation(*operation, errorDescription(found.resolved.error()));
                }
                return;
            }
            if (!isCurrent(*operation))
                return;
            // An entry that was found but could not be opened or copied also shows the error in
            // its availability.
            const auto fail = [&](E error) {
                setAvailability(folder.id, errorDescription(error));
                finishOperation(*operation, errorDescription(error));
            };
            QString text;
            if (action == FolderOpenAction::copyPath) {
                if (!m_copyText || !m_copyText(found.target))
                    return fail(E::copyFailed);
                text = QStringLiteral("Folder path copied.");
            } else {
                if (!m_openFolder || !m_openFolder(found.target))
                    return fail(E::openFailed);
                text = QStringLiteral("Opened in the file manager.");
            }
            // Only opening the folder itself counts as a visit; copying the path or opening the
            // parent leaves date and recents alone.
            if (action == FolderOpenAction::open)
                applyOpened(folder, *found.resolved);
            finishOperation(*operation, text);
            setAvailability(folder.id, availableText);
        });
    return true;
}

// Records a visit in the saved entry and at the head of the recents. Without a matching saved
// entry, the recent copy is built from the folder that was passed in.
void FolderFavoritesController::applyOpened(const SavedFolder& folder, const QString& resolvedPath) {
    FolderFavoritesArchive next = m_library;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    SavedFolder opened = folder;
    opened.lastOpened = now;
    opened.reference.lastKnownPath = resolvedPath;
    // Only the date and path of the saved entry change, and only while it still names this folder:
    // an older recent copy must never undo a rename, a change of kind or a relink.
    for (SavedFolder& saved : next.folders) {
        if (saved.id != folder.id)
            continue;
        if (saved.reference.identity == folder.reference.identity) {
            // The saved entry gets the date, and the recent copy takes over its current name and
            // kind. The new path goes into the recent copy here; followMovedFolders later renews
            // the saved reference.
            saved.lastOpened = now;
            opened = saved;
            opened.reference.lastKnownPath = resolvedPath;
        }
        break;
    }
    // With recents switched off the list must stay empty, or the archive would no longer be valid.
    if (next.remembersRecents) {
        // Removing the old entry first keeps one entry per folder. Opening a new folder with 20
        // recents makes 21 and drops the last; opening one already listed only moves it to the
        // front.
        next.recents.removeIf([&](const SavedFolder& recent) { return recent.reference.identity == folder.reference.identity; });
        next.recents.prepend(opened);
        while (next.recents.size() > FolderFavoritesArchive::maximumRecents)
            next.recents.removeLast();
    }
    (void)storeLibrary(next);
    // Found away from its saved path: the whole reference follows it, not the shown path alone.
    if (resolvedPath != folder.reference.lastKnownPath)
        followMovedFolders();
}

// Resolves each saved folder and replaces the whole availability table with the results. Recents
// are not looked up themselves.
bool FolderFavoritesController::checkAvailability() {
    if (!canStartOperation())
        return false;
    // The worker gets its own list, so m_library can change on the controller's thread while the
    // check runs.
    const QList<SavedFolder> folders = m_library.folders;
    auto operation = beginOperation();
    std::shared_ptr<FolderAccessing> access = m_access;
    struct Checked {
        QHash<QUuid, QString> availability;
        MovedReferences moved;
    };
    using Results = std::optional<Checked>;
    runOnWorker<Results>(
        [access, folders](std::stop_token stop) -> Results {
            Checked checked;
            QHash<QUuid, QString> resolvedPaths;
            for (const SavedFolder& folder : folders) {
                const auto resolved = access->resolve(folder.reference, stop);
                // A cancelled check gives no result at all, so a half-finished table never
                // replaces the old one.
                if (!resolved && resolved.error() == E::cancelled)
                    return std::nullopt;
                checked.availability.insert(folder.id, resolved ? availableText : errorDescription(resolved.error()));
                if (resolved)
                    resolvedPaths.insert(folder.id, *resolved);
                if (stop.stop_requested())
                    return std::nullopt;
            }
            // Uses the paths just found, so moved folders are followed without resolving them a
            // second time.
            checked.moved = movedReferences(*access, folders, resolvedPaths, stop);
            return checked;
        },
        operation,
        [this, operation, count = folders.size()](Results results) {
            if (!results || !isCurrent(*operation))
                return;
            m_availability = results->availability;
            Q_EMIT availabilityChanged();
            applyMoved(results->moved);
            finishOperation(*operation, count == 1 ? QStringLiteral("Checked 1 saved location.")
                                                   : QStringLiteral("Checked %1 saved locations.").arg(count));
        });
    return true;
}

// Runs on the worker and uses only its arguments. Folders that were not found, are still at their
// last known path, or come after a stop request are passed over.
FolderFavoritesController::MovedReferences FolderFavoritesController::movedReferences(
    FolderAccessing& access, const QList<SavedFolder>& folders, const QHash<QUuid, QString>& resolved, std::stop_token stop) {
    MovedReferences moved;
    for (const SavedFolder& folder : folders) {
        const auto path = resolved.constFind(folder.id);
        if (path == resolved.cend() || *path == folder.reference.lastKnownPath || stop.stop_requested())
            continue;
        // The reference is made again where the folder is now, and kept only for the same folder.
        const auto fresh = access.makeReference(*path, stop);
        if (fresh && fresh->identity == folder.reference.identity)
            moved.insert(folder.id, *fresh);
    }
    return moved;
}

// Writes the renewed references into saved folders and recents in one store. Being disabled or in
// recovery since the work began drops them.
void FolderFavoritesController::applyMoved(const MovedReferences& moved) {
    if (moved.isEmpty() || !m_enabled || m_needsRecovery)
        return;
    FolderFavoritesArchive next = m_library;
    bool changed = false;
    // Id and identity must both match. After a relink the id is the same but the identity differs,
    // so the user's choice stays.
    const auto follow = [&](SavedFolder& saved) {
        const auto fresh = moved.constFind(saved.id);
        // Only an entry that still names this folder: a relink or an edit since then wins.
        if (fresh != moved.cend() && saved.reference.identity == fresh->identity && saved.reference != *fresh) {
            saved.reference = *fresh;
            changed = true;
        }
    };
    std::ranges::for_each(next.folders, follow);
    std::ranges::for_each(next.recents, follow);
    // Without a change nothing is written, so no libraryChanged is sent for nothing.
    if (changed)
        (void)storeLibrary(next);
}

// Searches in the background for folders that moved and marks those that cannot be found. Called
// when the controller is enabled and after a folder was opened away from its last known path.
void FolderFavoritesController::followMovedFolders() {
    if (!m_enabled || m_needsRecovery || m_library.folders.isEmpty())
        return;
    const QList<SavedFolder> folders = m_library.folders;
    std::shared_ptr<FolderAccessing> access = m_access;
    struct Followed {
        MovedReferences moved;
        QHash<QUuid, E> missing;
    };
    auto* watcher = new QFutureWatcher<Followed>(this);
    connect(watcher, &QFutureWatcher<Followed>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const Followed followed = watcher->result();
        // A folder gone since it was saved says so on every card at once, not only when clicked.
        bool changed = false;
        // Adds only what is not yet known: an availability already shown is kept, and a folder
        // removed during the search gets none.
        for (auto it = followed.missing.cbegin(); it != followed.missing.cend(); ++it)
            if (m_enabled && !m_availability.contains(it.key())
                && std::ranges::find(m_library.folders, it.key(), &SavedFolder::id) != m_library.folders.cend()) {
                m_availability.insert(it.key(), errorDescription(it.value()));
                changed = true;
            }
        if (changed)
            Q_EMIT availabilityChanged();
        applyMoved(followed.moved);
    });
    // The empty stop token never asks for a stop, so disabling does not end the search. A result
    // that arrives while the controller is disabled is dropped by the checks in the callback.
    watcher->setFuture(QtConcurrent::run(&m_worker, [access, folders] {
        Followed followed;
        QHash<QUuid, QString> resolvedPaths;
        for (const SavedFolder& folder : folders) {
            const auto resolved = access->resolve(folder.reference, {});
            if (resolved)
                resolvedPaths.insert(folder.id, *resolved);
            else if (resolved.error() != E::cancelled)
                followed.missing.insert(folder.id, resolved.error());
        }
        followed.moved = movedReferences(*access, folders, resolvedPaths, {});
        return followed;
    }));
}

// Replaces the entry equal to original with edited, at the same position. If it has changed since
// the caller read it, even only its last opening, the edit is refused as stale.
std::expected<void, FolderFavoritesError> FolderFavoritesController::updateFolder(const SavedFolder& edited,
                                                                                  const SavedFolder& original) {
    if (auto ready = ensureReady(); !ready)
        return ready;
    if (edited.id != original.id)
        return std::unexpected(E::staleEdit);
    FolderFavoritesArchive next = m_library;
    const qsizetype index = next.folders.indexOf(original);
    if (index < 0)
        return std::unexpected(E::staleEdit);
    next.folders[index] = edited;
    return storeLibrary(next);
}

// Removes the folder from both lists, since its recent entry carries the same id. An unknown id
// also succeeds and stores the library as it was.
std::expected<void, FolderFavoritesError> FolderFavoritesController::removeFolder(const QUuid& id) {
    if (auto ready = ensureReady(); !ready)
        return ready;
    FolderFavoritesArchive next = m_library;
    next.folders.removeIf([&](const SavedFolder& folder) { return folder.id == id; });
    next.recents.removeIf([&](const SavedFolder& folder) { return folder.id == id; });
    // Availability and message change only after the store succeeded, so a failed removal does not
    // look done.
    if (auto stored = storeLibrary(next); !stored)
        return stored;
    setAvailability(id, std::nullopt);
    setMessage(QStringLiteral("Saved location removed. The folder is unchanged."));
    return {};
}

std::expected<void, FolderFavoritesError> FolderFavoritesController::setRemembersRecents(bool on) {
    if (auto ready = ensureReady(); !ready)
        return ready;
    FolderFavoritesArchive next = m_library;
    next.remembersRecents = on;
    // An archive that does not remember recents but still holds some is invalid and could not be
    // stored.
    if (!on)
        next.recents.clear();
    return storeLibrary(next);
}

// Empties the list but keeps remembering, so the next opening starts it again.
std::expected<void, FolderFavoritesError> FolderFavoritesController::clearRecents() {
    if (auto ready = ensureReady(); !ready)
        return ready;
    FolderFavoritesArchive next = m_library;
    next.recents.clear();
    return storeLibrary(next);
}

// Starts over with an empty library. It does not use ensureReady, because that refuses in
// recovery, the very state this must be able to end.
std::expected<void, FolderFavoritesError> FolderFavoritesController::resetLibrary() {
    if (!m_enabled || m_busy)
        return std::unexpected(E::disabled);
    // The old value is copied to the recovery key before storeLibrary writes over the library key;
    // in the other order there would be nothing left to copy.
    if (const auto stored = m_defaults.value(libraryKey))
        (void)m_defaults.setValue(recoveryKey, *stored);
    FolderFavoritesArchive empty;
    empty.remembersRecents = false;
    if (auto stored = storeLibrary(empty); !stored)
        return stored;
    // Cleared only after the empty library was stored, so a failed reset leaves the controller in
    // recovery.
    m_needsRecovery = false;
    m_availability.clear();
    Q_EMIT availabilityChanged();
    setMessage(QStringLiteral("Saved locations reset. Original folders are unchanged."));
    notifyState();
    return {};
}

// During recovery the unreadable data still lies under the library key; otherwise the recovery key
// is read, where resetLibrary puts its copy.
std::optional<QByteArray> FolderFavoritesController::savedDataForRecovery() const {
    return m_defaults.data(m_needsRecovery ? libraryKey : recoveryKey);
}

// With home /home/user, the path /home/user/Docs becomes ~/Docs and /home/user itself becomes ~.
// An empty home or "/" shortens nothing.
QString FolderFavoritesController::abbreviatedPath(const QString& path, const QString& home) {
    if (home.isEmpty() || home == QLatin1String("/") || !path.startsWith(home))
        return path;
    if (path.size() == home.size())
        return QStringLiteral("~");
    // The prefix must end at a folder boundary: /home/user2 also starts with /home/user but is
    // another folder and stays as it is.
    if (path[home.size()] != QLatin1Char('/'))
        return path;
    return QLatin1Char('~') + path.mid(home.size());
}

} // namespace talvorn
