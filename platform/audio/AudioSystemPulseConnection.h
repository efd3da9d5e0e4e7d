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
    // Empty: libpulse's own choice of server.
    QByteArray server;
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
        if (pa->pa_context_connect(context, server.isEmpty() ? nullptr : server.constData(), PA_CONTEXT_NOAUTOSPAWN,
                                  nullptr) < 0) {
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

// With the lock held: asks the server with `start` (given the answer's callback and its data) for its
// `Info` records and hands each to `each` as it comes, on the main loop's thread; done when the list
// has ended.
template <class Info, class Start, class Each>
std::expected<void, PlatformError> forEachListed(AudioSystemPulse::Connection& c,
                                                 AudioSystem::Timeout timeout, Start start, Each each) {
    struct Listing {
        AudioSystemPulse::Connection* c = nullptr;
        Each* each = nullptr;
    } listing{&c, &each};
    void (*const answered)(pa_context*, const Info*, int, void*) = [](pa_context*, const Info* i, int eol,
                                                                      void* data) {
        auto* l = static_cast<Listing*>(data);
        if (i && eol == 0)
            (*l->each)(*i);
        else
            l->c->signal();
    };
    return c.await(start(answered, &listing), timeout);
}

// With the lock held: every record of the server's whole list `list` (a pa_context_get_…_list
// function), handed to `each` as forEachListed does.
template <class Info, class Each>
std::expected<void, PlatformError>
forEachListedIn(AudioSystemPulse::Connection& c, AudioSystem::Timeout timeout,
                pa_operation* (*list)(pa_context*, void (*)(pa_context*, const Info*, int, void*), void*),
                Each each) {
    return forEachListed<Info>(
        c, timeout, [&](auto answered, void* data) { return list(c.context, answered, data); },
        std::move(each));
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

// With the lock held: makes a change as `change` does, failing with the sentence `refusal` gives (asked
// only then, so it can name the server's error) when the server refuses it.
template <class Start, class Refusal>
std::expected<void, PlatformError>
changeOrRefuse(AudioSystemPulse::Connection& c, AudioSystem::Timeout timeout, Start start, Refusal refusal) {
    auto done = change(c, timeout, start);
    if (!done)
        return std::unexpected(done.error());
    if (!*done)
        return std::unexpected(PlatformError{refusal()});
    return {};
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

// Something on the connection (a watch, a recording, a meter): made by `make` once the main
// loop runs, then opened by `open` with the lock held and the context ready.
template <class Base, class Make, class Open>
std::expected<std::unique_ptr<Base>, PlatformError>
openOn(AudioSystemPulse::Connection& connection, AudioSystem::Timeout timeout, Make make, Open open) {
    auto c = started(connection);
    if (!c)
        return std::unexpected(c.error());
    auto made = make();
    {
        AudioSystemPulse::Connection::Lock lock(**c);
        if (auto ok = (*c)->ready(timeout); !ok)
            return std::unexpected(ok.error());
        if (auto opened = open(*made); !opened)
            return std::unexpected(opened.error());
    }
    return std::unique_ptr<Base>(std::move(made));
}

// A watch of kind `W` on the connection, started with the context ready.
template <class W, class Handlers>
std::expected<std::unique_ptr<AudioSystem::DeviceWatch>, PlatformError>
openWatch(const std::shared_ptr<AudioSystemPulse::Connection>& connection, Handlers handlers,
          AudioSystem::Timeout timeout) {
    return openOn<AudioSystem::DeviceWatch>(
        *connection, timeout, [&] { return std::make_unique<W>(connection, std::move(handlers)); },
        [&](W& watch) { return watch.start(timeout); });
}

// What the connection's watches share: the connection, the owner's handlers, and the one slot of the
// connection (`slot`) through which it is told of the server's events. Each watch clears the slot in
// its own destructor (`release`), under the lock, so no event reaches a watch that is going.
template <class Handlers, class Slot, Slot* AudioSystemPulse::Connection::*slot>
class PulseWatch : public AudioSystem::DeviceWatch, public Slot {
public:
    PulseWatch(std::shared_ptr<AudioSystemPulse::Connection> c, Handlers handlers)
        : m_c(std::move(c))
        , m_handlers(std::move(handlers)) {}

    void lost() override { tellLost(m_handlers.context, m_handlers.ended); }

protected:
    void release() {
        AudioSystemPulse::Connection::Lock lock(*m_c);
        if ((*m_c).*slot != this)
            return;
        (*m_c).*slot = nullptr;
        m_c->watchGone();
    }

    // With the lock held: takes the slot once the server tells of its events; `taken` is the sentence
    // when another watch holds it, `refused` when the server will not tell.
    std::expected<void, PlatformError> take(AudioSystem::Timeout timeout, const QString& taken,
                                            const QString& refused) {
        AudioSystemPulse::Connection& c = *m_c;
        if (c.*slot)
            return std::unexpected(PlatformError{taken});
        if (auto subscribed = subscribeToEvents(c, timeout, refused); !subscribed)
            return subscribed;
        c.*slot = this;
        return {};
    }

    std::shared_ptr<AudioSystemPulse::Connection> m_c;
    Handlers m_handlers;
};

// With the lock held: stops `stream`'s callbacks and lets it go. A recording's and a meter's streams
// end this way, so none calls back into an owner that is going.
inline void dropRecordStream(const PulseFunctions& pa, pa_stream*& stream) {
    if (!stream)
        return;
    pa.pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa.pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa.pa_stream_disconnect(stream);
    pa.pa_stream_unref(stream);
    stream = nullptr;
}

// On the main loop's thread: hands each reading `stream` holds to `take` (its bytes, null for a hole,
// and its length) and drops it.
template <class Take> void drainReadings(const PulseFunctions& pa, pa_stream* stream, Take take) {
    const void* bytes = nullptr;
    size_t length = 0;
    while (pa.pa_stream_peek(stream, &bytes, &length) == 0 && length > 0) {
        take(bytes, length);
        pa.pa_stream_drop(stream);
    }
}

// With the lock held: waits while `stream` connects, until the deadline or the context's loss; whether
// it is ready, with `passed` saying whether the deadline ended the wait.
inline bool awaitStreamReady(AudioSystemPulse::Connection& c, pa_stream* stream, AudioSystem::Timeout timeout,
                             bool& passed) {
    const PulseFunctions& pa = *c.pa;
    AudioSystemPulse::Connection::Deadline deadline;
    c.armDeadline(deadline, timeout);
    while (pa.pa_stream_get_state(stream) == PA_STREAM_CREATING && !c.contextGone() && !deadline.passed)
        pa.pa_threaded_mainloop_wait(c.loop);
    c.disarm(deadline);
    passed = deadline.passed;
    return pa.pa_stream_get_state(stream) == PA_STREAM_READY;
}

struct SourceState {
    quint32 index = 0;
    QByteArray name;
    bool running = false;
    bool monitor = false;
};

// With the lock held: every source with its state.
inline std::expected<QList<SourceState>, PlatformError> sources(AudioSystemPulse::Connection& c, AudioSystem::Timeout timeout) {
    QList<SourceState> found;
    auto listed =
        forEachListedIn(c, timeout, c.pa->pa_context_get_source_info_list, [&](const pa_source_info& i) {
            found.push_back({i.index, QByteArray(i.name ? i.name : ""), i.state == PA_SOURCE_RUNNING,
                             i.monitor_of_sink != PA_INVALID_INDEX});
        });
    if (!listed)
        return std::unexpected(listed.error());
    return found;
}

} // namespace pulse

} // namespace talvorn::platform
