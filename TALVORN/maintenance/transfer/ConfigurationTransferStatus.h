#pragma once

#include "TALVORN/vocabulary/ConfigurationTransferError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <expected>
#include <optional>

namespace talvorn {

// The outcome of the last transfer ("status.json"), shown by the transfer page.
struct ConfigurationTransferStatus {
    enum class State { prepared, applied, cancelled, failed };

    State state = State::prepared;
    QDateTime date;
    QString message;

    QJsonObject toJson() const;
    static std::expected<ConfigurationTransferStatus, ConfigurationTransferError>
    fromJson(const QJsonObject& object);

    static QString stateName(State state);
    static std::optional<State> stateFromName(const QString& name);
};

} // namespace talvorn
