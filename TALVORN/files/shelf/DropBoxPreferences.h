#pragma once

#include "TALVORN/files/shelf/ShelfIncoming.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace talvorn {

// How the drop box opens and what a drag out of it does.
struct DropBoxPreferences {
    static inline const QString key = QStringLiteral("talvorn.dropBox.v1");

    bool opensOnShake = false;
    bool opensAtEdge = false;
    bool removesAfterDragOut = true;

    // Lenient per key: what is not a JSON object gives the defaults, a missing or non-Boolean key
    // its own default.
    static DropBoxPreferences decoded(const QByteArray& data);
    QByteArray encoded() const;

    friend bool operator==(const DropBoxPreferences&, const DropBoxPreferences&) = default;
};

// One thing dropped into the box: a file or link, or a text.
struct DropBoxItem {
    QUuid id;
    std::optional<QUrl> url;
    std::optional<QString> text;

    ShelfIncoming incoming() const { return url ? ShelfIncoming(*url) : ShelfIncoming(text.value_or(QString())); }

    friend bool operator==(const DropBoxItem&, const DropBoxItem&) = default;
};

// Tells a horizontal shake of the pointer: enough reversals, each ending a long enough swing, within
// a short time. Positions in pixels, times in seconds.
struct ShakeDetector {
    int turnsNeeded = 4;
    double minimumSwing = 26;
    double within = 0.7;
    // A step back this small is jitter, not a reversal.
    static constexpr double jitter = 6;
    // The first move this far gives the direction.
    static constexpr double startDistance = 4;

    std::optional<double> anchor;
    double extreme = 0;
    int direction = 0;
    QList<double> turns;

    // Whether the pointer at `x` at time `t` completes a shake (the detector starts over then).
    bool update(double x, double t);
    void reset();
};

} // namespace talvorn
