#pragma once

#include "TALVORN/maintenance/transfer/ConfigurationSection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace talvorn {

// One line of the list of local recovery copies. A copy that cannot be read or fails its checks has
// no date and no sections, and says so in `error`.
struct ConfigurationRecoverySummary {
    static inline const QString unreadableMessage =
        QStringLiteral("This recovery copy is unreadable or damaged.");

    // From the file name.
    QUuid id;
    std::optional<QDateTime> createdAt;
    QList<ConfigurationSection> sections;
    std::optional<QString> error;

    friend bool operator==(const ConfigurationRecoverySummary&, const ConfigurationRecoverySummary&) = default;
};

} // namespace talvorn
