#pragma once

#include "TALVORN/power/keepawake/PowerRecordError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

struct SleepDiagnosticInterval;
struct SleepDiagnosticSummary;

// One entry of the sleep diary. Dates are seconds, with fraction, since 2001-01-01 00:00:00 UTC, the
// form the stored diary and its exports use.
struct SleepDiagnosticEvent {
    enum class Kind {
        recordingStarted,
        recordingStopped,
        sleepRequested,
        woke,
        clockChanged,
        sessionStarted,
        sessionEnded,
        sessionChanged,
        battery,
    };
    static constexpr int detailLimit = 512;
    // Seconds from 1970-01-01 to 2001-01-01 UTC.
    static constexpr qint64 referenceOffset = 978'307'200;

    QUuid id;
    double date = 0;
    Kind kind = Kind::recordingStarted;
    QString detail;
    std::optional<QUuid> sessionID;
    std::optional<qint64> batteryPercentage;
    std::optional<double> batteryMeasuredAt;
    std::optional<bool> isExternalPower;

    friend bool operator==(const SleepDiagnosticEvent&, const SleepDiagnosticEvent&) = default;

    // The case name, which is also the stored text.
    static QString kindName(Kind kind);
    static std::optional<Kind> kindFromName(const QString& name);

    static double dateFrom(const QDateTime& time);
    static QDateTime dateTime(double date);

    // Absent optional fields are left out.
    QJsonObject toJson() const;
    static std::expected<SleepDiagnosticEvent, PowerRecordError> fromJson(const QJsonObject& object);

    // The events as one JSON array, in the given order, pretty-printed with every object's keys sorted.
    static std::expected<QByteArray, PowerRecordError> exportJSON(const QList<SleepDiagnosticEvent>& events);

    // Wakes, time asleep, time kept awake and battery change of `period`, from the whole event list in
    // journal order: pairs are only counted when neither a recording boundary nor a clock change falls
    // between them, and only their part inside the period.
    static SleepDiagnosticSummary sleepPeriods(const QList<SleepDiagnosticEvent>& events,
                                               const SleepDiagnosticInterval& period);
};

} // namespace talvorn
