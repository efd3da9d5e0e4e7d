#pragma once

#include "TALVORN/capture/library/CaptureItem.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <functional>
#include <optional>

namespace talvorn {

// Small pictures of captures for the views that list them, and the length of recordings, both read on
// the thread pool and handed back on the main thread. A recording's picture is its first frame. A
// picture is kept under its file, its change date, its size and the width asked for, so the same
// request is answered at once the next time. Main thread.
class CaptureThumbnails final : public QObject {
    Q_OBJECT

public:
    // Pictures larger than this are not decoded for a thumbnail.
    static constexpr qint64 largestPicture = 64 * 1024 * 1024;
    static constexpr int cacheLimit = 600;

    explicit CaptureThumbnails(QObject* parent = nullptr);

    // `done` runs on the main thread while `context` lives, with nothing when no picture can be made.
    // `points` is scaled by `scale` (the screen's pixel ratio).
    void thumbnail(const CaptureItem& item, QSize points, qreal scale, QObject* context,
                   std::function<void(std::optional<QImage>)> done);
    // `done` as above, with nothing for a picture or an unreadable recording.
    static void movieDuration(const CaptureItem& item, QObject* context, std::function<void(std::optional<double>)> done);
    // Any thread: the picture scaled to fit `pixels`, nothing when it cannot be read.
    static std::optional<QImage> read(const QString& path, QSize pixels);
    // Any thread: the recording's first frame, upright, scaled as `read` scales; nothing when the file
    // is no recording that can be decoded.
    static std::optional<QImage> readRecording(const QString& path, QSize pixels);

private:
    QHash<QString, QImage> m_cache;
};

} // namespace talvorn
