/*
 * Holds an opened picture with its edit layers and frame, and turns them into the pictures shown
 * and saved. An edit records the former state for undo, changes the state and calls render, which
 * gives it a new revision and hands a snapshot to a single worker thread. Results return through
 * the application object and are dropped when their revision is no longer current. PNG bytes are
 * made only when somebody waits for them through settledRender, as save does. Opening and saving
 * use the same worker, so they queue with the renders.
 */
#include "TALVORN/capture/editor/CaptureDocument.h"

#include "TALVORN/capture/editor/CaptureProject.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "TALVORN/kit/QueuedContinuation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

using E = ScreenshotError::Kind;

// A snapshot the worker can read while the document goes on changing. The flag is shared and
// atomic because the main thread sets it while the worker polls it.
struct CaptureDocument::RenderJob {
    QUuid revision;
    QImage original;
    CaptureDocumentState state;
    std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
};

CaptureDocument::CaptureDocument(QObject* parent) : QObject(parent), m_thread(std::make_unique<QThreadPool>()) {
    // One thread makes renders, encodings, opens and saves run one after another, in the order
    // they were queued.
    m_thread->setMaxThreadCount(1);
}

// Cancelling first lets a running render stop at its next check, so the wait is short for it; a
// save or an open already queued is still carried out. Continuations that arrive later find their
// QPointer null and do nothing.
CaptureDocument::~CaptureDocument() {
    *m_alive = false;
    if (m_job)
        *m_job->cancelled = true;
    m_thread->waitForDone();
}

void CaptureDocument::setIssue(const std::optional<QString>& issue) {
    if (m_issue == issue)
        return;
    m_issue = issue;
    emit issueChanged();
}

// The end of rendering also answers those waiting for the finished picture, so results, failure
// flag and issue have to be in place before this is called with false.
void CaptureDocument::setRendering(bool rendering) {
    if (m_isRendering == rendering)
        return;
    m_isRendering = rendering;
    emit isRenderingChanged();
    if (!rendering)
        settle();
}

// Takes the state from before the change, so callers record first and modify afterwards. A new
// edit drops the redo steps, and beyond undoLimit the oldest undo step goes.
void CaptureDocument::recordUndo(const CaptureDocumentState& state) {
    m_undo.append(state);
    while (m_undo.size() > undoLimit)
        m_undo.removeFirst();
    m_redo.clear();
    emit historyChanged();
}

void CaptureDocument::addLayer(const ScreenshotEdit& operation, const QString& title) {
    if (!m_original)
        return;
    // Checked before recordUndo, so a refused layer leaves neither an undo step nor a cleared redo
    // list.
    if (m_layers.size() >= layerLimit) {
        setIssue(layerLimitMessage);
        return;
    }
    recordUndo(state());
    m_layers.append(CaptureLayer{QUuid::createUuid(), title, operation, true});
    emit layersChanged();
    render();
}

namespace {

qsizetype indexOf(const QList<CaptureLayer>& layers, const QUuid& id) {
    for (qsizetype i = 0; i < layers.size(); ++i)
        if (layers[i].id == id)
            return i;
    return -1;
}

} // namespace

void CaptureDocument::removeLayer(const QUuid& id) {
    // An unknown id returns before anything is recorded, otherwise undo would gain a step that
    // changes nothing. toggleLayer and moveLayer do the same.
    if (indexOf(m_layers, id) < 0)
        return;
    recordUndo(state());
    m_layers.removeIf([&](const CaptureLayer& l) { return l.id == id; });
    emit layersChanged();
    render();
}

void CaptureDocument::toggleLayer(const QUuid& id) {
    const qsizetype index = indexOf(m_layers, id);
    if (index < 0)
        return;
    recordUndo(state());
    m_layers[index].visible = !m_layers[index].visible;
    emit layersChanged();
    render();
}

// Swaps two layers instead of shifting those between: in A, B, C an offset of 2 on A gives C, B,
// A. With an offset of 1 or -1 it is a plain move by one place. A target outside the list changes
// nothing.
void CaptureDocument::moveLayer(const QUuid& id, int offset) {
    const qsizetype index = indexOf(m_layers, id);
    if (index < 0)
        return;
    const qsizetype target = index + offset;
    if (target < 0 || target >= m_layers.size())
        return;
    recordUndo(state());
    m_layers.swapItemsAt(index, target);
    emit layersChanged();
    render();
}

