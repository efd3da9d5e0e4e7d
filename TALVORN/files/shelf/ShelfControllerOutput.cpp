// Adding a tool's finished output to the Shelf: one file item that names the output where it lies,
// after both receipts of the review are checked again, before and after the reference is made.
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/vocabulary/ShelfFileAccessing.h"
#include "TALVORN/files/shelf/ShelfOutputSource.h"
#include "TALVORN/kit/QueuedContinuation.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

QString standardized(const QUrl& url) {
    return QDir::cleanPath(url.toLocalFile());
}

// The output's path as a reference records it: the links among its folders resolved (a Pictures
// folder that is a link to another disk), the output itself not followed, so an output replaced by
// a link still differs. Reads the disk: off the main thread.
QString canonicalOutputPath(const QString& path) {
    const QFileInfo output(path);
    const QString folder = QFileInfo(output.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? path : QDir(folder).filePath(output.fileName());
}

} // namespace

std::expected<QUuid, QString> ShelfController::addOutput(const ShelfOutputReceipt& receipt,
                                                         std::shared_ptr<ShelfOutputSource> source,
                                                         const ShelfOutputDestinationReceipt& destination,
                                                         const std::optional<QUuid>& collection,
                                                         std::function<void()> enable, OutputDone completion) {
    if (!collection)
        return std::unexpected(ShelfOutputError::noCollection().message);
    if (const auto fresh = outputDestinationReceipt(); !fresh)
        return std::unexpected(fresh.error().message);
    if (!source)
        return std::unexpected(ShelfOutputError::sourceChanged().message);
    if (const auto same = source->verify(receipt); !same)
        return std::unexpected(same.error().message);
    if (const auto valid = validateDestination(destination, *collection); !valid)
        return std::unexpected(valid.error().message);
    if (!m_files)
        return std::unexpected(ShelfError::unavailable().message);

    const QUuid generation = beginOperation();
    const QString path = standardized(receipt.output.url);
    QPointer<ShelfController> self(this);
    const auto fail = [self, generation, completion](const QString& error, bool cancelled) {
        if (self && self->m_generation == generation && !self->m_terminating) {
            self->m_isBusy = false;
            self->m_task.reset();
            self->m_message = cancelled ? tr("Adding the output was cancelled. No reference was added.")
                                        : tr("The output was not added. ") + error;
            self->publish();
        }
        if (completion)
            completion(std::unexpected(error));
    };
    struct Looked {
        std::expected<ShelfFileReference, ShelfError> reference;
        std::expected<QString, ShelfError> resolved;
        QString canonical;
    };
    QFuture<Looked> looking = QtConcurrent::run([files = m_files, path] {
        Looked looked{files->makeReference(path), std::unexpected(ShelfError::changed()), canonicalOutputPath(path)};
        if (looked.reference)
            looked.resolved = files->resolve(*looked.reference);
        return looked;
    });
    // Queued even when the look has already ended: it is recorded as the running task here, and the
    // continuation's end or failure clears that.
    m_task = thenQueued(looking, this, [self, generation, receipt, source, destination, collection = *collection, enable,
                                        completion, fail, path](const Looked& looked) {
        // Cancelled, switched off or quitting meanwhile: the Shelf already said so.
        if (!self || self->m_generation != generation || self->m_terminating) {
            if (completion)
                completion(std::unexpected(tr("Operation cancelled. No new items were added or copied.")));
            return;
        }
        if (!looked.reference) {
            fail(looked.reference.error().message, false);
            return;
        }
        const ShelfFileReference& reference = *looked.reference;
        if (!reference.isValid() || reference.isDirectory != receipt.output.directory ||
            QDir::cleanPath(reference.lastKnownPath) != looked.canonical) {
            fail(ShelfError::changed().message, false);
            return;
        }
        if (!looked.resolved) {
            fail(looked.resolved.error().message, false);
            return;
        }
        if (QDir::cleanPath(*looked.resolved) != looked.canonical) {
            fail(ShelfError::changed().message, false);
            return;
        }
        if (const auto same = source->verify(receipt); !same) {
            fail(same.error().message, false);
            return;
        }
        if (const auto valid = self->validateDestination(destination, collection); !valid) {
            fail(valid.error().message, false);
            return;
        }
        QList<ShelfCollection> grown = self->m_archive.collections;
        const auto target = findCollection(grown, collection);
        if (target == grown.end()) {
            fail(ShelfError::collectionChanged().message, false);
            return;
        }
        ShelfItem item{QUuid::createUuid(), receipt.output.url.fileName().left(ShelfItem::titleLimit),
                       reference, self->m_now ? self->m_now() : double(QDateTime::currentSecsSinceEpoch()),
                       std::nullopt};
        if (!item.isValid()) {
            fail(ShelfError::invalidItem().message, false);
            return;
        }
        target->items.append(item);
        if (const auto fits = ShelfArchive{ShelfArchive::currentVersion, grown}.encoded(true); !fits) {
            fail(fits.error().message, false);
            return;
        }
        const QString collectionName = target->name;
        if (!destination.isEnabled && enable)
            enable();
        if (!self || !self->m_isEnabled || self->m_terminating || self->m_generation != generation) {
            fail(ShelfOutputError::destinationChanged().message, false);
            return;
        }
        if (const auto saved = self->save(grown); !saved) {
            fail(saved.error().message, false);
            return;
        }
        self->requestCollection(collection);
        self->finishOperation(generation, tr("Added %1 to %2. The original stays in its current location.")
                                              .arg(item.title, collectionName));
        if (completion)
            completion(collection);
    });
    return generation;
}

} // namespace talvorn
