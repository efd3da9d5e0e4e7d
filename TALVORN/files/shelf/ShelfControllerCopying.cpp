/*
 * Runs the slower work on Shelf items: copying, opening, revealing and moving to the Trash. The
 * first three take a generation from beginOperation and give their items to resolveThen, which
 * turns file references into paths on the thread pool and comes back on the application's thread,
 * where the result is used only while that generation is current. They end through finishOperation
 * or failItem. moveToTrash takes no generation: it runs its own worker and then updates the Shelf
 * through remove.
 */
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/vocabulary/ShelfFileAccessing.h"
#include "TALVORN/kit/LocalItemOpening.h"
#include "TALVORN/kit/QueuedContinuation.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

// What resolving an operation's items gave: a value per item in order, or the first item that
// failed with its error.
namespace {

// Without a file accessor only references fail, as unavailable; text and links never come through
// here and still resolve.
std::expected<QString, ShelfError> resolvedPath(ShelfFileAccessing* files, const ShelfFileReference& reference) {
    if (!files)
        return std::unexpected(ShelfError::unavailable());
    return files->resolve(reference);
}

} // namespace

// Late answers are tested with this: once m_generation has moved on an older answer no longer
// matches, and a Shelf that is switched off or terminating takes none at all.
bool ShelfController::isCurrent(const QUuid& generation) const {
    return generation == m_generation && m_isEnabled && !m_terminating;
}

// Resolves the items in list order and passes the outcome to then on the application's thread. A
// stopped or outdated run drops its result without calling then, so work that must happen in any
// case can't be placed there.
QFuture<void> ShelfController::resolveThen(const QUuid& generation, const QList<ShelfItem>& items,
                                           std::function<void(ShelfController&, const Resolved&)> then) {
    // The worker, the continuation and m_stop share this flag, so it lives as long as the last of
    // them, and setting it through m_stop reaches both the loop and the final check.
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_stop = stop;
    // References are checked against the disk one after another, away from the main thread: a slow
    // or hung volume never freezes the window.
    QFuture<Resolved> work = QtConcurrent::run([files = m_files, items, stop] {
        Resolved resolved;
        for (const ShelfItem& item : items) {
            // A stop takes effect between items, not during a lookup. The partial result returned
            // here goes unused, because the continuation tests the same flag.
            if (stop->load())
                return resolved;
            if (const QString* text = std::get_if<QString>(&item.payload)) {
                resolved.values.append(*text);
            } else if (const QUrl* link = std::get_if<QUrl>(&item.payload)) {
                resolved.values.append(*link);
            } else {
                const auto path = resolvedPath(files.get(), std::get<ShelfFileReference>(item.payload));
                if (!path) {
                    resolved.failure = std::pair{item.id, path.error()};
                    return resolved;
                }
                resolved.values.append(QUrl::fromLocalFile(*path));
            }
        }
        return resolved;
    });
    QPointer<ShelfController> self(this);
    // Continued on the application: Qt 6.4 asserts when a continuation's context dies first. Queued even
    // when the work has already ended, as it is recorded as the running task below.
    QFuture<void> task = thenQueued(work, QCoreApplication::instance(), [self, generation, stop, then](const Resolved& resolved) {
        if (self && !stop->load() && self->isCurrent(generation))
            then(*self, resolved);
    });
    m_task = task;
    return task;
}

void ShelfController::failItem(const QUuid& generation, const QUuid& item, const QString& error, const QString& message) {
    m_itemErrors.insert(item, error);
    finishOperation(generation, message);
}

