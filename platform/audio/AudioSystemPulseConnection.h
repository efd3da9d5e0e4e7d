#pragma once

// The one connection of AudioSystemPulse and the helpers its parts share: devices, mute and levels,
// programs' streams, recordings and meters each live in a file of their own and include this one.
#include "platform/audio/AudioSystemPulse.h"
#include "platform/audio/PulseLibrary.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

namespace talvorn::platform {

inline PlatformError serverError(const QString& sentence) {
    return PlatformError{sentence};
}

inline const QString timedOut = QStringLiteral("The sound server did not answer in time. Try again in a moment.");
inline const QString noServer = QStringLiteral(
    "TALVORN can't reach the sound server (PulseAudio or PipeWire). Check that sound works in the desktop's "
    "settings, then try again.");

// The main loop and the context. Every use of the context holds the main loop's lock; callbacks run
// on the main loop's thread with the lock held and wake waiters with a signal.
struct AudioSystemPulse::Connection {
    const PulseFunctions* pa = nullptr;
    QString applicationName;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    // The device watch, told of the context's events and of its loss; null when none watches.
    struct Watcher {
        virtual ~Watcher() = default;
        virtual void event(pa_subscription_event_type_t type) = 0;
        virtual void lost() = 0;
    };
    Watcher* watcher = nullptr;
    // The output level watch, which reads the default output again after each event.
    struct LevelWatcher : Watcher {
        virtual void reading(const AudioSystem::OutputLevel& level) = 0;
    };
    LevelWatcher* levelWatcher = nullptr;
    // The programs' stream watch.
    Watcher* streamWatcher = nullptr;
    // Every watch takes every event of these kinds, so none narrows what the others hear.
    static constexpr auto watchedFacilities = pa_subscription_mask_t(
        PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_CARD |
        PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT);
    static void dispatchEvent(pa_context*, pa_subscription_event_type_t type, uint32_t, void* data) {
        auto* c = static_cast<Connection*>(data);
        if (c->watcher)
            c->watcher->event(type);
        if (c->levelWatcher)
            c->levelWatcher->event(type);
        if (c->streamWatcher)
            c->streamWatcher->event(type);
    }
    // With the lock held, when a watch goes: the context stops calling back once none is left.
    void watchGone() {
        if (!watcher && !levelWatcher && !streamWatcher && context)
            pa->pa_context_set_subscribe_callback(context, nullptr, nullptr);
    }

    class Lock {
    public:
        explicit Lock(Connection& c)
            : m_c(c) {
            m_c.pa->pa_threaded_mainloop_lock(m_c.loop);
        }
        ~Lock() { m_c.pa->pa_threaded_mainloop_unlock(m_c.loop); }

    private:
        Connection& m_c;
    };

    // Wakes a waiter when a deadline passes; cleared before the waiter returns.
    struct Deadline {
        Connection* owner = nullptr;
        bool passed = false;
        pa_time_event* event = nullptr;
    };

    ~Connection() {
        if (!loop)
            return;
        {
            Lock lock(*this);
            dropContext();
        }
        pa->pa_threaded_mainloop_stop(loop);
        pa->pa_threaded_mainloop_free(loop);
    }

    void dropContext() {
        if (!context)
            return;
        pa->pa_context_set_state_callback(context, nullptr, nullptr);
        pa->pa_context_disconnect(context);
        pa->pa_context_unref(context);
        context = nullptr;
    }

    void armDeadline(Deadline& deadline, Timeout timeout) {
        deadline.owner = this;
        const pa_usec_t at = pa->pa_rtclock_now() + pa_usec_t(std::chrono::microseconds(timeout).count());
        deadline.event = pa->pa_context_rttime_new(
            context, at,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
                auto* d = static_cast<Deadline*>(data);
                d->passed = true;
                d->owner->pa->pa_threaded_mainloop_signal(d->owner->loop, 0);
            },
            &deadline);
    }
    void disarm(Deadline& deadline) {
        if (deadline.event)
            pa->pa_threaded_mainloop_get_api(loop)->time_free(deadline.event);
        deadline.event = nullptr;
    }

    bool contextGone() const {
        const pa_context_state_t state = pa->pa_context_get_state(context);
        return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
    }

