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
#include <optional>

namespace talvorn {

// An import prepared for the next launch ("pending.json"): the desired value of every key of its
// sections, and fingerprints of the values before and after.
struct PendingConfiguration {
    enum class Source { shared, recovery, rectangle };

    qint64 version = 1;
    QUuid id;
    QDateTime createdAt;
    Source source = Source::shared;
    QList<ConfigurationSection> sections;
    ConfigurationMutation::List mutations;
    QString baselineFingerprint;
    QString desiredFingerprint;

    QJsonObject toJson() const;
    // Every key is required; other keys are ignored.
    static std::expected<PendingConfiguration, ConfigurationTransferError>
    fromJson(const QJsonObject& object);

    // The record checks, first failure wins: version, date, sections, fingerprints, keys.
    std::expected<void, ConfigurationTransferError> validate() const;

    static QString sourceName(Source source);
    static std::optional<Source> sourceFromName(const QString& name);
};

} // namespace talvorn
