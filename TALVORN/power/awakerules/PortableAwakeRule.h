#pragma once

#include "TALVORN/vocabulary/ConfigurationTransferError.h"
#include "TALVORN/power/awakerules/PortableAwakePredicate.h"
#include "TALVORN/power/awakerules/AwakeSystemConditions.h"
#include "TALVORN/power/awakerules/KeepAwakeSchedule.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// One exported keep-awake rule: its identifier, trigger, limits and the names another computer needs
// to find its counterparts (an application's bundle identifier). The rule's name, whether it is on,
// the application's location and name and the paused state of the rule set stay behind.
struct PortableAwakeRule {
    enum class Trigger { application, externalDisplayAndPower, schedule, systemConditions };

    static constexpr int longestMaximumMinutes = 10'080;
    static constexpr qsizetype mostPredicates = 8;

    QUuid id;
    Trigger trigger = Trigger::externalDisplayAndPower;
    qint64 maximumMinutes = 60;
    bool keepDisplayAwake = false;
    std::optional<QString> applicationBundleID;
    std::optional<KeepAwakeSchedule> schedule;
    std::optional<AwakeSystemConditions::Mode> mode;
    std::optional<QList<PortableAwakePredicate>> predicates;

    // Minutes 1 to 10080, a valid schedule when there is one, and exactly the fields its trigger takes.
    bool isValid() const;

    QJsonObject toJson() const;
    static std::expected<PortableAwakeRule, ConfigurationTransferError> fromJson(const QJsonValue& value);

    static QString triggerName(Trigger trigger);
    static std::optional<Trigger> triggerFromName(const QString& name);

    friend bool operator==(const PortableAwakeRule&, const PortableAwakeRule&) = default;
};

} // namespace talvorn
