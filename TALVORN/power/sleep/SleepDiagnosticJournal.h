#pragma once

#include "TALVORN/power/keepawake/PowerRecordError.h"
#include "TALVORN/power/sleep/SleepDiagnosticEvent.h"

#include <QByteArray>
#include <QList>
#include <expected>

namespace talvorn {

// The sleep diary: the user's switch, how long events are kept and the events, oldest first.
struct SleepDiagnosticJournal {
    static constexpr int eventLimit = 2'000;

    qint64 version = 1;
    bool recordingEnabled = false;
    qint64 retentionDays = 7;
    QList<SleepDiagnosticEvent> events;

    friend bool operator==(const SleepDiagnosticJournal&, const SleepDiagnosticJournal&) = default;

    static bool isAllowedRetention(qint64 days) { return days == 1 || days == 7 || days == 30; }

    // For a journal just read from storage: version 1, an allowed retention, at most 2,000 events with
    // distinct identifiers, finite dates, details of at most 512 characters and percentages of 0 to 100.
    bool isValid() const;
    // Drops the events older than the retention before `now` (seconds since 2001-01-01 UTC) wherever
    // they stand, then the oldest recorded ones beyond 2,000.
    void prune(double now);

    QByteArray toJson() const;
    // The stored form: every journal key and every required event key present and of its type, and
    // every kind one of the nine names.
    static std::expected<SleepDiagnosticJournal, PowerRecordError> fromJson(const QByteArray& data);
};

} // namespace talvorn
