#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/SerialExecutor.h"
#include "TALVORN/files/video/VideoMedia.h"
#include "TALVORN/files/video/VideoToolRecords.h"
#include "TALVORN/output/VideoToolScratch.h"

#include <QFuture>
#include <QObject>
#include <QUrl>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QMediaPlayer;
class QWidget;

namespace talvorn {

class FileOps;

// Keeps one prepared video at a time as a private file in a fresh scratch folder, so the player reads a
// file of the preview's own, removed after checking when the preview ends. Its operations run one at a
// time on its own thread.
class VideoPlaybackStorage final {
public:
    static constexpr qint64 sizeLimit = 134217728;

    struct File {
        QUuid id;
        QUrl url;
        QString folder;
    };

    VideoPlaybackStorage(std::shared_ptr<FileOps> ops, QString base);
    ~VideoPlaybackStorage();
    VideoPlaybackStorage(const VideoPlaybackStorage&) = delete;
    VideoPlaybackStorage& operator=(const VideoPlaybackStorage&) = delete;

    QFuture<std::expected<File, VideoToolFailure>> store(QByteArray data, QString extension,
                                                         ArchiveCancellation cancellation = {});
    QFuture<std::expected<void, VideoToolFailure>> remove(QUuid id);

    // The blocking bodies, on the storage's thread.
    std::expected<File, VideoToolFailure> storeNow(const QByteArray& data, const QString& extension,
                                                   const ArchiveCancellation& cancellation);
    std::expected<void, VideoToolFailure> removeNow(const QUuid& id);
    bool holdsFile() const;

private:
    std::shared_ptr<FileOps> m_ops;
    QString m_base;
    mutable std::mutex m_lock;
    std::optional<File> m_current;
    std::unique_ptr<VideoToolScratch> m_scratch;
    SerialExecutor m_executor;
};

// One open preview: a player over the stored file, whether it plays, whether it is muted, and the
// failure the player reported, or the sentence saying why there is no player. Main thread only.
class VideoPlaybackSession final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* failureMessage =
        "This prepared video could not be played. Close the preview and prepare it again.";

    VideoPlaybackSession(QString name, VideoPlaybackStorage::File file, QObject* parent = nullptr);
    ~VideoPlaybackSession() override;

    QUuid id() const { return m_id; }
    const QString& name() const { return m_name; }
    const VideoPlaybackStorage::File& file() const { return m_file; }
    // The player itself, for tests; null where there is none.
    QMediaPlayer* player() const;
    const std::optional<QString>& error() const { return m_error; }
    bool isPlaying() const { return m_playing; }
    bool isMuted() const { return m_muted; }
    // False where the player could not start (the module that plays is missing): `error` says why.
    bool hasPlayer() const { return m_player != nullptr; }
    // False where no sound output was there when the preview opened: it plays without sound.
    bool hasSound() const { return m_player && m_player->hasSound(); }
    static constexpr const char* soundlessMessage = "No sound output is available, so the preview plays without sound.";
    bool isClosed() const { return m_closed; }

    // Pauses a playing video; otherwise plays, from the start again once the end was reached.
    void togglePlayback();
    void setMuted(bool muted);
    // Stops for good and lets go of the file.
    void close();

    // In milliseconds; 0 while unknown.
    qint64 position() const;
    qint64 duration() const;
    void seek(qint64 position);
    // A new widget showing the picture, for the view to place and own; null where there is no player.
    QWidget* makeVideoWidget();
    // The player stops showing into the widget made above, which is going away.
    void detachVideo();

Q_SIGNALS:
    void changed();
    void durationChanged(qint64 duration);
    void positionChanged(qint64 position);

private:
    QUuid m_id = QUuid::createUuid();
    QString m_name;
    VideoPlaybackStorage::File m_file;
    std::unique_ptr<VideoMediaPlayer> m_player;
    std::optional<QString> m_error;
    bool m_playing = false;
    bool m_muted = false;
    bool m_closed = false;
};

// The window a preview is shown in, made by the views; the controller only opens, raises and closes it.
class VideoPlaybackPresenter {
public:
    virtual ~VideoPlaybackPresenter() = default;
    // `requestClose` is what the window's own close button and "Done" ask for.
    virtual void open(VideoPlaybackSession& session, std::function<void()> requestClose) = 0;
    virtual void show() = 0;
    virtual void close() = 0;
};

// Opens one prepared result at a time in its window and closes it again, removing its stored file; a
// removal that fails becomes a clean-up issue that blocks further previews until dismissed. Main thread.
class VideoPlaybackController final : public QObject {
    Q_OBJECT

public:
    using PresenterFactory = std::function<std::unique_ptr<VideoPlaybackPresenter>()>;

    VideoPlaybackController(std::shared_ptr<VideoPlaybackStorage> storage, PresenterFactory presenters = {},
                            QObject* parent = nullptr);
    ~VideoPlaybackController() override;

    VideoPlaybackSession* session() const { return m_session.get(); }
    VideoPlaybackPresenter* window() const { return m_window.get(); }
    bool isPreparing() const { return m_preparing; }
    bool isClosing() const { return m_closing; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QString>& cleanupIssue() const { return m_cleanupIssue; }
    bool isActive() const { return m_preparing || m_closing || m_session; }

    // Called after every change of `isActive` or the clean-up issue.
    std::function<void()> onStateChanged;

    // None (nothing changed) while active or while a clean-up issue waits.
    std::optional<QFuture<void>> open(const VideoToolResult& result, VideoToolFormat format);
    // Starts closing, or answers the close already running.
    QFuture<void> close();
    void reportFailure(const VideoToolFailure& failure);
    void clearCleanupIssue();

Q_SIGNALS:
    void changed();

private:
    void announce();

    std::shared_ptr<VideoPlaybackStorage> m_storage;
    PresenterFactory m_presenters;
    std::unique_ptr<VideoPlaybackSession> m_session;
    std::unique_ptr<VideoPlaybackPresenter> m_window;
    bool m_preparing = false;
    bool m_closing = false;
    std::optional<QString> m_message;
    std::optional<QString> m_cleanupIssue;
    std::shared_ptr<std::atomic_bool> m_openCancel;
    std::optional<QFuture<void>> m_opening;
    std::optional<QFuture<void>> m_closingTask;
};

} // namespace talvorn