    // With the lock held: a ready context, connecting (again) when there is none or it was lost.
    std::expected<void, PlatformError> ready(Timeout timeout) {
        if (context && !contextGone() && pa->pa_context_get_state(context) == PA_CONTEXT_READY)
            return {};
        dropContext();
        context =
            pa->pa_context_new(pa->pa_threaded_mainloop_get_api(loop), applicationName.toUtf8().constData());
        if (!context)
            return std::unexpected(serverError(noServer));
        pa->pa_context_set_state_callback(
            context,
            [](pa_context* context, void* data) {
                auto* c = static_cast<Connection*>(data);
                const pa_context_state_t state = c->pa->pa_context_get_state(context);
                // A watch lives on this context: its loss ends the watch (a new context has none).
                if (c->watcher && (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED))
                    std::exchange(c->watcher, nullptr)->lost();
                if (c->levelWatcher && (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED))
                    std::exchange(c->levelWatcher, nullptr)->lost();
                if (c->streamWatcher && (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED))
                    std::exchange(c->streamWatcher, nullptr)->lost();
                c->pa->pa_threaded_mainloop_signal(c->loop, 0);
            },
            this);
        if (pa->pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            dropContext();
            return std::unexpected(serverError(noServer));
        }
        Deadline deadline;
        armDeadline(deadline, timeout);
        while (pa->pa_context_get_state(context) != PA_CONTEXT_READY && !contextGone() && !deadline.passed)
            pa->pa_threaded_mainloop_wait(loop);
        disarm(deadline);
        if (pa->pa_context_get_state(context) == PA_CONTEXT_READY)
            return {};
        dropContext();
        return std::unexpected(serverError(deadline.passed ? timedOut : noServer));
    }

    // With the lock held: waits for `op` to finish, the deadline or the context's loss. The callback
    // of an abandoned operation is cancelled, so it never writes into a caller that returned.
    std::expected<void, PlatformError> await(pa_operation* op, Timeout timeout) {
        if (!op)
            return std::unexpected(serverError(noServer));
        Deadline deadline;
        armDeadline(deadline, timeout);
        while (pa->pa_operation_get_state(op) == PA_OPERATION_RUNNING && !contextGone() && !deadline.passed)
            pa->pa_threaded_mainloop_wait(loop);
        disarm(deadline);
        const bool done = pa->pa_operation_get_state(op) == PA_OPERATION_DONE;
        if (!done)
            pa->pa_operation_cancel(op);
        pa->pa_operation_unref(op);
        if (done)
            return {};
        return std::unexpected(serverError(deadline.passed ? timedOut : noServer));
    }

    void signal() { pa->pa_threaded_mainloop_signal(loop, 0); }
};

