#pragma once

#include "TALVORN/kit/CaptureExclusion.h"
#include "TALVORN/vocabulary/OCRError.h"
#include "TALVORN/vocabulary/OCRImage.h"

#include <QObject>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

namespace talvorn {

namespace platform {
class ScreenCapture;
}
class CaptureOverlay;

// How the controller and the screenshot tool hold the area capture. Main thread.
class OCRScreenCapturing {
public:
    using Done = std::function<void(std::expected<OCRImage, OCRError>)>;

    virtual ~OCRScreenCapturing() = default;
    virtual bool isCapturing() const = 0;
    // Calls `done` once with the area's picture or why there is none.
    virtual void captureArea(Done done) = 0;
    // Ends a running selection; its capture answers `cancelled`.
    virtual void cancel() = 0;
    // `done` runs at once when no capture runs, else once the running one has ended.
    virtual void waitForCompletion(std::function<void()> done) = 0;
};

// The interactive area capturer: the user drags an area on the frozen screen (the capture overlay, in
// this process, no child program) and the area's pixels come back as a PNG named "Screen Area". One
// area at a time; main thread.
class OCRScreenCapture final : public QObject, public OCRScreenCapturing {
    Q_OBJECT

public:

    // `screen` must outlive this capturer.
    explicit OCRScreenCapture(platform::ScreenCapture& screen, QObject* parent = nullptr);
    ~OCRScreenCapture() override;

    bool isCapturing() const override { return m_capturing; }
    bool isCancelled() const { return m_cancelled; }
    // Calls `done` once: the picture, `cancelled` after cancel(), `captureCancelled` when the user ended
    // the selection without an area, `alreadyCapturing`, `screenPermission` or `captureUnavailable`.
    void captureArea(Done done) override;
    void cancel() override;
    void waitForCompletion(std::function<void()> done) override;

private:
    void finish(std::expected<OCRImage, OCRError> result);

    platform::ScreenCapture& m_screen;
    std::unique_ptr<CaptureOverlay> m_overlay;
    bool m_capturing = false;
    bool m_cancelled = false;
    Done m_done;
    std::unique_ptr<CaptureExclusion::Hold> m_leftOut;
    std::vector<std::function<void()>> m_waiting;
};

} // namespace talvorn
