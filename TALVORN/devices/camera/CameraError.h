#pragma once

#include <QString>

namespace talvorn {

// Why a camera operation failed, with the sentence the camera views show. `platform` carries the
// system's own sentence; `cancelled` is a cancellation, never shown as a failure.
struct CameraError {
    enum class Kind { permission, changed, unavailable, frame, busy, platform, cancelled };

    Kind kind = Kind::unavailable;
    QString message;

    static CameraError make(Kind kind);
    static CameraError fromPlatform(const QString& message) { return {Kind::platform, message}; }
    static CameraError cancellation() { return make(Kind::cancelled); }

    bool isCancellation() const { return kind == Kind::cancelled; }
    // Cases compare by case.
    friend bool operator==(const CameraError& a, const CameraError& b) { return a.kind == b.kind; }
};

} // namespace talvorn