namespace pulse {

struct ServerInfo {
    AudioSystemPulse::Connection* c = nullptr;
    QByteArray defaultSource;
    QByteArray defaultSink;
};

// With the lock held: the server's defaults.
inline std::expected<ServerInfo, PlatformError> serverInfo(AudioSystemPulse::Connection& c,
                                                    AudioSystem::Timeout timeout) {
    ServerInfo info{&c, {}, {}};
    pa_operation* op = c.pa->pa_context_get_server_info(
        c.context,
        [](pa_context*, const pa_server_info* i, void* data) {
            auto* out = static_cast<ServerInfo*>(data);
            if (i) {
                out->defaultSource =
                    i->default_source_name ? QByteArray(i->default_source_name) : QByteArray();
                out->defaultSink = i->default_sink_name ? QByteArray(i->default_sink_name) : QByteArray();
            }
            out->c->signal();
        },
        &info);
    if (auto waited = c.await(op, timeout); !waited)
        return std::unexpected(waited.error());
    return info;
}

// The connection, its library loaded and its main loop running, or why not. Made once, on first use.
inline std::expected<AudioSystemPulse::Connection*, PlatformError> started(AudioSystemPulse::Connection& c) {
    static std::mutex starting;
    std::lock_guard guard(starting);
    if (c.loop)
        return &c;
    const auto& functions = pulseFunctions();
    if (!functions)
        return std::unexpected(functions.error());
    c.pa = &*functions;
    pa_threaded_mainloop* loop = c.pa->pa_threaded_mainloop_new();
    if (!loop || c.pa->pa_threaded_mainloop_start(loop) < 0) {
        if (loop)
            c.pa->pa_threaded_mainloop_free(loop);
        return std::unexpected(serverError(noServer));
    }
    c.loop = loop;
    return &c;
}

// Runs `use` with the main loop locked and the context ready, or fails as connecting did.
template <class Use>
auto withContext(AudioSystemPulse::Connection& connection, AudioSystem::Timeout timeout, Use use)
    -> decltype(use(connection)) {
    auto c = started(connection);
    if (!c)
        return std::unexpected(c.error());
    AudioSystemPulse::Connection::Lock lock(**c);
    if (auto ok = (*c)->ready(timeout); !ok)
        return std::unexpected(ok.error());
    return use(**c);
}

inline QString propertyText(const PulseFunctions& pa, const pa_proplist* properties, const char* key) {
    const char* value = properties ? pa.pa_proplist_gets(properties, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// With the lock held: starts a change with `start` (given the answer's callback and its data) and
// says whether the server made it.
template <class Start>
std::expected<bool, PlatformError> change(AudioSystemPulse::Connection& c, AudioSystem::Timeout timeout, Start start) {
    struct Answer {
        AudioSystemPulse::Connection* c = nullptr;
        bool success = false;
    } answer{&c};
    const pa_context_success_cb_t answered = [](pa_context*, int success, void* data) {
        auto* out = static_cast<Answer*>(data);
        out->success = success != 0;
        out->c->signal();
    };
    if (auto waited = c.await(start(answered, &answer), timeout); !waited)
        return std::unexpected(waited.error());
    return answer.success;
}

// With the lock held: the context tells every watch of the server's events from now on, or why not.
inline std::expected<void, PlatformError> subscribeToEvents(AudioSystemPulse::Connection& c, AudioSystem::Timeout timeout,
                                                     const QString& refused) {
    c.pa->pa_context_set_subscribe_callback(c.context, &AudioSystemPulse::Connection::dispatchEvent, &c);
    auto done = change(c, timeout, [&](pa_context_success_cb_t answered, void* answer) {
        return c.pa->pa_context_subscribe(c.context, AudioSystemPulse::Connection::watchedFacilities, answered, answer);
    });
    if (done && *done)
        return {};
    c.watchGone();
    return std::unexpected(done ? PlatformError{refused} : done.error());
}
// Tells a watch's owner, on its own thread, that the server went away.
inline void tellLost(const QPointer<QObject>& context, const std::function<void(const PlatformError&)>& ended) {
    if (!context || !ended)
        return;
    QMetaObject::invokeMethod(
        context, [ended] { ended(PlatformError{QStringLiteral("The sound server went away.")}); }, Qt::QueuedConnection);
}

// A watch of kind `W` on the connection, started with the context ready.
template <class W, class Handlers>
std::expected<std::unique_ptr<AudioSystem::DeviceWatch>, PlatformError>
openWatch(const std::shared_ptr<AudioSystemPulse::Connection>& connection, Handlers handlers,
          AudioSystem::Timeout timeout) {
    auto c = started(*connection);
    if (!c)
        return std::unexpected(c.error());
    auto watch = std::make_unique<W>(connection, std::move(handlers));
    {
        AudioSystemPulse::Connection::Lock lock(**c);
        if (auto ok = (*c)->ready(timeout); !ok)
            return std::unexpected(ok.error());
        if (auto watching = watch->start(timeout); !watching)
            return std::unexpected(watching.error());
    }
    return std::unique_ptr<AudioSystem::DeviceWatch>(std::move(watch));
}

struct SourceState {
    quint32 index = 0;
    QByteArray name;
    bool running = false;
    bool monitor = false;
};

// With the lock held: every source with its state.
inline std::expected<QList<SourceState>, PlatformError> sources(AudioSystemPulse::Connection& c, AudioSystem::Timeout timeout) {
    struct Found {
        AudioSystemPulse::Connection* c = nullptr;
        QList<SourceState> sources;
    } found{&c, {}};
    pa_operation* op = c.pa->pa_context_get_source_info_list(
        c.context,
        [](pa_context*, const pa_source_info* i, int eol, void* data) {
            auto* out = static_cast<Found*>(data);
            if (i && eol == 0)
                out->sources.push_back({i->index, QByteArray(i->name ? i->name : ""), i->state == PA_SOURCE_RUNNING,
                                        i->monitor_of_sink != PA_INVALID_INDEX});
            else
                out->c->signal();
        },
        &found);
    if (auto waited = c.await(op, timeout); !waited)
        return std::unexpected(waited.error());
    return found.sources;
}

} // namespace pulse

} // namespace talvorn::platform
