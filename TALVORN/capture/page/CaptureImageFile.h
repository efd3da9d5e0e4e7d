#pragma once

#include "TALVORN/capture/screenshots/ScreenshotEngine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

// "Edit an Image File": a picture from anywhere, read and turned into PNG so a copy of it can join the
// captures and open in the screenshot editor. Any thread.
struct CaptureImageFile {
    // A larger file is not read at all; the screenshot editor opens none larger either.
    static constexpr qint64 sizeLimit = ScreenshotEngine::fileLimit;
    static inline const QStringList extensions{QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                               QStringLiteral("heic"), QStringLiteral("tiff"), QStringLiteral("tif")};

    // The picture at `path` as a PNG of 8 bits a channel; nothing when the file is larger than the
    // limit, cannot be read or holds no picture that decodes.
    static std::optional<QByteArray> pngOf(const QString& path);
};

} // namespace talvorn
