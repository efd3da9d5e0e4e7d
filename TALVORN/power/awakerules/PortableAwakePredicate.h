#pragma once

#include "TALVORN/vocabulary/ConfigurationTransferError.h"
#include "TALVORN/power/awakerules/AwakePredicateKind.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// One condition of an exported keep-awake rule. The local condition's free-text value (a volume, an
// interface, an address, a device) is never carried; only an application's bundle identifier is, for
// the two application kinds.
struct PortableAwakePredicate {
    QUuid id;
    AwakePredicateKind kind = AwakePredicateKind::externalPower;
    double threshold = 0;
    bool flag = false;
    std::optional<QString> applicationBundleID;

    QJsonObject toJson() const;
    static std::expected<PortableAwakePredicate, ConfigurationTransferError> fromJson(const QJsonValue& value);

    friend bool operator==(const PortableAwakePredicate&, const PortableAwakePredicate&) = default;
};

} // namespace talvorn
