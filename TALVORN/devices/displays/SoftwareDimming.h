#pragma once

#include "TALVORN/devices/displays/DisplayInventoryRecord.h"

#include <QRectF>
#include <QString>
#include <QUuid>
#include <chrono>
#include <expected>

namespace talvorn {

// A screen that can be dimmed, as the desktop shows it now.
struct SoftwareDimmingTarget {
    quint32 id = 0;
    QString identity;
    QString name;
    // Where the overlay goes, in the root window's pixels: the whole screen, panels included.
    QRectF frame;
    // The screen's frame as the display geometry reports it.
    QRectF desktopFrame;
    // Active, awake and not in a mirror set.
    bool eligible = false;

    bool hasUsableFrame() const;
    bool matches(const DisplayInventoryRecord& record) const;

    friend bool operator==(const SoftwareDimmingTarget&, const SoftwareDimmingTarget&) = default;
};

struct SoftwareDimmingLevel {
    SoftwareDimmingTarget target;
    int percent = 0;

    friend bool operator==(const SoftwareDimmingLevel&, const SoftwareDimmingLevel&) = default;
};

struct SoftwareDimmingPreview {
    QUuid id;
    SoftwareDimmingTarget target;
    int percent = 0;
    int previous = 0;
    std::chrono::nanoseconds deadline{0};

    friend bool operator==(const SoftwareDimmingPreview&, const SoftwareDimmingPreview&) = default;
};

struct SoftwareDimmingError {
    // `noCompositor`: see-through windows need a compositing manager, and none runs.
    enum class Kind { changed, unavailable, invalid, noCompositor };
    Kind kind = Kind::unavailable;

    QString message() const {
        switch (kind) {
        case Kind::changed:
            return QStringLiteral(
                "The display is unavailable, mirrored, or its identity or layout changed. Refresh the "
                "display list and try again.");
        case Kind::unavailable:
            break;
        case Kind::invalid:
            return QStringLiteral("Choose a software dimming amount between 0 and 80%.");
        case Kind::noCompositor:
            return QStringLiteral(
                "The software dimming overlay could not be shown: it needs a compositing manager (such as picom "
                "or xcompmgr) running on the desktop. All TALVORN dimming has been cleared.");
        }
        return QStringLiteral(
            "The software dimming overlay could not be shown. All TALVORN dimming has been cleared.");
    }
};

// Shows and hides the overlays. Main thread.
class SoftwareDimmingRendering {
public:
    virtual ~SoftwareDimmingRendering() = default;
    // 0 hides the display's overlay.
    virtual std::expected<void, SoftwareDimmingError> apply(int percent,
                                                            const SoftwareDimmingTarget& target) = 0;
    virtual void hide(quint32 displayID) = 0;
    virtual void hideAll() = 0;
};

} // namespace talvorn
