#pragma once

#include "shared/RecordError.h"

#include <QJsonObject>
#include <expected>

namespace talvorn {

// One fan as Quorvel reads it; `mode` is 0 while the system controls it and 1 while it is forced.
struct FanControlReading {
    qint64 id = 0;
    double minimum = 0;
    double maximum = 0;
    double mode = 0;
    double target = 0;
    double actual = 0;

    friend bool operator==(const FanControlReading&, const FanControlReading&) = default;

    QJsonObject toJson() const;
    static std::expected<FanControlReading, RecordError> fromJson(const QJsonObject& object);
};

} // namespace talvorn
