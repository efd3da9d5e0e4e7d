#pragma once

#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "TALVORN/maintenance/transfer/ConfigurationSection.h"
#include "TALVORN/vocabulary/ConfigurationTransferError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <expected>

namespace talvorn {

// A local recovery copy of settings ("recovery-<id>.json"): the value every key of its sections had
// when it was made (no value for a key that was absent).
struct ConfigurationRecovery {
    qint64 version = 1;
    QUuid id;
    QDateTime createdAt;
    QList<ConfigurationSection> sections;
    ConfigurationMutation::List values;
    QString fingerprint;

    QJsonObject toJson() const;
    static std::expected<ConfigurationRecovery, ConfigurationTransferError>
    fromJson(const QJsonObject& object);

    std::expected<void, ConfigurationTransferError> validate() const;
};

} // namespace talvorn