void CaptureDocument::undo() {
    if (m_undo.isEmpty())
        return;
    const CaptureDocumentState taken = m_undo.takeLast();
    // state() still gives the present state here, which is what redo has to bring back; after
    // restore it would be the wrong one.
    m_redo.append(state());
    restore(taken);
    emit historyChanged();
}

void CaptureDocument::redo() {
    if (m_redo.isEmpty())
        return;
    const CaptureDocumentState taken = m_redo.takeLast();
    m_undo.append(state());
    restore(taken);
    emit historyChanged();
}

// While m_restoring is set, setFrame takes the frame without an undo step and without rendering.
// Layers and frame are thus both in place before the single render at the end.
void CaptureDocument::restore(const CaptureDocumentState& state) {
    m_restoring = true;
    setLayers(state.layers);
    setFrame(state.frame);
    m_restoring = false;
    render();
}

void CaptureDocument::setLayers(const QList<CaptureLayer>& layers) {
    if (m_layers == layers)
        return;
    m_layers = layers;
    emit layersChanged();
}

// Outside a restore this is an edit of its own, with an undo step and a render. An unchanged frame
// is ignored, and one that is not valid is refused before the history is touched.
void CaptureDocument::setFrame(const ScreenshotFrame& frame) {
    if (m_restoring) {
        if (m_frame != frame) {
            m_frame = frame;
            emit frameChanged();
        }
        return;
    }
    if (frame == m_frame)
        return;
    if (!frame.isValid()) {
        // Controls that moved spring back to the frame kept.
        emit frameChanged();
        return;
    }
    recordUndo({m_layers, m_frame});
    m_frame = frame;
    emit frameChanged();
    render();
}

// Replaces whatever render is pending. The new revision is set even without a picture, so a result
// still on its way no longer matches. Clearing m_encoded matters because those bytes belong to the
// former state, and settle would hand them out.
void CaptureDocument::render() {
    if (m_job)
        *m_job->cancelled = true;
    m_job.reset();
    m_revision = QUuid::createUuid();
    if (!m_original)
        return;
    auto job = std::make_shared<RenderJob>();
    job->revision = m_revision;
    job->original = m_originalSurface;
    job->state = state();
    m_job = job;
    m_encoded.reset();
    m_renderFailed = false;
    setIssue(std::nullopt);
    setRendering(true);
    // Edits that follow each other within renderDelay cancel the job before its work begins, so a
    // dragged slider does not render each step. With this as context the timer dies with the
    // document.
    QTimer::singleShot(renderDelay, this, [this, job] {
        if (!*job->cancelled)
            startRender(job);
    });
}

namespace {

CapturePictureInfo infoOf(const QImage& bitmap, const QString& name) {
    return {name, bitmap.width(), bitmap.height()};
}

} // namespace

// The worker's function uses the job and its flag, never the document, which may change or be
// destroyed meanwhile. Visible layers are applied first, in list order, and the frame goes around
// the result.
void CaptureDocument::startRender(std::shared_ptr<RenderJob> job) {
    const auto cancelled = job->cancelled;
    const ArchiveCancellation check = [cancelled] { return cancelled->load(); };
    QPointer<CaptureDocument> self(this);
    thenQueued(QtConcurrent::run(m_thread.get(),
                                 [job, check]() -> std::expected<CaptureRender, ScreenshotError> {
                                     // Hidden layers cost nothing; the picture stays decoded from edit to edit and is
                                     // encoded only when it leaves the editor.
                                     QList<ScreenshotEdit> edits;
                                     for (const CaptureLayer& layer : job->state.layers)
                                         if (layer.visible)
                                             edits.append(layer.operation);
                                     auto edited = ScreenshotEngine::renderEditsOnSurface(job->original, edits, check);
                                     if (!edited)
                                         return std::unexpected(edited.error());
                                     if (check())
                                         return std::unexpected(ScreenshotEngine::cancellation());
                                     CaptureRender done;
                                     done.editedBitmap = *edited;
                                     // True when no visible layer and no frame changes the
                                     // picture; finishRender can then reuse the original's PNG
                                     // instead of encoding again. Hidden layers do not count
                                     // against it.
                                     done.untouched = edits.isEmpty() && job->state.frame.isPlain();
                                     if (job->state.frame.isPlain()) {
                                         // QImage shares its pixels between copies, so the framed
                                         // picture costs no second buffer here.
                                         done.framedBitmap = done.editedBitmap;
                                         return done;
                                     }
                                     ScreenshotEdit frame;
                                     frame.kind = ScreenshotEdit::Kind::frame;
                                     frame.frame = job->state.frame;
                                     auto framed = ScreenshotEngine::renderEditsOnSurface(*edited, {frame}, check);
                                     if (!framed)
                                         return std::unexpected(framed.error());
                                     if (check())
                                         return std::unexpected(ScreenshotEngine::cancellation());
                                     done.framedBitmap = *framed;
                                     return done;
                                 }),
        QCoreApplication::instance(), [self, job](const std::expected<CaptureRender, ScreenshotError>& result) {
            if (self)
                self->finishRender(job, result);
        });
}

