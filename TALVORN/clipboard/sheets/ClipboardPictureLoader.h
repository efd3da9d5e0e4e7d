#pragma once

#include "TALVORN/clipboard/store/ClipboardImage.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <optional>

namespace talvorn {

// Reads clipboard images through the controller that serves them (ClipboardController::pictureSource)
// and decodes them on the thread pool. Thumbnails are shared by digest in a bounded cache; full
// pictures are decoded anew each time. Start and read the results on the main thread.
class ClipboardPictureLoader final {
public:
    static constexpr int thumbnailEdge = 160;
    // Thumbnails are at most 160 by 160 pixels (100 KiB each); this keeps a few hundred of them.
    static constexpr qsizetype cacheByteLimit = 32 * 1024 * 1024;

    // The thumbnail of `image`, or none when nothing serves images, its bytes cannot be read or
    // they do not decode. A cached thumbnail is answered at once.
    static QFuture<std::optional<QImage>> loadThumbnail(const ClipboardImage& image);
    // The full picture, never cached.
    static QFuture<std::optional<QImage>> loadImage(const ClipboardImage& image);

    static std::optional<QImage> cachedThumbnail(const QString& digest);
    static void clearCache();
    // How many thumbnails were decoded since start; tells a shared decode from a repeated one.
    static int thumbnailDecodes();

    // Pure decoders, safe on any thread. The thumbnail has its longer edge at most 160 pixels, is
    // never enlarged and has the image's orientation applied.
    static std::optional<QImage> decodeThumbnail(const QByteArray& bytes);
    static std::optional<QImage> decodeImage(const QByteArray& bytes);
};

} // namespace talvorn
