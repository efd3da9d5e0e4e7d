#pragma once

#include "shared/RecordError.h"

#include <QJsonObject>
#include <QList>
#include <expected>

namespace talvorn {

// The battery's own charge limit as read: whether this computer offers one, whether it is on, the
// percentage in force (a limit that is off reads as 100) and the percentages the driver accepts
// (20 to 100, ascending, no duplicates). Every key is required when decoding; other keys are ignored.
struct NativeChargeLimitState {
    bool supported = false;
    bool enabled = false;
    int limit = 100;
    QList<int> choices;

    // The form of a computer without a charge limit of its own.
    static NativeChargeLimitState unsupported() { return {}; }

    QJsonObject toJson() const;
    static std::expected<NativeChargeLimitState, RecordError> fromJson(const QJsonObject& object);

    friend bool operator==(const NativeChargeLimitState&, const NativeChargeLimitState&) = default;
};

} // namespace talvorn