platform::Pasteboard::Item ShelfController::pasteboardItem(const QList<CopyValue>& values) {
    QByteArray uriList;
    // This format starts with the verb, copy rather than cut, then has a newline before each URI
    // and none at the end; text/uri-list instead ends each line with CR LF.
    QByteArray copiedFiles = QByteArrayLiteral("copy");
    bool onlyFiles = true;
    QStringList lines;
    for (const CopyValue& value : values) {
        if (const QString* text = std::get_if<QString>(&value)) {
            onlyFiles = false;
            lines.append(*text);
            continue;
        }
        const QUrl& url = std::get<QUrl>(value);
        const QByteArray encoded = url.toEncoded();
        uriList += encoded + "\r\n";
        copiedFiles += '\n' + encoded;
        onlyFiles = onlyFiles && url.isLocalFile();
        lines.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
    }
    platform::Pasteboard::Item item;
    if (!uriList.isEmpty())
        item.entries.append({QStringLiteral("text/uri-list"), uriList});
    // File managers paste only a list that holds files alone.
    if (!uriList.isEmpty() && onlyFiles)
        item.entries.append({QStringLiteral("x-special/gnome-copied-files"), copiedFiles});
    item.entries.append(platform::Pasteboard::plainTextItem(lines.join(QLatin1Char('\n'))).entries);
    return item;
}

std::optional<QFuture<void>> ShelfController::copyItems(const QSet<QUuid>& items, const QUuid& collection,
                                                        platform::Pasteboard& pasteboard) {
    if (!canStartOperation())
        return std::nullopt;
    const auto source = findCollection(m_archive.collections, collection);
    if (source == m_archive.collections.end() || items.isEmpty())
        return std::nullopt;
    const QList<ShelfItem> chosen = chosenItems(*source, items);
    if (chosen.size() < items.size()) {
        m_message = ShelfError::collectionChanged().message;
        publish();
        return std::nullopt;
    }
    const QUuid generation = beginOperation();
    // Copying is all or nothing: one unresolved item leaves the clipboard alone and is the one
    // marked with the error. The pasteboard is held by address, so it has to outlive the run.
    return resolveThen(generation, chosen, [generation, chosen, board = &pasteboard](ShelfController& self, const Resolved& resolved) {
        if (resolved.failure) {
            const QString error = resolved.failure->second.message;
            self.failItem(generation, resolved.failure->first, error, tr("Nothing was copied. %1").arg(error));
            return;
        }
        if (!board->write(pasteboardItem(resolved.values))) {
            self.finishOperation(generation, tr("Copy could not be completed. The clipboard may have changed. Try again."));
            return;
        }
        for (const ShelfItem& item : chosen)
            self.m_itemErrors.remove(item.id);
        self.finishOperation(generation, chosen.size() == 1 ? tr("Item copied.")
                                                            : tr("Copied %1 items in collection order. The receiving app "
                                                                 "decides which formats it accepts.")
                                                                  .arg(chosen.size()));
    });
}

// Waits twice: for the item to be resolved, then for the desktop's answer. The returned future
// covers the first wait and ends once the opener has been asked, so it is no proof that the item
// opened.
std::optional<QFuture<void>> ShelfController::open(const QUuid& item, const QUuid& collection) {
    if (const auto reason = unavailableReason(item, collection)) {
        m_message = *reason;
        publish();
        return std::nullopt;
    }
    // This lookup and the QUrl read further down are unchecked, so they depend on
    // unavailableReason giving a reason for an unknown collection, an unknown item and a text
    // item.
    const auto source = findCollection(m_archive.collections, collection);
    const QList<ShelfItem> chosen = chosenItems(*source, {item});
    const QUuid generation = beginOperation();
    return resolveThen(generation, chosen, [generation, entry = chosen.first()](ShelfController& self, const Resolved& resolved) {
        const auto couldNotOpen = [&](const QString& error) {
            self.failItem(generation, entry.id, error, tr("Could not open %1. %2").arg(entry.title, error));
        };
        if (resolved.failure) {
            couldNotOpen(resolved.failure->second.message);
            return;
        }
        if (!self.m_opener) {
            couldNotOpen(LocalOpenError::noHandler().message);
            return;
        }
        self.m_isOpening = true;
        self.publish();
        QPointer<ShelfController> guard(&self);
        thenQueued(self.m_opener->openItem(std::get<QUrl>(resolved.values.first())), QCoreApplication::instance(),
                   [guard, generation, entry](const LocalItemOpening::Outcome& outcome) {
                       // A cancelled wait or a switched-off Shelf takes no late answer.
                       if (!guard || !guard->isCurrent(generation))
                           return;
                       if (!outcome) {
                           guard->failItem(generation, entry.id, outcome.error().message,
                                           tr("Could not open %1. %2").arg(entry.title, outcome.error().message));
                           return;
                       }
                       guard->m_itemErrors.remove(entry.id);
                       guard->finishOperation(generation, tr("The desktop opened %1.").arg(entry.title));
                   });
    });
}

