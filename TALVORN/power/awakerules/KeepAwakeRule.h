#pragma once

#include "TALVORN/power/awakerules/KeepAwakeTrigger.h"

#include <QUuid>

namespace talvorn {

// One automatic rule: what starts it, how long each of its sessions may last and whether they keep
// the display awake.
struct KeepAwakeRule {
    QUuid id = QUuid::createUuid();
    QString name;
    bool isEnabled = true;
    KeepAwakeTrigger trigger{KeepAwakeTrigger::Application{}};
    qint64 maximumMinutes = 240;
    bool keepDisplayAwake = false;

    QJsonObject toJson() const;
    // Every member is required.
    static std::expected<KeepAwakeRule, PowerRecordError> fromJson(const QJsonObject& object);

    friend bool operator==(const KeepAwakeRule&, const KeepAwakeRule&) = default;
};

} // namespace talvorn
