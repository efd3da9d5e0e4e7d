/*
 * Watches the main thread from a low-priority thread of its own and records the times it stops
 * answering. On each tick m_state decides whether to write a record and whether to post a ping;
 * the ping is a queued call to answer() on the main thread. persist() keeps a hang in progress
 * under openKey and moves it to the bounded history once it closes, and takeOpenRecord() collects
 * a record an earlier run left open. Separate mutexes guard the state, the store and the stop
 * flag, and the state's lock is released before anything is written.
 */
#include "TALVORN/maintenance/update/HangWatchdog.h"

#include "platform/defaults/Defaults.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace talvorn {

namespace {

// The thread is named "TALVORN hang watchdog"; the kernel keeps at most 15 characters of a name.
constexpr const char* threadName = "talv-hangwatch";

// The thread runs the defaults store's whole write path (file reads, JSON, logging), whose depth is
// not ours to bound; a small stack overflows as soon as that path grows a large frame.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t threadStackSize = 4 * 1024 * 1024; // the address sanitizer's frames need more room
#else
constexpr size_t threadStackSize = 1024 * 1024;
#endif

// A steady clock, so that setting the system time cannot look like a hang or hide one.
double uptimeSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Tells whether a debugger or other tracer is attached, from the TracerPid line of the process
// status, where 0 means none. If the file or the line cannot be read, the process counts as
// untraced.
bool processIsTraced() {
    const int descriptor = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    char buffer[2048];
    const ssize_t length = ::read(descriptor, buffer, sizeof buffer - 1);
    ::close(descriptor);
    if (length <= 0)
        return false;
    buffer[length] = '\0';
    const QByteArray status(buffer, length);
    const qsizetype at = status.indexOf("TracerPid:");
    if (at < 0)
        return false;
    const qsizetype end = status.indexOf('\n', at);
    // The 10 skips the characters of "TracerPid:", and trimming removes the tab after it, so
    // "TracerPid:\t4321" yields 4321. Without a line end, -1 takes the rest of the buffer.
    return status.mid(at + 10, end < 0 ? -1 : end - at - 10).trimmed().toLongLong() != 0;
}

// All or nothing: one bad element rejects the whole list. appendHistory() can then keep the
// original bytes aside instead of quietly dropping entries.
std::optional<QList<HangRecord>> decodeHistory(const QVariant& stored) {
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<HangRecord> records;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject())
            return std::nullopt;
        auto record = HangRecord::fromJson(element.toObject());
        if (!record)
            return std::nullopt;
        records.append(*record);
    }
    return records;
}

QString recoveryKey(const QString& key) {
    return key + QStringLiteral(".recovery");
}

} // namespace

// m_mainContext belongs to the thread that runs this constructor, and pings are delivered there,
// so the watchdog must be constructed on the main thread.
HangWatchdog::HangWatchdog(Timing timing, std::function<bool()> isTraced)
    : m_timing(timing)
    , m_isTraced(isTraced ? std::move(isTraced) : std::function<bool()>(processIsTraced))
    , m_mainContext(std::make_unique<QObject>()) {}

HangWatchdog::~HangWatchdog() {
    {
        // Set under the mutex so the thread cannot miss the wake-up between testing the flag and
        // going to sleep, which would hold up the join below for a whole tick.
        std::lock_guard lock(m_threadMutex);
        m_stopping = true;
    }
    m_threadWake.notify_all();
    if (m_thread)
        ::pthread_join(*m_thread, nullptr);
}

// Only the first call has an effect; a later one returns without replacing the store. The store
// and the time of the last answer are set before the thread exists, because its ticks use both.
void HangWatchdog::start(std::shared_ptr<platform::Defaults> defaults) {
    {
        std::lock_guard lock(m_startMutex);
        if (m_started)
            return;
        m_started = true;
    }
    {
        std::lock_guard lock(m_persistMutex);
        m_defaults = std::move(defaults);
    }
    {
        std::lock_guard lock(m_stateMutex);
        m_state.lastAnswer = uptimeSeconds();
    }

    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setstacksize(&attributes, threadStackSize);
    pthread_t thread;
    const int result = ::pthread_create(&thread, &attributes, &HangWatchdog::threadEntry, this);
    ::pthread_attr_destroy(&attributes);
    if (result == 0)
        m_thread = thread;
    else
        qWarning("The hang watchdog could not start its thread (error %d); hangs are not recorded.", result);
}

void HangWatchdog::recordStep(const QString& part, const std::optional<QString>& moduleID) {
    std::lock_guard lock(m_stateMutex);
    m_state.setStep(part, moduleID);
}

void HangWatchdog::clearStep() {
    std::lock_guard lock(m_stateMutex);
    m_state.clearStep();
}

void HangWatchdog::finishLaunching() {
    std::lock_guard lock(m_stateMutex);
    m_state.finishLaunching();
}

bool HangWatchdog::isLaunching() const {
    std::lock_guard lock(m_stateMutex);
    return m_state.launching;
}

QString HangWatchdog::part() const {
    std::lock_guard lock(m_stateMutex);
    return m_state.part;
}

std::optional<QString> HangWatchdog::moduleID() const {
    std::lock_guard lock(m_stateMutex);
    return m_state.moduleID;
}

void HangWatchdog::systemDidWake() {
    std::lock_guard lock(m_stateMutex);
    m_state.wake(uptimeSeconds(), m_timing);
}

void HangWatchdog::addHangHandler(std::function<void()> handler) {
    std::lock_guard lock(m_handlersMutex);
    m_hangHandlers.push_back(std::move(handler));
}

