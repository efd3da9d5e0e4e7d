#pragma once

#include "shared/FanReply.h"

#include <QString>
#include <optional>

namespace talvorn {

// Quorvel's latest fan reply as the user reads it: who runs the fans, a title, whether the fans reached
// their targets, each fan's target and the speed of a running quick profile. A plain value; every member
// is computed from the reply when read.
struct FanControlStatus {
    // `app`: this application holds the lease of the running profile; `system`: the kernel's automatic
    // control; `other`: another client of the helper or another program sets the speed; `unconfirmed`:
    // the state is unknown or needs attention.
    enum class Control { app, system, other, unconfirmed };

    // What marks a profile made by the quick controls.
    static inline const QString quickPrefix = QStringLiteral("Quick: ");
    static constexpr double minimumTolerance = 200;
    static constexpr double relativeTolerance = 0.05;
    static constexpr double quickFractionTolerance = 0.002;

    std::optional<FanReply> reply;

    Control control() const;
    QString title() const;
    bool isAtTarget() const;
    double targetRPM(const FanControlReading& reading) const;
    std::optional<double> quickFraction() const;
};

} // namespace talvorn
