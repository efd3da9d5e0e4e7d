/*
 * Tracks one condition in two phases: `start` confirms the target and prepares the watch, then
 * `waitForEnd` stores the callback that the exit or idle path answers. Applications and processes
 * are read, pinned by an exit watch and read again; a file is opened once and then sampled on a
 * repeating wakeup. Blocking reads go through `runThen`, whose results come back on the main
 * thread, where the members are read and changed. Because a cancel can land while a read is out,
 * the continuations look at `m_isCancelled` before they go on.
 */
#include "TALVORN/power/keepawake/KeepAwakeConditionWatcher.h"

#include "TALVORN/power/keepawake/AwakeApplications.h"
#include "TALVORN/power/keepawake/AwakeFileProbe.h"
#include "platform/instances/RunningApplications.h"
#include "platform/power/ContinuousClock.h"
#include "platform/power/Power.h"
#include "platform/power/ProcessExits.h"
#include "platform/power/UserProcesses.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {
namespace {

// Runs `work` on the thread pool and `done` with its result on the main thread, unless `context` went
// meanwhile.
template <typename Work, typename Done> void runThen(QObject* context, Work work, Done done) {
    using Result = decltype(work());
    // Parented to the context, so destroying the context also destroys the watcher and drops the
    // result. The work itself keeps running on the pool, which is why it must own what it uses.
    auto* watcher = new QFutureWatcher<Result>(context);
    // Connected before the future is set, so work that finishes at once is still heard.
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

std::unexpected<KeepAwakeWatchFailure> failure(KeepAwakeTrackingError error) {
    return std::unexpected(KeepAwakeWatchFailure{error});
}

} // namespace

KeepAwakeConditionWatcher::KeepAwakeConditionWatcher(platform::Power& power,
                                                     platform::RunningApplications* applications)
    : m_power(power)
    , m_applications(applications)
    , m_processReader(power.processes)
    , m_context(std::make_unique<QObject>()) {}

KeepAwakeConditionWatcher::~KeepAwakeConditionWatcher() {
    cancel();
}

// Queues the answer on the context, so the caller returns before its callback runs and a destroyed
// watcher drops it.
void KeepAwakeConditionWatcher::answerLater(std::function<void()> answer) {
    QMetaObject::invokeMethod(m_context.get(), std::move(answer), Qt::QueuedConnection);
}

void KeepAwakeConditionWatcher::start(const KeepAwakeCondition& condition, Started started) {
    if (m_isCancelled) {
        answerLater([started] { started(std::unexpected(KeepAwakeWatchFailure::cancelled())); });
        return;
    }
    if (condition.validationMessage()) {
        answerLater([started] { started(failure(KeepAwakeTrackingError::invalidFile)); });
        return;
    }
    if (const auto* application = std::get_if<AwakeApplication>(&condition.value))
        startApplication(*application, std::move(started));
    else if (const auto* file = std::get_if<KeepAwakeCondition::File>(&condition.value))
        startFile(*file, std::move(started));
    else
        startProcess(std::get<AwakeProcess>(condition.value), std::move(started));
}

// The callback goes through the event loop to `exited`, so an exit seen while `start` is still
// confirming the target only sets `m_hasExited`, which the second check then reads.
bool KeepAwakeConditionWatcher::armExit(qint64 pid) {
    QPointer<QObject> context(m_context.get());
    auto watch = m_power.processExits->watch(pid, [this, context] {
        if (!context)
            return;
        // The watch itself may be dropped by whoever hears of the exit: hear of it from the event loop.
        QMetaObject::invokeMethod(context.data(), [this] { exited(); }, Qt::QueuedConnection);
    });
    if (!watch)
        return false;
    m_exitWatch = std::shared_ptr<platform::ProcessExits::Watch>(std::move(*watch));
    return true;
}

void KeepAwakeConditionWatcher::startApplication(const AwakeApplication& application, Started started) {
    const qint64 ownPid = m_power.processes->currentProcessID();
    platform::RunningApplications* applications = m_applications;
    const AwakeApplication::ID id = application.id;
    // Runs on the pool, so it captures copies of the id and pid and does not touch the watcher's
    // members. This program's own pid is refused: its exit could never be reported from inside it.
    const auto stillRunning = [applications, id, ownPid] {
        if (!applications || id.processID == ownPid)
            return false;
        const auto all = applications->all();
        return std::any_of(all.begin(), all.end(), [&](const platform::RunningApplication& running) {
            return !running.terminated && awakeapplications::matches(id, running);
        });
    };
    // The order is read, arm, read again. The first read avoids arming a watch for a launch that
    // has already gone; only the second proves that the watch holds the intended one.
    runThen(m_context.get(), stillRunning, [this, started, stillRunning, application](bool running) {
        if (m_isCancelled) {
            started(std::unexpected(KeepAwakeWatchFailure::cancelled()));
            return;
        }
        if (!running || !armExit(application.id.processID)) {
            started(failure(KeepAwakeTrackingError::applicationUnavailable));
            return;
        }
        m_appName = application.name;
        // The exit watch pins the process now; it must still be that launch, or it quit (or its pid was
        // taken) before the watch was armed.
        runThen(m_context.get(), stillRunning, [this, started](bool stillThere) {
            // Cancellation is tested first, so a target that vanished after a cancel is reported
            // as cancelled and not as unavailable.
            if (m_isCancelled)
                started(std::unexpected(KeepAwakeWatchFailure::cancelled()));
            else if (!stillThere || m_hasExited)
                started(failure(KeepAwakeTrackingError::applicationUnavailable));
            else
                started({});
        });
    });
}

void KeepAwakeConditionWatcher::startProcess(const AwakeProcess& process, Started started) {
    if (process.id.pid == m_power.processes->currentProcessID()) {
        answerLater([started] { started(failure(KeepAwakeTrackingError::processUnavailable)); });
        return;
    }
    // The pool work gets its own copy of the reader, which shares the process source and so stays
    // usable if the watcher goes.
    const AwakeProcessReader reader = m_processReader;
    const AwakeProcess::ID id = process.id;
    // The id carries the start ticks beside the pid. If pid 4100 started at tick 500 and the read
    // finds pid 4100 at tick 900, it is another process and the start fails.
    const auto sameInstance = [reader, id] {
        const auto read = reader.readProcess(id.pid);
        return read && read->id == id;
    };
    runThen(m_context.get(), sameInstance, [this, started, sameInstance, process](bool same) {
        if (m_isCancelled) {
            started(std::unexpected(KeepAwakeWatchFailure::cancelled()));
            return;
        }
        if (!same || !armExit(process.id.pid)) {
            started(failure(KeepAwakeTrackingError::processUnavailable));
            return;
        }
        // Set only once the watch is armed; `waitForEnd` and `exited` use this name to tell a
        // process session from the others.
        m_processName = process.name;
        runThen(m_context.get(), sameInstance, [this, started](bool stillSame) {
            if (m_isCancelled)
                started(std::unexpected(KeepAwakeWatchFailure::cancelled()));
            else if (!stillSame || m_hasExited)
                started(failure(KeepAwakeTrackingError::processUnavailable));
            else
                started({});
        });
    });
}

void KeepAwakeConditionWatcher::startFile(const KeepAwakeCondition::File& file, Started started) {
    // Shared with the pool work, so the probe outlives a cancel that drops `m_fileProbe` while the
    // open is running.
    auto probe = std::make_shared<AwakeFileProbe>(file.url);
    m_fileProbe = probe;
    const double inactivity = file.inactivity;
    runThen(m_context.get(), [probe] { return probe->open(); },
            [this, started, inactivity](std::expected<AwakeFileSignature, KeepAwakeTrackingError> opened) {
                if (!opened) {
                    started(failure(opened.error()));
                    return;
                }
                if (m_isCancelled) {
                    started(std::unexpected(KeepAwakeWatchFailure::cancelled()));
                    return;
                }
                // The signature from the open is the baseline and the inactivity period counts
                // from now, not from when the start was asked for.
                m_fileRule = AwakeFileInactivityRule{*opened, m_power.clock->continuousNow(), inactivity};
                started({});
            });
}

// Needs a successful `start` first, since the branch is chosen from what that left behind: a name
// for an exit, a probe and rule for a file.
void KeepAwakeConditionWatcher::waitForEnd(Ended ended) {
    if (m_isCancelled)
        return;
    m_ended = std::move(ended);
    if (m_processName || m_appName) {
        // The target may exit after `start` answered but before this call. That exit found no
        // callback to tell, so it is replayed here, or the session would wait for an event that
        // has already passed.
        if (m_hasExited)
            answerLater([this] { exited(); });
        return;
    }
    if (m_fileProbe && m_fileRule) {
        // The ticks ask this copy, so the rule made at the start stays as it was.
        m_workingRule = m_fileRule;
        QPointer<QObject> context(m_context.get());
        // Each wakeup fires once; the next is armed when the read it triggers has finished.
        m_tick = std::shared_ptr<platform::ContinuousClock::Wakeup>(
            m_power.clock->wakeAt(m_power.clock->continuousNow() + fileTick, [this, context] {
                if (context)
                    QMetaObject::invokeMethod(context.data(), [this] { fileTickFired(); }, Qt::QueuedConnection);
            }));
        return;
    }
    // Nothing is tracked, so the wait ends at once with no text.
    answerLater([this] {
        if (auto ended = std::exchange(m_ended, nullptr))
            ended(std::optional<QString>());
    });
}

void KeepAwakeConditionWatcher::exited() {
    // Recorded before the guard, so an exit that comes ahead of `waitForEnd` is not lost.
    m_hasExited = true;
    if (m_isCancelled || !m_ended)
        return;
    const QString message =
        m_processName ? QStringLiteral("The session ended because %1 exited. This does not confirm that its work "
                                       "succeeded.")
                            .arg(*m_processName)
                      : QStringLiteral("The session ended because %1 quit.").arg(m_appName.value_or(QStringLiteral("Application")));
    // The callback is taken out before it is called, so a second exit or a tick finds none and the
    // end is reported once.
    std::exchange(m_ended, nullptr)(std::optional<QString>(message));
}

void KeepAwakeConditionWatcher::fileTickFired() {
    if (m_isCancelled || !m_fileProbe || !m_ended)
        return;
    const auto probe = m_fileProbe;
    runThen(m_context.get(), [probe] { return probe->currentSignature(); },
            [this](std::expected<AwakeFileSignature, KeepAwakeTrackingError> signature) {
                // Checked again because a cancel may have arrived while the signature was being
                // read.
                if (m_isCancelled || !m_ended)
                    return;
                // A failed read ends the wait with that error; no further tick is armed.
                if (!signature) {
                    std::exchange(m_ended, nullptr)(failure(signature.error()));
                    return;
                }
                if (m_workingRule->isIdle(*signature, m_power.clock->continuousNow())) {
                    std::exchange(m_ended, nullptr)(std::optional<QString>(QStringLiteral(
                        "The session ended after the selected period without file changes. This does not confirm "
                        "download completion.")));
                    return;
                }
                QPointer<QObject> context(m_context.get());
                // Armed only now, so a slow read delays the next one and never overlaps it: a read
                // of 3 seconds puts 5 seconds between two ticks.
                m_tick = std::shared_ptr<platform::ContinuousClock::Wakeup>(
                    m_power.clock->wakeAt(m_power.clock->continuousNow() + fileTick, [this, context] {
                        if (context)
                            QMetaObject::invokeMethod(context.data(), [this] { fileTickFired(); },
                                                      Qt::QueuedConnection);
                    }));
            });
}

// May be called repeatedly, as the destructor does after an earlier cancel. The flag is never
// cleared, so a cancelled watcher cannot be used for another condition.
void KeepAwakeConditionWatcher::cancel() {
    m_isCancelled = true;
    m_ended = nullptr;
    m_processName.reset();
    m_appName.reset();
    m_fileRule.reset();
    m_workingRule.reset();
    // Their deliveries reach this watcher only from the event loop, so they may go at once. A read
    // still running on the pool keeps the probe (and its descriptor) until it ends.
    m_exitWatch.reset();
    m_tick.reset();
    m_fileProbe.reset();
}

} // namespace talvorn
