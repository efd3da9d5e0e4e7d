#include "TALVORN/capture/ocr/OCRScreenCapture.h"

#include "TALVORN/capture/coordinator/CaptureOverlay.h"
#include "TALVORN/capture/shooter/CaptureShooter.h"
#include "TALVORN/output/ScreenshotError.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/capture/ScreenCapture.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>

namespace talvorn {

namespace {

// The longest the overlay waits for the server to take the marked windows off the screen.
constexpr std::chrono::milliseconds offScreenLimit{250};

} // namespace

OCRScreenCapture::OCRScreenCapture(platform::ScreenCapture& screen, QObject* parent)
    : QObject(parent), m_screen(screen), m_overlay(std::make_unique<CaptureOverlay>(screen)) {}

OCRScreenCapture::~OCRScreenCapture() = default;

void OCRScreenCapture::captureArea(Done done) {
    if (m_capturing) {
        done(std::unexpected(OCRError::of(OCRError::Kind::alreadyCapturing)));
        return;
    }
    if (!m_screen.canCapture()) {
        done(std::unexpected(OCRError::of(OCRError::Kind::screenPermission)));
        return;
    }
    m_capturing = true;
    m_cancelled = false;
    m_done = std::move(done);
    QPointer<OCRScreenCapture> self(this);
    // Windows marked to be left out of captures leave the screen before it is frozen, until the end.
    m_leftOut = CaptureExclusion::takeOff(m_screen);
    const platform::OffScreenWatches offScreen = m_leftOut ? m_leftOut->offScreen() : platform::OffScreenWatches();
    m_overlay->select(CaptureTarget::area, [self](std::optional<CaptureSelection> selection) {
        if (!self)
            return;
        if (self->m_cancelled) {
            self->finish(std::unexpected(OCRError::of(OCRError::Kind::cancelled)));
            return;
        }
        if (!selection) {
            self->finish(std::unexpected(OCRError::of(OCRError::Kind::captureCancelled)));
            return;
        }
        // Exactly what the user saw and framed: the area cut from the frozen screen, so nothing that
        // moved or repainted since (our own overlay's last frame among it) reaches the picture.
        const std::optional<FrozenScreen> frozen = self->m_overlay->takePickedScreen();
        // Cut from the frozen screen: the overlay's leaving is not waited for.
        (void)self->m_overlay->takeLeaving();
        const QRect area = frozen ? selection->rect.translated(-frozen->origin) & frozen->picture.rect() : QRect();
        thenQueued(QtConcurrent::run([frozen, area]() -> std::expected<QImage, ScreenshotError> {
            if (!frozen)
                return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::captureUnavailable));
            if (area.width() < 1 || area.height() < 1)
                return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::selection));
            return frozen->picture.copy(area);
        }),
            QCoreApplication::instance(), [self](const std::expected<QImage, ScreenshotError>& picture) {
                if (!self)
                    return;
                if (self->m_cancelled)
                    return self->finish(std::unexpected(OCRError::of(OCRError::Kind::cancelled)));
                if (!picture)
                    return self->finish(std::unexpected(OCRError::of(OCRError::Kind::captureUnavailable)));
                const auto png = CaptureShooter::pngData(*picture);
                if (!png)
                    return self->finish(std::unexpected(OCRError::of(OCRError::Kind::captureUnavailable)));
                self->finish(OCRImage::fromData(*png, QStringLiteral("Screen Area")));
            });
    }, offScreen, offScreenLimit);
}

void OCRScreenCapture::cancel() {
    if (!m_capturing)
        return;
    m_cancelled = true;
    m_overlay->cancel();
}

void OCRScreenCapture::waitForCompletion(std::function<void()> done) {
    if (!m_capturing) {
        done();
        return;
    }
    m_waiting.push_back(std::move(done));
}

void OCRScreenCapture::finish(std::expected<OCRImage, OCRError> result) {
    m_capturing = false;
    m_leftOut.reset();
    Done done = std::exchange(m_done, {});
    if (done)
        done(std::move(result));
    for (const auto& waiting : std::exchange(m_waiting, {}))
        waiting();
}

} // namespace talvorn
