#pragma once

#include "TALVORN/capture/library/CaptureItem.h"
#include "TALVORN/capture/shooter/ScreenshotError.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <expected>
#include <functional>
#include <optional>
#include <thread>

namespace talvorn {

class CaptureLibrary;

// The editor's motion-clip action: the picture it shows becomes a 6-second clip named after the capture
// with " — Motion" (or "Screenshot — Motion" without a capture file), under the first free name in the
// captures folder, then the library lists it and the clip opens in the motion editor. Main thread; the
// clip is written on a thread of its own.
class CaptureMotionClip final : public QObject {
    Q_OBJECT

public:
    static constexpr double seconds = 6;
    static inline const QString busyText = QStringLiteral("Creating motion clip…");

    CaptureMotionClip(CaptureLibrary& library, std::function<void(const CaptureItem&)> openMotionEditor,
                      QObject* parent = nullptr);
    ~CaptureMotionClip() override;

    // The name a clip of `captureFileName` takes in `folder`; nothing when all 9,999 are taken.
    static std::optional<QString> clipName(const QString& folder, const QString& captureFileName);
    // Writes the clip; an empty picture does nothing. Any thread.
    static std::expected<QString, ScreenshotError> write(const QByteArray& png, const QString& folder,
                                                         const QString& captureFileName, std::stop_token stop = {});

    // Starts the action; `status` is "Creating motion clip…" until it ends, then empty or the error.
    void start(const QByteArray& png, const QString& captureFileName);
    bool running() const { return m_running; }
    const QString& status() const { return m_status; }

signals:
    void statusChanged();
    void finished();

private:
    CaptureLibrary& m_library;
    std::function<void(const CaptureItem&)> m_open;
    bool m_running = false;
    QString m_status;
    std::jthread m_worker;
};

} // namespace talvorn
