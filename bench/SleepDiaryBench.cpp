// The sleep diary's costs that the pages and every recorded event pay: the summary of a period over a
// full diary (every redraw), and storing a full diary of about 1 MiB (every event).
#include "TALVORN/power/sleep/SleepDiagnosticEvent.h"
#include "TALVORN/power/sleep/SleepDiagnosticJournal.h"
#include "TALVORN/power/sleep/SleepDiagnosticPeriod.h"
#include "TALVORN/power/sleep/SleepDiagnosticSummary.h"
#include "platform/defaults/DefaultsSqlite.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using talvorn::SleepDiagnosticEvent;
using talvorn::SleepDiagnosticJournal;
using Kind = SleepDiagnosticEvent::Kind;

// A fixed instant, so that the period and the events dated from it are the same on every run.
const QDateTime now = QDateTime(QDate(2026, 5, 10), QTime(12, 0), Qt::UTC);

// 2,000 events over the last week: sleeps and wakes, overlapping sessions, battery values, with
// details long enough that the stored diary comes to about 1 MiB.
SleepDiagnosticJournal fullDiary() {
    SleepDiagnosticJournal journal;
    journal.recordingEnabled = true;
    const double end = SleepDiagnosticEvent::dateFrom(now);
    const Kind cycle[] = {Kind::sleepRequested, Kind::woke, Kind::sessionStarted, Kind::battery,
                          Kind::sessionEnded};
    QUuid session = QUuid::createUuid();
    for (int index = 0; index < SleepDiagnosticJournal::eventLimit; ++index) {
        SleepDiagnosticEvent event;
        event.id = QUuid::createUuid();
        // One event every 300 s from seven days before `now`. With 2,000 events the last is
        // 599,700 s in, 5,100 s before `now`, so none lies in the future.
        event.date = end - 7 * 86'400 + index * 300.0;
        event.kind = cycle[index % 5];
        event.detail = QString(320, QLatin1Char('d'));
        // A start at index 2 makes a new id and the end at index 4 reuses it, giving each pair a
        // session of 600 s.
        if (event.kind == Kind::sessionStarted)
            session = QUuid::createUuid();
        if (event.kind == Kind::sessionStarted || event.kind == Kind::sessionEnded)
            event.sessionID = session;
        // Falls from 100 to 41 over 60 events, then starts again at 100.
        event.batteryPercentage = 100 - index % 60;
        event.batteryMeasuredAt = event.date - 20;
        event.isExternalPower = index % 2 == 0;
        journal.events.append(event);
    }
    return journal;
}

void BM_SleepSummaryOf2000Events(benchmark::State& state) {
    const SleepDiagnosticJournal journal = fullDiary();
    const QTimeZone zone("Europe/Berlin");
    for (auto _ : state) {
        // Worked out inside the loop so that finding the period's bounds is part of the cost.
        const auto range = talvorn::sleepperiod::interval(talvorn::SleepDiagnosticPeriod::week, now, zone);
        benchmark::DoNotOptimize(SleepDiagnosticEvent::sleepPeriods(journal.events, range));
    }
}

void BM_SleepSave1MiBOf2000Events(benchmark::State& state) {
    QTemporaryDir folder;
    talvorn::platform::DefaultsSqlite defaults(folder.path());
    const SleepDiagnosticJournal journal = fullDiary();
    const QString key = QStringLiteral("talvorn.sleepDiagnostics.v1");
    qint64 bytes = 0;
    for (auto _ : state) {
        // Pruning changes the journal, so each iteration starts from a fresh copy of the full one;
        // the copy is timed too.
        SleepDiagnosticJournal saved = journal;
        // Pruned against the fixed instant, not the clock, so the outcome does not depend on the
        // day of the run.
        saved.prune(SleepDiagnosticEvent::dateFrom(now));
        const QByteArray data = saved.toJson();
        defaults.setValue(key, data);
        bytes = data.size();
    }
    state.counters["bytes"] = double(bytes);
    // The upper bound is 1 MiB. For 2,000 events this allows an average of 500 to 524 bytes of
    // JSON each, 320 of them the detail text. A change to the stored format that leaves this range
    // reports an error instead of a time for another size.
    if (bytes < 1'000'000 || bytes > 1'048'576)
        state.SkipWithError(qPrintable(
            QStringLiteral("The diary holds %1 bytes, not the full size this measures.").arg(bytes)));
}

} // namespace

BENCHMARK(BM_SleepSummaryOf2000Events)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SleepSave1MiBOf2000Events)->Unit(benchmark::kMillisecond);