// Runs on the new thread, which is why the name and priority are set here. On Linux a nice value
// belongs to a single thread, so passing gettid() slows this one and leaves the rest of the
// process alone.
void* HangWatchdog::threadEntry(void* watchdog) {
    ::pthread_setname_np(::pthread_self(), threadName);
    // A background duty: it must never compete with the work it watches.
    ::setpriority(PRIO_PROCESS, ::gettid(), 10);
    static_cast<HangWatchdog*>(watchdog)->run();
    return nullptr;
}

void HangWatchdog::run() {
    const auto tick = std::chrono::duration<double>(m_timing.tick);
    double previousTick = uptimeSeconds();
    std::unique_lock threadLock(m_threadMutex);
    // The wait returns false when a tick has passed and true once stopping is set, which ends the
    // loop. The mutex is released during the tick's work, so the destructor can set the flag while
    // a write is under way.
    while (!m_threadWake.wait_for(threadLock, tick, [this] { return m_stopping; })) {
        threadLock.unlock();

        const double now = uptimeSeconds();
        // The time that really passed since the last tick. It exceeds the tick length when this
        // thread was itself held up, which lets the state take that into account.
        const double gap = now - previousTick;
        previousTick = now;
        HangWatchdogState::TickOutcome outcome;
        {
            std::lock_guard lock(m_stateMutex);
            outcome = m_state.tick(now, gap, m_isTraced, QDateTime::currentDateTimeUtc(), m_timing);
        }
        if (outcome.write) {
            // A new open record is a hang that just began; later ticks refresh it.
            const bool began = outcome.write->kind == HangWatchdogState::Write::Kind::open &&
                               outcome.write->hang != m_lastHandledHang;
            if (m_beforeWrite)
                m_beforeWrite(*outcome.write);
            // The record goes to the store before the handlers run, so it has already been handed
            // over if a handler ends the process.
            persist(*outcome.write);
            if (began) {
                // Handlers run once per hang: if hang 3 is written as open on four ticks, only the
                // first calls them. They run on this thread with the handlers' mutex held, so they
                // must not assume the main thread, and a slow one delays the next tick.
                m_lastHandledHang = outcome.write->hang;
                std::lock_guard lock(m_handlersMutex);
                for (const std::function<void()>& handler : m_hangHandlers)
                    handler();
            }
        }
        // While the main thread is blocked the ping waits in its event queue, and answer() runs
        // once events are processed again. Destroying m_mainContext discards pings still queued.
        if (outcome.postPing)
            QMetaObject::invokeMethod(
                m_mainContext.get(), [this] { answer(); }, Qt::QueuedConnection);

        threadLock.lock();
    }
}

// Runs on the main thread. The state's lock is dropped before persist(), so a slow write does not
// keep other users of the state waiting.
void HangWatchdog::answer() {
    std::optional<HangWatchdogState::Write> write;
    {
        std::lock_guard lock(m_stateMutex);
        write = m_state.answer(uptimeSeconds());
    }
    if (write)
        persist(*write);
}

void HangWatchdog::persist(const HangWatchdogState::Write& write) {
    std::lock_guard lock(m_persistMutex);
    if (!m_defaults)
        return;
    switch (write.kind) {
    case HangWatchdogState::Write::Kind::open:
        // A tick may decide to write hang 5 as open, yet reach this point after the main thread
        // has closed hang 5. Since 5 <= 5 the late write is dropped; otherwise a finished hang
        // would be left looking unfinished at the next launch.
        if (write.hang <= m_lastClosedHang)
            return;
        m_defaults->setValue(openKey, write.record.encoded());
        return;
    case HangWatchdogState::Write::Kind::close:
        m_lastClosedHang = std::max(m_lastClosedHang, write.hang);
        m_defaults->remove(openKey);
        appendHistory(*m_defaults, write.record);
        return;
    }
}

void HangWatchdog::appendHistory(platform::Defaults& defaults, const HangRecord& record) {
    QList<HangRecord> records;
    if (const auto stored = defaults.value(historyKey)) {
        if (auto decoded = decodeHistory(*stored))
            records = std::move(*decoded);
        else
            defaults.setValue(recoveryKey(historyKey), *stored); // replaced below: keep it first
    }
    records.append(record);
    // Drops from the front, where the oldest records are. A loop, because the stored list may
    // already exceed the limit by more than one.
    while (records.size() > historyLimit)
        records.removeFirst();
    QJsonArray array;
    for (const HangRecord& each : records)
        array.append(each.toJson());
    defaults.setValue(historyKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Takes no lock and uses the key persist() writes, so it belongs before start(), while that key
// can only hold a record from an earlier run. A readable record always moves to the history, but
// it is returned only if that hang never recovered.
std::optional<HangRecord> HangWatchdog::takeOpenRecord(platform::Defaults& defaults) {
    const auto stored = defaults.value(openKey);
    if (!stored)
        return std::nullopt;
    std::optional<HangRecord> record;
    if (stored->typeId() == QMetaType::QByteArray)
        record = HangRecord::decode(stored->toByteArray());
    if (!record)
        defaults.setValue(recoveryKey(openKey), *stored); // removed below: keep what cannot be read
    // Removed before anything else can fail, so no later launch sees the same record again.
    defaults.remove(openKey);
    if (!record)
        return std::nullopt;
    appendHistory(defaults, *record);
    if (record->recovered)
        return std::nullopt;
    return record;
}

// Reads without changing anything, oldest record first. An unreadable history gives an empty list
// and stays stored until the next append moves it aside.
QList<HangRecord> HangWatchdog::history(const platform::Defaults& defaults) {
    const auto stored = defaults.value(historyKey);
    if (!stored)
        return {};
    return decodeHistory(*stored).value_or(QList<HangRecord>{});
}

} // namespace talvorn
