#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace talvorn {

// One time the main thread stopped answering. Stored as JSON under the hang keys of the defaults;
// `detected` is written as seconds since 2001-01-01 00:00:00 UTC, the form earlier records use.
struct HangRecord {
    // The step that was current when the hang was first seen: a start-up step, a module's title,
    // "Starting TALVORN" or "Running".
    QString part;
    // The code of the module being switched at that moment.
    std::optional<QString> moduleID;
    bool duringLaunch = false;
    // When the main thread last answered before the hang.
    QDateTime detected;
    // Length of the hang, to one decimal.
    double seconds = 0;
    bool recovered = false;

    QJsonObject toJson() const;
    // Every key but "moduleID" is required and must have its kind; nothing otherwise.
    static std::optional<HangRecord> fromJson(const QJsonObject& object);

    // Compact JSON bytes, as stored under a defaults key.
    QByteArray encoded() const;
    static std::optional<HangRecord> decode(const QByteArray& data);

    friend bool operator==(const HangRecord&, const HangRecord&) = default;
};

} // namespace talvorn