void CaptureDocument::finishRender(
    const std::shared_ptr<RenderJob>& job,
    const std::expected<CaptureRender, ScreenshotError>& result) {
    // The job may have ended before its cancellation was noticed. Its result must not replace the
    // newer state, nor end the rendering that the newer job has begun.
    if (job->revision != m_revision)
        return;
    if (!result && result.error().cancelled)
        return;
    m_job.reset();
    if (result) {
        const QString name = m_original ? m_original->name : QString();
        m_image = infoOf(result->editedBitmap, name);
        m_rendered = infoOf(result->framedBitmap, name);
        m_imageBitmap = result->editedBitmap;
        m_renderedBitmap = result->framedBitmap;
        if (result->untouched && m_original)
            m_encoded = m_original;
        emit imageChanged();
        emit renderedChanged();
    } else {
        m_renderFailed = true;
        setIssue(result.error().message);
    }
    // Comes last because it runs settle, which reads the failure flag, the bitmaps and m_encoded
    // set above.
    setRendering(false);
}

// Answers the waiting callers once nothing renders. If the picture is there but not its PNG,
// encoding starts first and calls back here when it ends. After a failure, or without a picture,
// they get none.
void CaptureDocument::settle() {
    if (m_isRendering || m_waiting.isEmpty())
        return;
    if (!m_renderFailed && !m_encoded && m_rendered) {
        encodeFinished();
        return;
    }
    // The list is emptied before the calls, so a callback that asks for the picture again joins a
    // fresh list instead of changing the one being walked.
    const QList<Settled> waiting = std::exchange(m_waiting, {});
    for (const Settled& done : waiting)
        done(m_renderFailed ? std::nullopt : m_encoded);
}

// One encoding at a time. A second request can simply return, because the running one calls settle
// at its end whatever its outcome. The values are copied here so that the worker needs nothing
// from the document.
void CaptureDocument::encodeFinished() {
    if (m_encoding)
        return;
    m_encoding = true;
    const QUuid revision = m_revision;
    const QImage bitmap = m_renderedBitmap;
    const QString name = m_original ? m_original->name : QString();
    const qint64 originalBytes = m_original ? m_original->originalBytes : 0;
    const std::optional<QByteArray> quarantine = m_original ? m_original->quarantine : std::nullopt;
    QPointer<CaptureDocument> self(this);
    thenQueued(QtConcurrent::run(m_thread.get(), [bitmap, name, originalBytes, quarantine] {
        return ScreenshotEngine::encodeImageNow(bitmap, name, originalBytes, quarantine);
    }), QCoreApplication::instance(), [self, revision](const ScreenshotOutcome& encoded) {
        if (!self)
            return;
        self->m_encoding = false;
        // A newer render started meanwhile: its own end asks again.
        if (revision != self->m_revision || self->m_isRendering) {
            // If the newer render ended while this encoding held m_encoding, nothing has been
            // started for it yet, and this call does so. If it is still running, settle returns at
            // once.
            self->settle();
            return;
        }
        if (encoded) {
            self->m_encoded = *encoded;
        } else {
            // Marks the picture as failed, so settle answers the waiting callers with none instead
            // of starting the same encoding over and over.
            self->m_renderFailed = true;
            self->setIssue(encoded.error().message);
        }
        self->settle();
    });
}

// `done` can run before this returns, when the PNG for the current state is ready.
void CaptureDocument::settledRender(Settled done) {
    m_waiting.append(std::move(done));
    settle();
}

// A picture without a file counts as unsaved from the start. Otherwise contents are compared, not
// history, so undoing back to the saved state gives false again.
bool CaptureDocument::hasUnsavedChanges() const {
    if (!m_original)
        return false;
    if (!m_savedPath)
        return true;
    return m_layers != m_savedState.layers || m_frame != m_savedState.frame;
}

