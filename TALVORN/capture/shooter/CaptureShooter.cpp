/*
 * Reads a window, an area or a whole display from the screen as a QImage, and encodes images as
 * PNG. captureNow() does the work: it looks the target up afresh, checks its size against the
 * limits and only then reads pixels, or cuts them from a frozen picture. capture() runs the same
 * method on the thread pool. Failures come back as ScreenshotError values.
 */
#include "TALVORN/capture/shooter/CaptureShooter.h"

#include "platform/capture/ScreenCapture.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace talvorn {

CaptureShooter::CaptureShooter(platform::ScreenCapture& screen)
    : m_screen(screen) {}

std::expected<QSize, ScreenshotError> CaptureShooter::outputSize(const QSizeF& points, double scale) {
    // At scale 1.5, 100.5 points give 150.75 and so 151 pixels. The checks run on doubles before
    // the cast to int, so NaN and infinity are turned down first. 6000 × 4000 is exactly
    // 24,000,000 and passes; 6001 × 4000 fails.
    const double width = std::ceil(scale * points.width());
    const double height = std::ceil(scale * points.height());
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 || width > maximumEdge
        || height > maximumEdge || width * height > static_cast<double>(maximumPixels))
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::limit));
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

std::expected<QRect, ScreenshotError> CaptureShooter::cutToDisplay(const QRect& area, const QRect& display) {
    // With a display of 1920 × 1080 at (1920, 0), an area of 200 × 100 at (1900, 100) moves to
    // (-20, 100) and is cut to 180 × 100 at (0, 100). An area wholly on another display leaves
    // nothing and fails.
    const QRect local = area.translated(-display.topLeft()) & QRect(QPoint(0, 0), display.size());
    if (local.width() < 1 || local.height() < 1)
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::selection));
    return local;
}

QFuture<std::expected<QImage, ScreenshotError>> CaptureShooter::capture(const CaptureSelection& selection,
                                                                        bool showsCursor) const {
    // The task holds the screen, never this shooter: its owner may let go of the shooter while a
    // frame is still being read (a scrolling session ended mid-frame), and the screen outlives both.
    platform::ScreenCapture* screen = &m_screen;
    // The selection is copied into the task, since the caller's reference may be gone before the
    // pool runs it.
    return QtConcurrent::run(
        [screen, selection, showsCursor] { return CaptureShooter(*screen).captureNow(selection, showsCursor); });
}

std::expected<QImage, ScreenshotError> CaptureShooter::captureNow(const CaptureSelection& selection,
                                                                  bool showsCursor, const FrozenScreen* frozen) const {
    if (!m_screen.canCapture())
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::capturePermission));
    const auto unavailable = [] { return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::captureUnavailable)); };

    // A window is read live even when `frozen` is given. Its id is looked up in the current list,
    // so one closed since the pick ends as captureUnavailable.
    if (selection.kind == CaptureSelection::Kind::window) {
        const auto windows = m_screen.windows();
        if (!windows)
            return std::unexpected(ScreenshotError::fromPlatform(windows.error().message));
        const auto found = std::find_if(windows->begin(), windows->end(), [&](const platform::ScreenCapture::Window& w) {
            return w.id == selection.windowID;
        });
        if (found == windows->end())
            return unavailable();
        // Only the limit check matters here and the computed size is dropped. It uses the window's
        // present frame, not the one stored in the selection, and comes before the grab so that an
        // oversized window is not read.
        if (auto size = outputSize(found->frame.size().toSizeF(), 1.0); !size)
            return std::unexpected(size.error());
        auto picture = m_screen.grabWindow(selection.windowID, showsCursor);
        if (!picture)
            return std::unexpected(ScreenshotError::fromPlatform(picture.error()));
        return *picture;
    }

    const auto displays = m_screen.displays();
    if (!displays)
        return std::unexpected(ScreenshotError::fromPlatform(displays.error().message));
    const auto display = std::find_if(displays->begin(), displays->end(), [&](const platform::ScreenCapture::Display& d) {
        return d.id == selection.displayID;
    });
    if (display == displays->end())
        return unavailable();
    QRect source = display->frame;
    if (selection.kind == CaptureSelection::Kind::area) {
        const auto local = cutToDisplay(selection.rect, display->frame);
        if (!local)
            return std::unexpected(local.error());
        // Back from the display's own coordinates to those of its frame: the cut at (0, 100) on a
        // display at (1920, 0) becomes (1920, 100).
        source = local->translated(display->frame.topLeft());
    }
    // The display's scale counts here: 1920 × 1080 at scale 2 is checked as 3840 × 2160, or
    // 8,294,400 pixels.
    if (auto size = outputSize(source.size().toSizeF(), display->scale); !size)
        return std::unexpected(size.error());
    // The frozen path draws no pointer, so a capture that wants one reads the screen again. The
    // whole source must lie inside the picture, because QImage::copy fills whatever is outside
    // with blank pixels; otherwise the live read below takes over.
    if (frozen && !showsCursor) {
        const QRect within = source.translated(-frozen->origin);
        if (frozen->picture.rect().contains(within))
            return frozen->picture.copy(within);
    }
    auto picture = m_screen.grabArea(source, showsCursor);
    if (!picture)
        return std::unexpected(ScreenshotError::fromPlatform(picture.error()));
    return *picture;
}

std::expected<QByteArray, ScreenshotError> CaptureShooter::pngData(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(pngQuality);
    // A null image and a failed write both end as the decode kind, so the caller never gets
    // partial bytes.
    if (image.isNull() || !writer.write(image))
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::decode));
    return bytes;
}

} // namespace talvorn
