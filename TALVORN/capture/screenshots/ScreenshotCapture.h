#pragma once

#include "TALVORN/capture/screenshots/ScreenshotCaptureTarget.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "platform/capture/ScreenCapture.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <expected>
#include <functional>
#include <optional>
#include <utility>

namespace talvorn {

namespace platform {
class ApplicationIdentity;
} // namespace platform
class OCRScreenCapture;

// Lists what can be captured and captures it: one display or window through the screen facility, or
// an area the user drags through the interactive area capturer. Keeps nothing between calls: every
// capture finds its target again and proves it is still the same one. Main thread; the reads of the
// display server and of /proc run on the thread pool.
class ScreenshotCapture final {
public:
    static constexpr int displayLimit = 16;
    static constexpr int windowLimit = 256;

    using Targets = std::expected<QList<ScreenshotCaptureTarget>, ScreenshotError>;

    // What /proc tells of a process: its start (seconds since 1970) and its program's name.
    struct ProcessFacts {
        double launchDate = 0;
        QString executable;
    };
    // Nothing when the process is gone or its start cannot be read. `procRoot` is "/" on a real system.
    static std::optional<ProcessFacts> processFacts(qint64 pid, const QString& procRoot = QStringLiteral("/"));
    // A display's identity: the one the screen facility read from its EDID, else one made from its name
    // (its connector) the same way, in upper case.
    static QString displayUUID(const platform::ScreenCapture::Display& display);

    // Everything borrowed must outlive the service. `identity` may be null: applications are then
    // named by their program.
    ScreenshotCapture(platform::ScreenCapture& screen, const platform::ApplicationIdentity* identity,
                      ScreenshotEditing& engine, OCRScreenCapture* area, QString procRoot = QStringLiteral("/"));

    bool hasCaptureAccess() const;
    QFuture<Targets> targets() const;
    // No target: the area the user drags (the pointer never drawn in). A display or window: its picture,
    // or `captureUnavailable` when it is no longer the same one, `limit` before grabbing when too big.
    void capture(const std::optional<ScreenshotCaptureTarget>& target, bool showsCursor,
                 ArchiveCancellation cancelled, std::function<void(ScreenshotOutcome)> done);
    void cancelArea();
    void waitForArea(std::function<void()> done);

    // Blocking forms, for the thread pool and tests.
    Targets targetsNow() const;
    std::expected<QImage, ScreenshotError> grabNow(const ScreenshotCaptureTarget& target, bool showsCursor) const;
    // The listed window of `target` while it is still the same one (process, start time, application);
    // otherwise `captureUnavailable`. Blocking.
    std::expected<platform::ScreenCapture::Window, ScreenshotError> windowNow(const ScreenshotCaptureTarget::Window& target) const;

private:
    // The owning application's desktop-file id (else the program's name) and its shown name.
    std::pair<QString, QString> applicationOf(quint32 window, qint64 pid, const QString& executable) const;

    platform::ScreenCapture& m_screen;
    const platform::ApplicationIdentity* m_identity;
    ScreenshotEditing& m_engine;
    OCRScreenCapture* m_area;
    QString m_procRoot;
};

} // namespace talvorn
