#pragma once

#include "TALVORN/vocabulary/ConfigurationTransferError.h"

#include <QJsonObject>
#include <QUuid>
#include <expected>

namespace talvorn {

// A profile as the shared settings file carries it: whether it changes the output, the input and
// keeps the computer awake, and for how long, without its name or any device.
struct PortableProfile {
    static constexpr qint64 longestMinutes = 720;

    QUuid id;
    qint64 maximumMinutes = 60;
    bool usesOutput = false;
    bool usesInput = false;
    bool keepAwake = false;
    bool keepDisplayAwake = false;

    // 1 to 720 minutes, and at least one of output, input and keep-awake (the display flag alone is not).
    bool isValid() const;
    // "90 min · Output · Input · Keep Awake with Display".
    QString summary() const;

    QJsonObject toJson() const;
    static std::expected<PortableProfile, ConfigurationTransferError> fromJson(const QJsonValue& value);

    friend bool operator==(const PortableProfile&, const PortableProfile&) = default;
};

} // namespace talvorn
