#include "TALVORN/files/video/VideoPlayback.h"

#include "TALVORN/output/FileJobExecution.h"
#include "TALVORN/output/FileOps.h"
#include "TALVORN/kit/QueuedContinuation.h"

#include <QAudioOutput>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QPromise>

namespace talvorn {

namespace {

bool isCancellation(const VideoToolFailure& failure)
{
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
    return runOnExecutor(m_executor, [this, data, extension, cancellation] { return storeNow(data, extension, cancellation); });
}

QFuture<std::expected<void, VideoToolFailure>> VideoPlaybackStorage::remove(QUuid id)
{
    return runOnExecutor(m_executor, [this, id] { return removeNow(id); });
}

std::expected<VideoPlaybackStorage::File, VideoToolFailure>
VideoPlaybackStorage::storeNow(const QByteArray& data, const QString& extension, const ArchiveCancellation& cancellation)
{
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
        if (!(*scratch)->verify())
            return std::unexpected(ArchiveError::cleanupIncomplete((*scratch)->path()));
        return std::unexpected(*failure);
    }
    File file{id, QUrl::fromLocalFile(*written), (*scratch)->path()};
    const std::lock_guard hold(m_lock);
    m_current = file;
    m_scratch = std::move(*scratch);
    return file;
}

std::expected<void, VideoToolFailure> VideoPlaybackStorage::removeNow(const QUuid& id)
{
    std::unique_ptr<VideoToolScratch> scratch;
    {
        const std::lock_guard hold(m_lock);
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
    // The libraries' own backend plays what our encoder wrote; an explicit choice is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    m_player = new QMediaPlayer(this);
    // With no sound output (no sound server, or one that did not answer) the player's audio thread
    // writes into a device that never opened and the whole program goes down: the preview then plays
    // without sound, and says so.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        const bool playing = state == QMediaPlayer::PlayingState;
        if (playing != m_playing) {
            m_playing = playing;
            Q_EMIT changed();
        }
    });
    const auto failed = [this] {
        if (m_closed || m_error)
            return;
        m_error = QString::fromLatin1(failureMessage);
        Q_EMIT changed();
    };
    connect(m_player, &QMediaPlayer::errorOccurred, this, failed);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [failed](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            failed();
    });
    m_player->setSource(m_file.url);
}

VideoPlaybackSession::~VideoPlaybackSession()
{
    close();
}

void VideoPlaybackSession::togglePlayback()
{
    if (m_closed)
        return;
    if (m_player->playbackState() == QMediaPlayer::PlayingState) {
        m_player->pause();
        return;
    }
    const qint64 duration = m_player->duration();
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia || (duration > 0 && m_player->position() >= duration - 20))
        m_player->setPosition(0);
    m_player->play();
}

void VideoPlaybackSession::setMuted(bool muted)
{
    m_muted = muted;
    if (m_audio)
        m_audio->setMuted(m_muted);
    Q_EMIT changed();
}

void VideoPlaybackSession::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_player->stop();
    // The player lets go of the file before it is checked and removed.
    m_player->setSource(QUrl());
    m_playing = false;
    Q_EMIT changed();
}

VideoPlaybackController::VideoPlaybackController(std::shared_ptr<VideoPlaybackStorage> storage, PresenterFactory presenters,
                                                 QObject* parent)
    : QObject(parent)
    , m_storage(std::move(storage))
    , m_presenters(std::move(presenters))
{
}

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
    if (isActive() || m_cleanupIssue)
        return std::nullopt;
    m_preparing = true;
    m_message.reset();
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_openCancel = cancel;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> task = promise->future();
    m_opening = task;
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
        if (!stored) {
            if (self && !isCancellation(stored.error()))
                self->reportFailure(stored.error());
            finish();
            return;
        }
        if (!cancel->load() && self) {
            self->m_session = std::make_unique<VideoPlaybackSession>(name, *stored);
            if (self->m_presenters)
                self->m_window = self->m_presenters();
            if (self->m_window) {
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
        if (!self || !self->m_session) {
            finish();
            return;
        }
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
    if (m_opening)
        thenQueued(*m_opening, fileJobContinuationContext(), afterOpen);
    else
        afterOpen();
    return task;
}

void VideoPlaybackController::reportFailure(const VideoToolFailure& failure)
{
    if (const auto* archive = std::get_if<ArchiveError>(&failure); archive && archive->kind == ArchiveError::Kind::cleanupIncomplete)
        m_cleanupIssue = archive->path;
    m_message = std::visit([](const auto& error) { return error.message; }, failure);
    announce();
}

void VideoPlaybackController::clearCleanupIssue()
{
    m_cleanupIssue.reset();
    m_message.reset();
    announce();
}

} // namespace talvorn
