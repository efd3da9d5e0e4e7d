#pragma once

#include "TALVORN/files/video/VideoQuickMedia.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

class ArchiveWorkingNames;

namespace platform {
class Defaults;
}

// One row of the quick converter: a media file with its facts, its estimate and where its conversion
// stands.
struct VideoQuickItem : VideoQuickFacts {
    struct State {
        enum class Kind { waiting, working, done, failed };
        Kind kind = Kind::waiting;
        double progress = 0;
        // `done`: the saved file; `failed`: the sentence shown on the row.
        QString text;
        friend bool operator==(const State&, const State&) = default;
    };

    QUuid id;
    QString path;
    std::optional<qint64> estimate;
    State state;
};

// What a direct conversion for the file recipes made: the new files in order, and a sentence when a
// file could not be converted, was left out or the run was stopped.
struct VideoQuickDirectResult {
    QStringList saved;
    std::optional<QString> message;
    // What a saved file does not hold of its source ("Talk.mkv: 1 subtitle track is left out.").
    QStringList notes;
};

// The quick converter behind the video studio and the file recipes: rows of dropped media files, one
// format and size for them all, converted one after another into new files beside their sources or
// in a chosen folder. A new file is made under a hidden name and only then given its own, never
// replacing anything; a source is never changed. Main thread only; the media work runs on its own
// thread, one file at a time.
class VideoQuickConverter final : public QObject {
    Q_OBJECT

public:
    // Makes a proposed base name safe as one file name component.
    using NameRule = std::function<QString(const QString&)>;

    static constexpr int maximumFiles = 50;
    static constexpr int estimateDelayMilliseconds = 300;
    static constexpr int highestNumber = 9999;
    static constexpr const char* defaultsKey = "talvorn.videos.quick.v1";

    // `notes`, when given, records each output's hidden name for the next start's sweep.
    explicit VideoQuickConverter(platform::Defaults& defaults, NameRule nameRule = {},
                                 std::shared_ptr<const ArchiveWorkingNames> notes = nullptr, QObject* parent = nullptr);
    ~VideoQuickConverter() override;

    const QList<VideoQuickItem>& items() const { return m_items; }
    VideoQuickFormat format() const { return m_format; }
    VideoQuickSize size() const { return m_size; }
    bool muted() const { return m_muted; }
    int gifRate() const { return m_gifRate; }
    bool running() const { return m_running; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& folder() const { return m_folder; }
    const std::optional<QString>& message() const { return m_message; }

    void setFormat(VideoQuickFormat format);
    void setSize(VideoQuickSize size);
    void setMuted(bool muted);
    void setGifRate(int rate);
    void setFolder(const std::optional<QString>& folder);

    // Reads the new files (up to 50 a call) and appends the ones that are media; the future ends once
    // every one was read. Nothing while a conversion runs.
    QFuture<void> add(const QStringList& paths);
    void remove(const QUuid& id);
    void clear();
    // Converts every row, one after another.
    void start();
    // Ends the conversion in progress, removing its unfinished file; no further file starts.
    void stop();
    // The file recipes' conversion of up to 50 files beside their sources.
    QFuture<VideoQuickDirectResult> convertFiles(const QStringList& paths, VideoQuickFormat format, VideoQuickSize size);

    qint64 totalBytes() const;
    std::optional<qint64> estimatedTotal() const;
    QStringList savedFiles() const;

    // The file name for a source's output before numbering: "Holiday (1080p)", "Holiday (GIF)".
    static QString outputBaseName(const QString& source, VideoQuickFormat format, VideoQuickSize size);
    // Converts `source` into `folder` under a hidden name, then gives it the first free name of
    // "base.ext", "base 2.ext" … without replacing a file that appeared meanwhile. A failure or a stop
    // removes that hidden file, and only while it is still the one made; with `notes` its name is
    // written down first, so the next start clears what a kill left. Blocking.
    static std::expected<QString, VideoQuickFailure> convertInto(const QString& source, const QString& folder,
                                                                 const QString& base, VideoQuickFormat format,
                                                                 VideoQuickSize size, bool muted, int gifRate,
                                                                 const ArchiveCancellation& cancellation,
                                                                 const VideoQuickMedia::Progress& progress = {},
                                                                 const ArchiveWorkingNames* notes = nullptr);

Q_SIGNALS:
    // Any published property changed.
    void changed();

private:
    void saveChoices();
    void restoreChoices();
    void refreshEstimates();
    void computeEstimates();
    void convertRow(int index);
    void finishRun(bool stopped);

    platform::Defaults& m_defaults;
    NameRule m_nameRule;
    std::shared_ptr<const ArchiveWorkingNames> m_notes;
    QList<VideoQuickItem> m_items;
    VideoQuickFormat m_format = VideoQuickFormat::mp4;
    VideoQuickSize m_size = VideoQuickSize::fullHD;
    bool m_muted = false;
    int m_gifRate = 12;
    bool m_running = false;
    bool m_loading = false;
    std::optional<QString> m_folder;
    std::optional<QString> m_message;

    // The run's choices, caught when it started.
    struct RunChoices {
        VideoQuickFormat format = VideoQuickFormat::mp4;
        VideoQuickSize size = VideoQuickSize::fullHD;
        bool muted = false;
        int gifRate = 12;
        std::optional<QString> folder;
        int saved = 0;
        int failed = 0;
    } m_run;
    // Standard paths of files whose facts are still being read, and how many drops are being read.
    QStringList m_reading;
    int m_readsPending = 0;
    std::shared_ptr<std::atomic<bool>> m_stop;
    QTimer m_estimateTimer;
    QThreadPool m_readers;
    QThreadPool m_work;
};

} // namespace talvorn