// Only file references have an original to reveal; text and links return before an operation
// begins.
std::optional<QFuture<void>> ShelfController::revealOriginal(const ShelfItem& item) {
    if (!canStartOperation() || !std::holds_alternative<ShelfFileReference>(item.payload))
        return std::nullopt;
    const QUuid generation = beginOperation();
    return resolveThen(generation, {item}, [generation, id = item.id](ShelfController& self, const Resolved& resolved) {
        if (resolved.failure) {
            const QString error = resolved.failure->second.message;
            self.failItem(generation, id, error, error);
            return;
        }
        if (self.m_reveal)
            self.m_reveal({std::get<QUrl>(resolved.values.first())});
        self.m_itemErrors.remove(id);
        self.finishOperation(generation, tr("Asked the file manager to reveal the original file."));
    });
}

// Items without a file don't count as failures: they leave the collection together with the files
// that reached the Trash, while failed files stay and get an error.
std::optional<QFuture<void>> ShelfController::moveToTrash(const QSet<QUuid>& items, const QUuid& collection) {
    if (!canStartOperation())
        return std::nullopt;
    const auto source = findCollection(m_archive.collections, collection);
    if (source == m_archive.collections.end())
        return std::nullopt;
    const QList<ShelfItem> chosen = chosenItems(*source, items);
    // Only this pass's failures hold an item back.
    for (const ShelfItem& item : chosen)
        m_itemErrors.remove(item.id);
    // When set, m_trash replaces the desktop's Trash. The choice is copied into the worker, which
    // then needs no access to the controller.
    std::function<std::expected<void, QString>(const QString&)> trash = m_trash;
    if (!trash)
        trash = [](const QString& path) -> std::expected<void, QString> {
            if (QFile::moveToTrash(path))
                return {};
            return std::unexpected(tr("Couldn't be moved to the Trash."));
        };
    // The files are looked up and moved on the thread pool; the Shelf stays usable meanwhile.
    QFuture<QList<QUuid>> work = QtConcurrent::run([files = m_files, chosen, trash] {
        QList<QUuid> failed;
        for (const ShelfItem& item : chosen) {
            const ShelfFileReference* reference = std::get_if<ShelfFileReference>(&item.payload);
            if (!reference)
                continue;
            const auto path = resolvedPath(files.get(), *reference);
            if (!path || !trash(*path))
                failed.append(item.id);
        }
        return failed;
    });
    QPointer<ShelfController> self(this);
    // If the Shelf is gone or switched off by now, moved files stay in the Trash and the
    // collection isn't updated.
    return thenQueued(work, QCoreApplication::instance(), [self, chosen, collection](const QList<QUuid>& failed) {
        if (!self || !self->m_isEnabled || self->m_terminating)
            return;
        QSet<QUuid> leaving;
        // With two files and a link where one file fails, leaving holds the other file and the
        // link, moved is 1, and the message reads "1 moved to the Trash, 1 couldn't be."
        qsizetype moved = 0;
        for (const ShelfItem& item : chosen) {
            if (failed.contains(item.id)) {
                self->m_itemErrors.insert(item.id, tr("Couldn't be moved to the Trash."));
                continue;
            }
            leaving.insert(item.id);
            moved += std::holds_alternative<ShelfFileReference>(item.payload) ? 1 : 0;
        }
        // Refused while another operation runs: the files are in the Trash either way.
        static_cast<void>(self->remove(leaving, collection));
        // Written after remove, so this result replaces whatever message that call left.
        if (!failed.isEmpty())
            self->m_message = tr("%1 moved to the Trash, %2 couldn't be.").arg(moved).arg(failed.size());
        else
            self->m_message = moved == 1 ? tr("1 file is in the Trash.") : tr("%1 files are in the Trash.").arg(moved);
        self->publish();
    });
}

} // namespace talvorn