// Shows the untouched picture at once and lets render bring in the stored layers and frame. They
// are set under m_restoring, because opening is no step to undo, and also kept as the saved state,
// so a file just opened has no unsaved changes.
void CaptureDocument::applyOpened(const std::optional<QString>& path, const std::optional<QString>& digest,
                                  const ScreenshotImage& picture, const QImage& surface, const QByteArray& source,
                                  bool writesBack, const CaptureDocumentState& state) {
    if (path) {
        m_savedPath = path;
        m_savedDigest = digest;
    }
    m_original = picture;
    m_originalSurface = surface;
    m_originalSource = source;
    m_writesBack = writesBack;
    m_encoded = picture;
    m_image = infoOf(surface, picture.name);
    m_rendered = m_image;
    m_imageBitmap = surface;
    m_renderedBitmap = m_imageBitmap;
    emit imageChanged();
    emit renderedChanged();
    m_restoring = true;
    setLayers(state.layers);
    setFrame(state.frame);
    m_restoring = false;
    m_savedState = state;
    emit savedChanged();
    render();
}

namespace {

struct Opened {
    ScreenshotImage picture;
    QImage surface;
    CaptureDocumentState state;
    QString digest;
    QByteArray source;
    bool writesBack = false;
};

// For a picture handed over in memory: its own PNG serves as the source, and writesBack stays
// false since there is no file behind it.
std::expected<Opened, ScreenshotError> decoded(Opened opened) {
    auto surface = decodeScreenshotPNG(opened.picture);
    if (!surface)
        return std::unexpected(surface.error());
    opened.surface = std::move(*surface);
    opened.source = opened.picture.png;
    return opened;
}

// Runs on the worker. load has three outcomes: an error, no project for a plain picture, or a
// project that supplies both the original and its edits. The digest is taken from the file's bytes
// as read and goes to replace when saving in place.
std::expected<Opened, ScreenshotError> openFile(const QString& path) {
    auto bytes = readCaptureFile(path, CaptureDocument::captureFileLimit);
    if (!bytes)
        return std::unexpected(bytes.error());
    auto project = CaptureProject::load(path, *bytes);
    if (!project)
        return std::unexpected(project.error());
    Opened opened;
    opened.digest = sha256HexString(*bytes);
    // The picture as it came is what the project keeps, byte for byte: hiding every edit gives it back,
    // and a later edit starts from its own pixels. It is decoded once, for the surface.
    std::expected<ScreenshotEngine::Kept, ScreenshotError> kept = std::unexpected(ScreenshotError::make(E::decode));
    if (*project) {
        kept = (*project)->kept();
        opened.state = (*project)->state;
    } else {
        // A plain picture also has to keep to the engine's own limit, beyond the one applied while
        // reading.
        if (bytes->size() > ScreenshotEngine::fileLimit)
            return std::unexpected(ScreenshotError::make(E::limit));
        kept = ScreenshotEngine::keepImageDataNow(*bytes, QFileInfo(path).fileName());
    }
    if (!kept)
        return std::unexpected(kept.error());
    // A file with a project is an edit we wrote, its original safe in the project; any other file is
    // written over only when nothing of it would be lost.
    opened.writesBack = *project || kept->exact;
    opened.picture = std::move(kept->image);
    opened.surface = std::move(kept->surface);
    opened.source = std::move(kept->source);
    return opened;
}

} // namespace

// `done` runs after a failure too, with the issue set by then; if the document is destroyed before
// the file is read, it does not run. When both are given, the item's file is opened and the
// picture ignored.
void CaptureDocument::open(const std::optional<CaptureItem>& item, const std::optional<ScreenshotImage>& picture,
                           std::function<void()> done) {
    // Once the opening render shows; nothing is encoded for it.
    auto finish = [this, done] {
        if (!m_isRendering) {
            if (done)
                done();
            return;
        }
        // The handler has to remove its own connection to run just once, and the handle exists
        // only after connect returns; the shared pointer lets it find the handle later.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(this, &CaptureDocument::isRenderingChanged, this, [this, done, connection] {
            if (m_isRendering)
                return;
            disconnect(*connection);
            if (done)
                done();
        });
    };
    if (!item && !picture) {
        setIssue(openFailurePrefix + ScreenshotError::make(E::decode).message);
        if (done)
            done();
        return;
    }
    QPointer<CaptureDocument> self(this);
    const std::optional<QString> path = item ? std::optional<QString>(item->path) : std::nullopt;
    thenQueued(QtConcurrent::run(m_thread.get(),
                                 [path, given = picture] { return path ? openFile(*path) : decoded(Opened{*given, {}, {}, {}, {}, false}); }),
        QCoreApplication::instance(), [self, path, finish, done](const std::expected<Opened, ScreenshotError>& opened) {
            if (!self)
                return;
            if (!opened) {
                self->setIssue(openFailurePrefix + opened.error().message);
                if (done)
                    done();
                return;
            }
            self->applyOpened(path, opened->digest, opened->picture, opened->surface, opened->source,
                              opened->writesBack, opened->state);
            // applyOpened has started a render by now, so finish waits for that one to end.
            finish();
        });
}

