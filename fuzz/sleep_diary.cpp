// The stored sleep diary: whatever the bytes, reading never fails loudly; a diary that reads and
// passes validation is summarised for every period without trouble, is written back in a form that
// reads the same from then on, and exports every event it holds.
#include "TALVORN/power/sleep/SleepDiagnosticEvent.h"
#include "TALVORN/power/sleep/SleepDiagnosticJournal.h"
#include "TALVORN/power/sleep/SleepDiagnosticPeriod.h"
#include "TALVORN/power/sleep/SleepDiagnosticSummary.h"
#include "fuzz/FuzzCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <cstddef>
#include <cstdint>

using talvorn::SleepDiagnosticEvent;
using talvorn::SleepDiagnosticJournal;
using talvorn::SleepDiagnosticPeriod;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto journal = SleepDiagnosticJournal::fromJson(bytes);
    if (!journal) {
        require(!journal.error().message.isEmpty(), "an unreadable diary is reported with a reason", bytes);
        return 0;
    }
    // Written and read once, the diary is in its stored form: from then on it reads back unchanged.
    const auto stored = SleepDiagnosticJournal::fromJson(journal->toJson());
    require(stored.has_value(), "a diary that was read can be written and read again", bytes);
    const auto again = SleepDiagnosticJournal::fromJson(stored->toJson());
    require(again && *again == *stored, "a written diary reads back unchanged", bytes);
    if (!journal->isValid())
        return 0;

    const QTimeZone zone("Europe/Berlin");
    const QDateTime now = QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC);
    for (const SleepDiagnosticPeriod period : talvorn::sleepperiod::all) {
        const auto range = talvorn::sleepperiod::interval(period, now, zone);
        require(range.end >= range.start, "a period never ends before it starts", bytes);
        const auto summary = SleepDiagnosticEvent::sleepPeriods(journal->events, range);
        require(summary.asleep >= 0 && summary.keptAwake >= 0 && summary.wakes >= 0,
                "a summary never counts below zero", bytes);
        require(summary.asleep <= range.end - range.start || !std::isfinite(range.end - range.start),
                "no more sleep is counted than the period holds", bytes);
    }
    const auto exported = SleepDiagnosticEvent::exportJSON(journal->events);
    require(exported && QJsonDocument::fromJson(*exported).array().size() == journal->events.size(),
            "every event of a valid diary is exported", bytes);

    SleepDiagnosticJournal pruned = *journal;
    pruned.prune(SleepDiagnosticEvent::dateFrom(now));
    require(pruned.isValid() && pruned.events.size() <= journal->events.size(), "pruning keeps a diary valid",
            bytes);
    return 0;
}
