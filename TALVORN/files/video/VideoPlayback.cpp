/*
 * Keeps one finished video as a scratch file, plays it through the separately loaded media module
 * and shows it in a presenter's window. The controller's open() stores the data through the
 * storage's executor, then builds the session and window in a queued continuation. Its close()
 * raises the cancel flag, waits for a running open, and takes down session, window and file in
 * that order. Both reset and announce their state before their future finishes, so whoever waits
 * on it finds the controller settled. The storage's lock guards the current file and its scratch,
 * which the executor's work changes.
 */
#include "TALVORN/files/video/VideoPlayback.h"

#include "TALVORN/output/FileJobExecution.h"
#include "TALVORN/output/FileOps.h"
#include "TALVORN/kit/QueuedContinuation.h"

#include "platform/libraries/ProgramModule.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>

namespace talvorn {

namespace {

bool isCancellation(const VideoToolFailure& failure)
{
    // A failure of the other kind, VideoToolError, does not count as a cancellation.
    const auto* archive = std::get_if<ArchiveError>(&failure);
    return archive && archive->isCancellation();
}

} // namespace

VideoPlaybackStorage::VideoPlaybackStorage(std::shared_ptr<FileOps> ops, QString base)
    : m_ops(std::move(ops))
    , m_base(std::move(base))
{
}

VideoPlaybackStorage::~VideoPlaybackStorage() = default;

bool VideoPlaybackStorage::holdsFile() const
{
    const std::lock_guard hold(m_lock);
    return m_current.has_value();
}

QFuture<std::expected<VideoPlaybackStorage::File, VideoToolFailure>>
VideoPlaybackStorage::store(QByteArray data, QString extension, ArchiveCancellation cancellation)
{
    // The arguments are captured by value because the caller's may be gone when the work runs;
    // `this` is captured bare, so the task does not keep the storage alive.
    return runOnExecutor(m_executor, [this, data, extension, cancellation] { return storeNow(data, extension, cancellation); });
}

QFuture<std::expected<void, VideoToolFailure>> VideoPlaybackStorage::remove(QUuid id)
{
    return runOnExecutor(m_executor, [this, id] { return removeNow(id); });
}

std::expected<VideoPlaybackStorage::File, VideoToolFailure>
VideoPlaybackStorage::storeNow(const QByteArray& data, const QString& extension, const ArchiveCancellation& cancellation)
{
    // One file at a time: a second store is refused until remove() has taken the first away.
    if (holdsFile())
        return std::unexpected(VideoToolError::busy());
    if (data.isEmpty() || data.size() > sizeLimit)
        return std::unexpected(VideoToolError::limit());
    if (isCancelled(cancellation))
        return std::unexpected(ArchiveError::cancelled());
    auto scratch = VideoToolScratch::create(*m_ops, m_base, sizeLimit);
    if (!scratch)
        return std::unexpected(scratch.error());
    const QUuid id = QUuid::createUuid();
    auto written = (*scratch)->writeSource(data, extension, cancellation);
    std::optional<VideoToolFailure> failure;
    if (!written)
        failure = written.error();
    else if (isCancelled(cancellation))
        failure = ArchiveError::cancelled();
    if (failure) {
        // A scratch that fails its check replaces the write error or cancellation with
        // cleanupIncomplete and its path, so that the leftover gets reported.
        if (!(*scratch)->verify())
            return std::unexpected(ArchiveError::cleanupIncomplete((*scratch)->path()));
        return std::unexpected(*failure);
    }
    // The scratch's path is read here, before the scratch is moved into its member. The lock is
    // taken after the slow writing, so holdsFile() does not have to wait for that.
    File file{id, QUrl::fromLocalFile(*written), (*scratch)->path()};
    const std::lock_guard hold(m_lock);
    m_current = file;
    m_scratch = std::move(*scratch);
    return file;
}

std::expected<void, VideoToolFailure> VideoPlaybackStorage::removeNow(const QUuid& id)
{
    // Declared outside the locked block so that the scratch is checked and destroyed after the
    // lock is released.
    std::unique_ptr<VideoToolScratch> scratch;
    {
        const std::lock_guard hold(m_lock);
        // The id ties a removal to the file it was meant for: a late call for an earlier file gets
        // `changed` and leaves the current one alone.
        if (!m_current || m_current->id != id)
            return std::unexpected(VideoToolError::changed());
        m_current.reset();
        scratch = std::move(m_scratch);
    }
    if (!scratch->verify())
        return std::unexpected(ArchiveError::cleanupIncomplete(scratch->path()));
    return {};
}

VideoPlaybackSession::VideoPlaybackSession(QString name, VideoPlaybackStorage::File file, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_file(std::move(file))
{
    auto media = platform::ProgramModule::make<VideoMedia>(videoMediaModule, videoMediaFactory,
                                                           QCoreApplication::translate("VideoPlayback", "The video preview"));
    // Without the module the session still exists, with an error and no player; the methods below
    // therefore test m_player before using it.
    if (!media) {
        m_error = media.error().message;
        return;
    }
    VideoMediaEvents events;
    events.playingChanged = [this](bool playing) {
        if (playing != m_playing) {
            m_playing = playing;
            Q_EMIT changed();
        }
    };
    events.failed = [this] {
        // The first error is kept, and reports that arrive once closing has begun are ignored.
        if (m_closed || m_error)
            return;
        m_error = QString::fromLatin1(failureMessage);
        Q_EMIT changed();
    };
    events.durationChanged = [this](qint64 duration) { Q_EMIT durationChanged(duration); };
    events.positionChanged = [this](qint64 position) { Q_EMIT positionChanged(position); };
    m_player = (*media)->player(m_file.url, std::move(events));
}

// Destroying a session that is still open emits changed() through close(), so listeners can be
// called from here.
VideoPlaybackSession::~VideoPlaybackSession()
{
    close();
    // Gone while every member its reports reach is still there.
    m_player.reset();
}

QMediaPlayer* VideoPlaybackSession::player() const
{
    return m_player ? m_player->mediaPlayer() : nullptr;
}

void VideoPlaybackSession::togglePlayback()
{
    if (m_closed || !m_player)
        return;
    m_player->togglePlayback();
}

void VideoPlaybackSession::setMuted(bool muted)
{
    // The choice is remembered and announced even when there is no player to mute.
    m_muted = muted;
    if (m_player)
        m_player->setMuted(m_muted);
    Q_EMIT changed();
}

void VideoPlaybackSession::close()
{
    if (m_closed)
        return;
    // Set before the player stops, so that a failure reported during the stop is ignored and a
    // repeated close() returns at once.
    m_closed = true;
    // The player lets go of the file before it is checked and removed.
    if (m_player)
        m_player->stop();
    m_playing = false;
    Q_EMIT changed();
}

qint64 VideoPlaybackSession::position() const
{
    return m_player ? m_player->position() : 0;
}

qint64 VideoPlaybackSession::duration() const
{
    return m_player ? m_player->duration() : 0;
}

void VideoPlaybackSession::seek(qint64 position)
{
    if (m_player)
        m_player->setPosition(position);
}

QWidget* VideoPlaybackSession::makeVideoWidget()
{
    return m_player ? m_player->makeVideoWidget() : nullptr;
}

void VideoPlaybackSession::detachVideo()
{
    if (m_player)
        m_player->detachVideo();
}

VideoPlaybackController::VideoPlaybackController(std::shared_ptr<VideoPlaybackStorage> storage, PresenterFactory presenters,
                                                 QObject* parent)
    : QObject(parent)
    , m_storage(std::move(storage))
    , m_presenters(std::move(presenters))
{
}

// The raised flag tells a pending open that nobody wants its file: the work stops early, or the
// continuation removes the stored copy.
VideoPlaybackController::~VideoPlaybackController()
{
    if (m_openCancel)
        m_openCancel->store(true);
    if (m_window)
        m_window->close();
}

void VideoPlaybackController::announce()
{
    Q_EMIT changed();
    if (onStateChanged)
        onStateChanged();
}

std::optional<QFuture<void>> VideoPlaybackController::open(const VideoToolResult& result, VideoToolFormat format)
{
    // After an incomplete cleanup nothing opens until clearCleanupIssue() is called.
    if (isActive() || m_cleanupIssue)
        return std::nullopt;
    m_preparing = true;
    m_message.reset();
    // The flag is shared, not a plain member, because the storing work and its continuation may
    // read it after the controller is gone.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_openCancel = cancel;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> task = promise->future();
    m_opening = task;
    // Announced after m_opening and m_openCancel are set, so a listener that calls close() at once
    // can cancel this open and wait for it.
    announce();
    QPointer<VideoPlaybackController> self(this);
    std::shared_ptr<VideoPlaybackStorage> storage = m_storage;
    const QString name = result.name;
    const auto finish = [self, promise] {
        if (self) {
            self->m_preparing = false;
            self->m_opening.reset();
            self->m_openCancel.reset();
            self->announce();
        }
        promise->finish();
    };
    QFuture<std::expected<VideoPlaybackStorage::File, VideoToolFailure>> storing =
        storage->store(result.data, fileExtension(format), [cancel] { return cancel->load(); });
    thenQueued(storing, fileJobContinuationContext(), [self, storage, cancel, name, finish](std::expected<VideoPlaybackStorage::File, VideoToolFailure> stored) {
        // A cancelled open ends silently; other failures are shown.
        if (!stored) {
            if (self && !isCancellation(stored.error()))
                self->reportFailure(stored.error());
            finish();
            return;
        }
        // The flag can be raised after the file was fully written, so a successful store still has
        // to be checked here.
        if (!cancel->load() && self) {
            self->m_session = std::make_unique<VideoPlaybackSession>(name, *stored);
            if (self->m_presenters)
                self->m_window = self->m_presenters();
            if (self->m_window) {
                // The window may call back after the controller is gone, hence the guarded pointer
                // in place of `this`.
                QPointer<VideoPlaybackController> owner = self;
                self->m_window->open(*self->m_session, [owner] {
                    if (owner)
                        owner->close();
                });
            }
            finish();
            return;
        }
        // Opened for nobody: the stored copy goes again, without a word unless it cannot.
        thenQueued(storage->remove(stored->id), fileJobContinuationContext(), [self, finish](std::expected<void, VideoToolFailure> removed) {
            if (!removed && self)
                self->reportFailure(removed.error());
            finish();
        });
    });
    return task;
}

QFuture<void> VideoPlaybackController::close()
{
    // Repeated calls share one task. This also covers the window calling back into close() while
    // it is being closed below.
    if (m_closingTask)
        return *m_closingTask;
    m_closing = true;
    if (m_openCancel)
        m_openCancel->store(true);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> task = promise->future();
    m_closingTask = task;
    announce();
    QPointer<VideoPlaybackController> self(this);
    std::shared_ptr<VideoPlaybackStorage> storage = m_storage;
    const auto finish = [self, promise] {
        if (self) {
            self->m_closing = false;
            self->m_closingTask.reset();
            self->announce();
        }
        promise->finish();
    };
    const auto afterOpen = [self, storage, finish] {
        // An open that failed or was cancelled leaves no session, and so no file to remove here.
        if (!self || !self->m_session) {
            finish();
            return;
        }
        // The order matters: the player lets go of the file first, the window closes while the
        // session it was given still exists, and the file is removed last. The id is copied out
        // before the session is destroyed.
        self->m_session->close();
        const QUuid id = self->m_session->file().id;
        if (self->m_window) {
            self->m_window->close();
            self->m_window.reset();
        }
        self->m_session.reset();
        thenQueued(storage->remove(id), fileJobContinuationContext(), [self, finish](std::expected<void, VideoToolFailure> removed) {
            if (!removed && self)
                self->reportFailure(removed.error());
            finish();
        });
    };
    // A running open is waited for, since its session may still appear. Otherwise the work starts
    // right here and, with no session, is finished before close() returns; that is why the local
    // `task` is returned and not m_closingTask, which finish() has reset by then.
    if (m_opening)
        thenQueued(*m_opening, fileJobContinuationContext(), afterOpen);
    else
        afterOpen();
    return task;
}

void VideoPlaybackController::reportFailure(const VideoToolFailure& failure)
{
    // The kept path is what makes open() refuse; other failures set the message alone.
    if (const auto* archive = std::get_if<ArchiveError>(&failure); archive && archive->kind == ArchiveError::Kind::cleanupIncomplete)
        m_cleanupIssue = archive->path;
    m_message = std::visit([](const auto& error) { return error.message; }, failure);
    announce();
}

// Forgets the path and the message without touching the disk, which lets open() work again.
void VideoPlaybackController::clearCleanupIssue()
{
    m_cleanupIssue.reset();
    m_message.reset();
    announce();
}

} // namespace talvorn