// Saves the state of the moment it is called: an edit made while the PNG is awaited changes the
// revision, and the save ends with the changed error. `done` must not be empty; it is not called
// if the document or the library is gone by the time the picture is ready.
void CaptureDocument::save(CaptureLibrary& library, const QString& baseName, Saved done) {
    const QUuid revision = m_revision;
    QPointer<CaptureDocument> self(this);
    QPointer<CaptureLibrary> heldLibrary(&library);
    settledRender([self, heldLibrary, revision, baseName, done](const std::optional<ScreenshotImage>& finished) {
        if (!self || !heldLibrary)
            return;
        if (!finished || !self->m_original)
            return done(std::unexpected(ScreenshotError::fromPlatform(nothingFinishedMessage)));
        if (self->m_revision != revision)
            return done(std::unexpected(ScreenshotError::make(E::changed)));
        CaptureProject project{self->m_originalSource, self->m_original->name, self->state(),
                               sha256HexString(finished->png)};
        const std::optional<QString> previous = self->m_savedPath;
        // Written over only if the document has a file, may write back and the file is a PNG in
        // either letter case. A "photo.jpg" therefore gets a new file in the library's folder.
        const bool inPlace = previous && self->m_writesBack && QFileInfo(*previous).suffix().toLower() == QStringLiteral("png");
        // replace is given the digest of the file as last read or written; without one there is
        // nothing to compare, so the save is refused.
        if (inPlace && !self->m_savedDigest)
            return done(std::unexpected(ScreenshotError::make(E::changed)));
        // A capture saved under a new path takes along the metadata of the one it came from. It is
        // read here because the library is not used on the worker.
        std::optional<CaptureMetadata> metadata;
        if (previous && !inPlace)
            for (const CaptureItem& item : heldLibrary->items())
                if (item.path == *previous)
                    metadata = heldLibrary->metadata(item.path);
        const QString digest = self->m_savedDigest.value_or(QString());
        const QString folder = heldLibrary->folder();
        const QString base = CaptureLibrary::sanitizedCaptureFileName(baseName);
        const QByteArray png = finished->png;
        const CaptureDocumentState saving = project.state;
        thenQueued(QtConcurrent::run(self->m_thread.get(),
                                     [project, png, previous, inPlace, digest, folder, base]() -> std::expected<QString, ScreenshotError> {
                                         if (inPlace) {
                                             auto replaced = project.replace(png, *previous, digest);
                                             if (!replaced)
                                                 return std::unexpected(replaced.error());
                                             return *previous;
                                         }
                                         return project.create(png, folder, base);
                                     }),
            QCoreApplication::instance(), [self, heldLibrary, project, saving, png, metadata, done](
                                   const std::expected<QString, ScreenshotError>& written) {
                if (!self)
                    return;
                if (!written)
                    return done(std::unexpected(written.error()));
                const bool sameFile = self->m_savedPath == *written;
                self->m_savedPath = *written;
                self->m_writesBack = true;
                // The state that was written, not the present one: edits made during the writing
                // still count as unsaved.
                self->m_savedState = saving;
                // The next save in place passes this digest to replace, so it has to belong to the
                // picture just written.
                self->m_savedDigest = project.outputDigest;
                emit self->savedChanged();
                if (!heldLibrary)
                    return done(std::unexpected(ScreenshotError::make(E::changed)));
                heldLibrary->reload();
                CaptureItem result;
                bool found = false;
                for (const CaptureItem& item : heldLibrary->items())
                    if (item.path == *written) {
                        result = item;
                        found = true;
                    }
                // The file exists even if the reloaded library does not list it, so the caller
                // gets an item put together from what is known here.
                if (!found) {
                    result.path = *written;
                    result.kind = CaptureItem::Kind::image;
                    result.date = QDateTime::currentDateTime();
                    result.bytes = png.size();
                }
                if (!sameFile && metadata)
                    heldLibrary->setMetadata(*written, [copy = *metadata](CaptureMetadata& record) { record = copy; });
                done(result);
            });
    });
}

} // namespace talvorn
