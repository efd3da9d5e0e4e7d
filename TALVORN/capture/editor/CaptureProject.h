#pragma once

#include "TALVORN/capture/editor/CaptureDocumentState.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "TALVORN/output/ScreenshotImage.h"
#include "TALVORN/output/ScreenshotError.h"

#include <QByteArray>
#include <QString>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

// 64 lower-case hexadecimal digits of the SHA-256 of `bytes`.
QString sha256HexString(const QByteArray& bytes);

// What keeps an edited capture editable: the untouched picture, the edits and the frame, tied to the
// capture's exact bytes by their digest. One compact JSON file in ".talvorn-projects" beside the
// capture, named by the digest of the capture's file name. Any thread; touches nothing but its files.
struct CaptureProject {
    static constexpr qint64 fileLimit = 201326592;
    static constexpr qint64 version = 1;

    // The picture as it was first opened, byte for byte: a PNG, or the JPEG, WebP or 16-bit PNG an edit
    // was made from (never the editor's 8-bit copy of it).
    QByteArray originalPNG;
    QString name;
    CaptureDocumentState state;
    QString outputDigest;

    // The steps of a write, in order, for tests that cut one short.
    enum class Step { projectStaged, pictureStaged, pictureReplaced, projectPublished };
    // Called at each step; true makes that step fail as a write error would.
    using Fault = std::function<bool(Step)>;

    static QString projectPath(const QString& capturePath);
    // The project of a save that was cut short after its picture was in place, until it is published.
    static QString pendingPath(const QString& capturePath);

    std::expected<QByteArray, ScreenshotError> encode() const;
    // Version 1, every member present and of its type, at most 300 edits and a valid frame.
    static std::expected<CaptureProject, ScreenshotError> decode(const QByteArray& json);

    // The project that describes `captureBytes`, or nothing when there is none or it describes other
    // bytes. A project that cannot be read or decoded is the error, and is left as it is.
    static std::expected<std::optional<CaptureProject>, ScreenshotError> load(const QString& capturePath,
                                                                             const QByteArray& captureBytes);
    // The untouched picture, measured before it is decoded: more than 24,000 pixels an edge or 24
    // megapixels is `limit` before any pixel is allocated.
    std::expected<ScreenshotImage, ScreenshotError> picture() const;
    // The same picture with its surface, its bytes kept as they are (see ScreenshotEngine::keepImageDataNow).
    std::expected<ScreenshotEngine::Kept, ScreenshotError> kept() const;
    // Why the untouched picture can't be decoded, from its header alone: `decode` or `limit`.
    std::optional<ScreenshotError> originalRefused() const;

    // Puts `png` in place of the opened capture and the project beside it. The capture's bytes must still
    // have `expectedDigest`, checked at the start and again just before the replacement; when the project
    // cannot be published the capture's previous bytes are put back. A stop at any step leaves the old
    // picture with its old project, or the new pair.
    std::expected<void, ScreenshotError> replace(const QByteArray& png, const QString& capturePath,
                                                 const QString& expectedDigest, const Fault& fault = {}) const;
    // Writes `png` as a new file in `folder` named `base` + ".png", else `base` + " 2.png" … " 9999.png",
    // never over any file (the name is claimed by an exclusive rename), with the project beside it.
    // Answers the new file's path.
    std::expected<QString, ScreenshotError> create(const QByteArray& png, const QString& folder, const QString& base,
                                                   const Fault& fault = {}) const;
};

// A capture file's bytes: a regular file (never a FIFO or a folder), measured before it is read; more
// than `limit` bytes is `limit`.
std::expected<QByteArray, ScreenshotError> readCaptureFile(const QString& path, qint64 limit);

} // namespace talvorn
