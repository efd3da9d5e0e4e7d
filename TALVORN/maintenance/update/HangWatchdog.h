#pragma once

#include "TALVORN/maintenance/update/HangRecord.h"
#include "TALVORN/maintenance/update/HangWatchdogState.h"

#include <QList>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <vector>

class QObject;

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

// Watches the main thread from a thread of its own: every tick it posts a ping to the main thread
// (one at a time); when the main thread has not run one for the threshold, it stores an open
// HangRecord tagged with the current step, refreshed on every tick so that it survives a forced
// quit. When the main thread answers again the record is closed as recovered and joins the history.
// The next launch takes a record left open (takeOpenRecord) to decide on safe mode.
//
// One per process, created on the main thread before start-up; start() runs the thread, which lives
// until the watchdog is destroyed. The step operations may be called from any thread (in practice
// the main thread); they take the state lock only for the write.
class HangWatchdog final {
public:
    using Timing = HangWatchdogState::Timing;

    static inline const QString openKey = QStringLiteral("talvorn.hang.open.v1");
    static inline const QString historyKey = QStringLiteral("talvorn.hang.history.v1");
    static constexpr qsizetype historyLimit = 8;

    // `isTraced` answers whether a debugger holds the process (a stopped main thread is then no
    // hang); by default it reads the tracer of this process.
    explicit HangWatchdog(Timing timing = {}, std::function<bool()> isTraced = {});
    ~HangWatchdog();

    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

    // Starts watching and stores hangs in `defaults`. Only the first call does anything.
    void start(std::shared_ptr<platform::Defaults> defaults);

    void recordStep(const QString& part, const std::optional<QString>& moduleID = std::nullopt);
    // No step is current: "Starting TALVORN" while launching, else "Running".
    void clearStep();
    // The launch is over; a module switch in progress keeps its step.
    void finishLaunching();
    bool isLaunching() const;
    QString part() const;
    std::optional<QString> moduleID() const;

    // The machine woke from sleep: silence is not judged for a while.
    void systemDidWake();

    // Tests only, before start(): runs on the watchdog's thread just before each write it makes, so a
    // test can hold a write back while the main thread closes the same hang.
    void setBeforeWriteForTesting(std::function<void(const HangWatchdogState::Write&)> hook) {
        m_beforeWrite = std::move(hook);
    }

    // Work that must not wait for a hung main thread (letting go of a held keyboard): run on the
    // watchdog's own thread each time a hang begins. Handlers must be thread-safe and quick; they run
    // for the life of the watchdog.
    void addHangHandler(std::function<void()> handler);

    // The open record a previous process left: removed from the defaults at once and filed in the
    // history; answered unless it had recovered. Nothing when absent or undecodable.
    static std::optional<HangRecord> takeOpenRecord(platform::Defaults& defaults);
    // Oldest first; empty when missing or undecodable.
    static QList<HangRecord> history(const platform::Defaults& defaults);

private:
    static void* threadEntry(void* watchdog);
    void run();
    void answer();
    void persist(const HangWatchdogState::Write& write);
    static void appendHistory(platform::Defaults& defaults, const HangRecord& record);

    const Timing m_timing;
    const std::function<bool()> m_isTraced;

    mutable std::mutex m_stateMutex;
    HangWatchdogState m_state;

    std::mutex m_startMutex;
    bool m_started = false;

    // Open writes come from the watchdog thread, closes from the main thread; this orders them and
    // remembers the last closed hang, so a late open write cannot bring a recovered hang back.
    std::mutex m_persistMutex;
    quint64 m_lastClosedHang = 0;
    std::shared_ptr<platform::Defaults> m_defaults;

    std::function<void(const HangWatchdogState::Write&)> m_beforeWrite;

    std::mutex m_handlersMutex;
    std::vector<std::function<void()>> m_hangHandlers;
    // Only the watchdog's thread reads and writes it.
    quint64 m_lastHandledHang = 0;

    std::mutex m_threadMutex;
    std::condition_variable m_threadWake;
    bool m_stopping = false;
    std::optional<pthread_t> m_thread;

    // Lives on the main thread: pings are queued to it, and die with it.
    std::unique_ptr<QObject> m_mainContext;
};

} // namespace talvorn
