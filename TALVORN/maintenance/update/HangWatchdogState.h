#pragma once

#include "TALVORN/maintenance/update/HangRecord.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace talvorn {

// What the hang watchdog knows, and the decisions it takes on each tick and each answer of the main
// thread. Pure: no clock, no thread, no storage, so every rule can be driven with made-up times.
// Times are uptime seconds on the monotonic clock, which stops while the machine sleeps.
struct HangWatchdogState {
    struct Timing {
        double tick = 2.0;            // between two looks at the main thread
        double lateTick = 5.0;        // a tick this much after the previous one never counts as silence
        double threshold = 6.0;       // silence from this long on is a hang
        double quietAfterWake = 30.0; // after a wake, silence is not judged for this long
    };

    // What a change of state asks to store: `open` replaces the open record, `close` ends the hang
    // (the open record goes, the record joins the history). `hang` numbers the hang, so a late open
    // write of a hang that has already closed can be recognised and dropped.
    struct Write {
        enum class Kind { open, close };
        Kind kind = Kind::open;
        HangRecord record;
        quint64 hang = 0;
        friend bool operator==(const Write&, const Write&) = default;
    };

    struct TickOutcome {
        std::optional<Write> write;
        // No ping is pending: post one to the main thread.
        bool postPing = false;
    };

    QString part = QStringLiteral("Starting TALVORN");
    std::optional<QString> moduleID;
    bool launching = true;
    double lastAnswer = 0;
    bool waiting = false;
    std::optional<double> stuckSince;
    std::optional<HangRecord> open;
    double quietUntil = 0;
    quint64 hangCount = 0;

    // One tick: `gap` is the time since the previous tick, `traced` whether a debugger holds us,
    // `wallNow` the wall-clock time for the record's date. `traced` is asked only of a silence long
    // enough to be a hang: the answer costs a read of /proc, and every other tick needs none.
    TickOutcome tick(double now, double gap, const std::function<bool()>& traced, const QDateTime& wallNow,
                     const Timing& timing);
    TickOutcome tick(double now, double gap, bool traced, const QDateTime& wallNow, const Timing& timing) {
        return tick(now, gap, [traced] { return traced; }, wallNow, timing);
    }
    // The main thread ran a ping.
    std::optional<Write> answer(double now);
    void wake(double now, const Timing& timing);

    void setStep(const QString& step, const std::optional<QString>& module);
    // "Starting TALVORN" while launching, else "Running".
    void clearStep();
    // A module switch in progress keeps its step.
    void finishLaunching();

    // Halves away from zero, to one decimal.
    static double roundedSeconds(double seconds);
};

} // namespace talvorn
