#pragma once

#include "shared/RecordError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <expected>

namespace quorvel {

// A snapshot of the battery thresholds the helper manages: key "<battery>/charge_control_end_threshold"
// or "<battery>/charge_control_start_threshold", value the attribute's text as the driver reports it
// (trimmed). A threshold the battery lacks is absent. Stored in the journal as {"values": {key: Base64}}.
struct SystemChargePreferences {
    QMap<QString, QByteArray> values;

    // Whether `key` names a threshold of a plausible supply name (no path separators, no dot names).
    static bool isManagedKey(const QString& key);
    static QString endKey(const QString& battery);
    static QString startKey(const QString& battery);
    // The battery a managed key belongs to.
    static QString batteryOf(const QString& key);

    // Every threshold is a control value here (the driver has no separate switch), so two snapshots have
    // the same control exactly when they hold the same keys with the same values.
    static bool sameControl(const SystemChargePreferences& a, const SystemChargePreferences& b) { return a == b; }

    // The snapshot for limit `limit` built from `current`: each battery's end becomes the limit, and a
    // start threshold that would not stay below it moves to 5 below (drivers refuse start ≥ end).
    static SystemChargePreferences limited(int limit, const SystemChargePreferences& current);

    QJsonObject toJson() const;
    static std::expected<SystemChargePreferences, talvorn::RecordError> fromJson(const QJsonObject& object);

    friend bool operator==(const SystemChargePreferences&, const SystemChargePreferences&) = default;
};

} // namespace quorvel
