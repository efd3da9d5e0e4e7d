#include "platform/audio/AudioSystemPulse.h"

#include "platform/audio/PulseLibrary.h"

#include <QMetaObject>
#include <atomic>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

namespace talvorn::platform {

namespace {

PlatformError serverError(const QString& sentence) {
    return PlatformError{sentence};
}

const QString timedOut = QStringLiteral("The sound server did not answer in time. Try again in a moment.");
const QString noServer = QStringLiteral(
    "TALVORN can't reach the sound server (PulseAudio or PipeWire). Check that sound works in the desktop's "
    "settings, then try again.");

} // namespace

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

namespace {

struct ServerInfo {
    AudioSystemPulse::Connection* c = nullptr;
    QByteArray defaultSource;
    QByteArray defaultSink;
};

std::expected<ServerInfo, PlatformError> serverInfo(AudioSystemPulse::Connection& c,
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

// One recording: the stream and who hears of it. The stream's callbacks reach it by pointer; they are
// cleared, under the lock, before it goes.
class PulseRecording final : public AudioSystem::Recording {
public:
    PulseRecording(std::shared_ptr<AudioSystemPulse::Connection> c, AudioSystem::RecordingHandlers handlers)
        : m_c(std::move(c))
        , m_handlers(std::move(handlers)) {}
    ~PulseRecording() override {
        AudioSystemPulse::Connection::Lock lock(*m_c);
        detach();
    }

    // `device` is a source's name (null for the default input); `refused` the sentence when the server
    // will not record it.
    std::expected<void, PlatformError> open(AudioSystem::RecordingFormat format, const char* streamName,
                                            const char* device, const QString& refused,
                                            AudioSystem::Timeout timeout) {
        const PulseFunctions& pa = *m_c->pa;
        pa_sample_spec spec{PA_SAMPLE_S16NE, uint32_t(format.sampleRate), uint8_t(format.channels)};
        m_stream = pa.pa_stream_new(m_c->context, streamName, &spec, nullptr);
        if (!m_stream)
            return std::unexpected(serverError(noServer));
        pa.pa_stream_set_state_callback(m_stream, &PulseRecording::stateChanged, this);
        pa.pa_stream_set_read_callback(m_stream, &PulseRecording::readable, this);
        // About 64 ms of sound per delivery: the running text follows speech closely without waking
        // the thread for every few samples.
        pa_buffer_attr attributes{};
        attributes.maxlength = uint32_t(-1);
        attributes.fragsize = uint32_t(format.sampleRate / 16 * format.channels * int(sizeof(qint16)));
        if (pa.pa_stream_connect_record(m_stream, device, &attributes, PA_STREAM_ADJUST_LATENCY) < 0) {
            detach();
            return std::unexpected(serverError(noServer));
        }
        AudioSystemPulse::Connection::Deadline deadline;
        m_c->armDeadline(deadline, timeout);
        while (pa.pa_stream_get_state(m_stream) == PA_STREAM_CREATING && !m_c->contextGone() &&
               !deadline.passed)
            pa.pa_threaded_mainloop_wait(m_c->loop);
        m_c->disarm(deadline);
        if (pa.pa_stream_get_state(m_stream) == PA_STREAM_READY) {
            m_opened = true;
            return {};
        }
        detach();
        return std::unexpected(serverError(deadline.passed ? timedOut : refused));
    }

private:
    void detach() {
        if (!m_stream)
            return;
        const PulseFunctions& pa = *m_c->pa;
        pa.pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa.pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa.pa_stream_disconnect(m_stream);
        pa.pa_stream_unref(m_stream);
        m_stream = nullptr;
    }

    static void stateChanged(pa_stream* stream, void* data) {
        auto* self = static_cast<PulseRecording*>(data);
        const pa_stream_state_t state = self->m_c->pa->pa_stream_get_state(stream);
        self->m_c->signal();
        if (!self->m_opened || (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED) ||
            self->m_endedSent)
            return;
        self->m_endedSent = true;
        auto ended = self->m_handlers.ended;
        if (self->m_handlers.context && ended)
            QMetaObject::invokeMethod(
                self->m_handlers.context,
                [ended] {
                    ended(PlatformError{QStringLiteral("The sound server ended the recording.")});
                },
                Qt::QueuedConnection);
    }

    static void readable(pa_stream* stream, size_t, void* data) {
        auto* self = static_cast<PulseRecording*>(data);
        const PulseFunctions& pa = *self->m_c->pa;
        const void* bytes = nullptr;
        size_t length = 0;
        while (pa.pa_stream_peek(stream, &bytes, &length) == 0 && length > 0) {
            // A hole in the stream (no data, only a length) is dropped like data.
            if (bytes && self->m_handlers.samples)
                self->m_handlers.samples(static_cast<const qint16*>(bytes),
                                         qsizetype(length / sizeof(qint16)));
            pa.pa_stream_drop(stream);
        }
    }

    std::shared_ptr<AudioSystemPulse::Connection> m_c;
    AudioSystem::RecordingHandlers m_handlers;
    pa_stream* m_stream = nullptr;
    bool m_opened = false;
    bool m_endedSent = false;
};

} // namespace

AudioSystemPulse::AudioSystemPulse(QString applicationName)
    : m_connection(std::make_shared<Connection>()) {
    m_connection->applicationName = std::move(applicationName);
}

AudioSystemPulse::~AudioSystemPulse() = default;

QString AudioSystemPulse::unsupportedReason() const {
    const auto& functions = pulseFunctions();
    return functions ? QString() : functions.error().message;
}

namespace {

// The connection, its library loaded and its main loop running, or why not. Made once, on first use.
std::expected<AudioSystemPulse::Connection*, PlatformError> started(AudioSystemPulse::Connection& c) {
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

} // namespace

std::expected<bool, PlatformError> AudioSystemPulse::hasDefaultSource(Timeout timeout) {
    return withContext(*m_connection, timeout,
                       [timeout](Connection& c) -> std::expected<bool, PlatformError> {
                           auto info = serverInfo(c, timeout);
                           if (!info)
                               return std::unexpected(info.error());
                           if (info->defaultSource.isEmpty())
                               return false;
                           struct Found {
                               Connection* c = nullptr;
                               bool exists = false;
                               bool monitor = false;
                           } found{&c};
                           pa_operation* op = c.pa->pa_context_get_source_info_by_name(
                               c.context, info->defaultSource.constData(),
                               [](pa_context*, const pa_source_info* i, int eol, void* data) {
                                   auto* out = static_cast<Found*>(data);
                                   if (i && eol == 0) {
                                       out->exists = true;
                                       out->monitor = i->monitor_of_sink != PA_INVALID_INDEX;
                                   }
                                   out->c->signal();
                               },
                               &found);
                           if (auto waited = c.await(op, timeout); !waited)
                               return std::unexpected(waited.error());
                           return found.exists && !found.monitor;
                       });
}

namespace {

std::expected<std::unique_ptr<AudioSystem::Recording>, PlatformError>
record(const std::shared_ptr<AudioSystemPulse::Connection>& connection, AudioSystem::RecordingFormat format,
       AudioSystem::RecordingHandlers handlers, const char* streamName, const char* device, const QString& refused,
       AudioSystem::Timeout timeout) {
    using Connection = AudioSystemPulse::Connection;
    auto c = started(*connection);
    if (!c)
        return std::unexpected(c.error());
    auto recording = std::make_unique<PulseRecording>(connection, std::move(handlers));
    {
        Connection::Lock lock(**c);
        if (auto ok = (*c)->ready(timeout); !ok)
            return std::unexpected(ok.error());
        if (auto opened = recording->open(format, streamName, device, refused, timeout); !opened)
            return std::unexpected(opened.error());
    }
    return std::unique_ptr<AudioSystem::Recording>(std::move(recording));
}

} // namespace

std::expected<std::unique_ptr<AudioSystem::Recording>, PlatformError>
AudioSystemPulse::recordDefaultSource(RecordingFormat format, RecordingHandlers handlers, Timeout timeout) {
    return record(m_connection, format, std::move(handlers), "Dictation", nullptr,
                  QStringLiteral("The microphone couldn't start: the sound server refused the recording."), timeout);
}

std::expected<std::unique_ptr<AudioSystem::Recording>, PlatformError>
AudioSystemPulse::recordDefaultOutput(RecordingFormat format, RecordingHandlers handlers, Timeout timeout) {
    // The server's own name for the default output's monitor follows the output when the user changes it.
    return record(m_connection, format, std::move(handlers), "System audio", "@DEFAULT_MONITOR@",
                  QStringLiteral("The system's sound couldn't be recorded: the sound server has no output to "
                                 "listen to."),
                  timeout);
}

namespace {

QString propertyText(const PulseFunctions& pa, const pa_proplist* properties, const char* key) {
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

struct DeviceListing {
    AudioSystemPulse::Connection* c = nullptr;
    AudioSystem::ServerDevices* out = nullptr;
};

// Keeps one listed device unless the listing is full; the rest are only counted as "more".
void keepDevice(DeviceListing& listing, AudioSystem::ServerDevice device) {
    if (listing.out->devices.size() >= AudioSystem::ServerDevices::maxListedDevices) {
        listing.out->more = true;
        return;
    }
    listing.out->devices.push_back(std::move(device));
}

template <class Info>
AudioSystem::ServerDevice serverDevice(const PulseFunctions& pa, const Info& i, bool output) {
    AudioSystem::ServerDevice device;
    device.output = output;
    device.index = i.index;
    device.name = i.name ? QString::fromUtf8(i.name) : QString();
    device.description = i.description ? QString::fromUtf8(i.description) : QString();
    device.vendor = propertyText(pa, i.proplist, "device.vendor.name");
    device.bus = propertyText(pa, i.proplist, "device.bus");
    device.formFactor = propertyText(pa, i.proplist, "device.form_factor");
    device.deviceClass = propertyText(pa, i.proplist, "device.class");
    device.api = propertyText(pa, i.proplist, "device.api");
    device.driver = i.driver ? QString::fromUtf8(i.driver) : QString();
    if (i.active_port) {
        device.activePort = i.active_port->name ? QString::fromUtf8(i.active_port->name) : QString();
        device.portUnavailable = i.active_port->available == PA_PORT_AVAILABLE_NO;
    }
    device.channels = i.channel_map.channels;
    device.sampleRate = i.sample_spec.rate;
    return device;
}

} // namespace

std::expected<AudioSystem::ServerDevices, PlatformError> AudioSystemPulse::devices(Timeout timeout) {
    return withContext(*m_connection, timeout, [timeout](Connection& c) -> std::expected<ServerDevices, PlatformError> {
        auto info = serverInfo(c, timeout);
        if (!info)
            return std::unexpected(info.error());
        ServerDevices result;
        result.defaultSink = QString::fromUtf8(info->defaultSink);
        result.defaultSource = QString::fromUtf8(info->defaultSource);
        DeviceListing listing{&c, &result};
        pa_operation* sinks = c.pa->pa_context_get_sink_info_list(
            c.context,
            [](pa_context*, const pa_sink_info* i, int eol, void* data) {
                auto* l = static_cast<DeviceListing*>(data);
                if (i && eol == 0)
                    keepDevice(*l, serverDevice(*l->c->pa, *i, true));
                else
                    l->c->signal();
            },
            &listing);
        if (auto waited = c.await(sinks, timeout); !waited)
            return std::unexpected(waited.error());
        pa_operation* sources = c.pa->pa_context_get_source_info_list(
            c.context,
            [](pa_context*, const pa_source_info* i, int eol, void* data) {
                auto* l = static_cast<DeviceListing*>(data);
                // An output's monitor is what it plays, not a microphone: it is no input to choose.
                if (i && eol == 0 && i->monitor_of_sink == PA_INVALID_INDEX)
                    keepDevice(*l, serverDevice(*l->c->pa, *i, false));
                else if (!i || eol != 0)
                    l->c->signal();
            },
            &listing);
        if (auto waited = c.await(sources, timeout); !waited)
            return std::unexpected(waited.error());
        return result;
    });
}

std::expected<void, PlatformError> AudioSystemPulse::setDefaultDevice(bool output, const QString& name,
                                                                      Timeout timeout) {
    const QByteArray device = name.toUtf8();
    return withContext(*m_connection, timeout, [&](Connection& c) -> std::expected<void, PlatformError> {
        auto done = change(c, timeout, [&](pa_context_success_cb_t answered, void* answer) {
            return output ? c.pa->pa_context_set_default_sink(c.context, device.constData(), answered, answer)
                          : c.pa->pa_context_set_default_source(c.context, device.constData(), answered, answer);
        });
        if (!done)
            return std::unexpected(done.error());
        if (!*done)
            return std::unexpected(PlatformError{
                QStringLiteral("The sound server refused to make “%1” the default %2 (error %3).")
                    .arg(name, output ? QStringLiteral("output") : QStringLiteral("input"))
                    .arg(c.pa->pa_context_errno(c.context))});
        return {};
    });
}

std::expected<bool, PlatformError> AudioSystemPulse::sourceMuted(const QString& name, Timeout timeout) {
    const QByteArray source = name.toUtf8();
    return withContext(*m_connection, timeout, [&](Connection& c) -> std::expected<bool, PlatformError> {
        struct Found {
            Connection* c = nullptr;
            std::optional<bool> muted;
        } found{&c, std::nullopt};
        pa_operation* op = c.pa->pa_context_get_source_info_by_name(
            c.context, source.constData(),
            [](pa_context*, const pa_source_info* i, int eol, void* data) {
                auto* out = static_cast<Found*>(data);
                if (i && eol == 0)
                    out->muted = i->mute != 0;
                else
                    out->c->signal();
            },
            &found);
        if (auto waited = c.await(op, timeout); !waited)
            return std::unexpected(waited.error());
        if (!found.muted)
            return std::unexpected(PlatformError{QStringLiteral("The sound server has no input “%1”.").arg(name)});
        return *found.muted;
    });
}

std::expected<void, PlatformError> AudioSystemPulse::setSourceMute(const QString& name, bool muted, Timeout timeout) {
    const QByteArray source = name.toUtf8();
    return withContext(*m_connection, timeout, [&](Connection& c) -> std::expected<void, PlatformError> {
        auto done = change(c, timeout, [&](pa_context_success_cb_t answered, void* answer) {
            return c.pa->pa_context_set_source_mute_by_name(c.context, source.constData(), muted ? 1 : 0, answered,
                                                            answer);
        });
        if (!done)
            return std::unexpected(done.error());
        if (!*done)
            return std::unexpected(PlatformError{
                QStringLiteral("The sound server refused to change the input's mute (error %1).").arg(c.pa->pa_context_errno(c.context))});
        return {};
    });
}

namespace {

// With the lock held: the context tells every watch of the server's events from now on, or why not.
std::expected<void, PlatformError> subscribeToEvents(AudioSystemPulse::Connection& c, AudioSystem::Timeout timeout,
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
void tellLost(const QPointer<QObject>& context, const std::function<void(const PlatformError&)>& ended) {
    if (!context || !ended)
        return;
    QMetaObject::invokeMethod(
        context, [ended] { ended(PlatformError{QStringLiteral("The sound server went away.")}); }, Qt::QueuedConnection);
}

class PulseDeviceWatch final : public AudioSystem::DeviceWatch, public AudioSystemPulse::Connection::Watcher {
public:
    PulseDeviceWatch(std::shared_ptr<AudioSystemPulse::Connection> c, AudioSystem::DeviceWatchHandlers handlers)
        : m_c(std::move(c))
        , m_handlers(std::move(handlers)) {}
    ~PulseDeviceWatch() override {
        AudioSystemPulse::Connection::Lock lock(*m_c);
        if (m_c->watcher != this)
            return;
        m_c->watcher = nullptr;
        m_c->watchGone();
    }

    // With the lock held.
    std::expected<void, PlatformError> start(AudioSystem::Timeout timeout) {
        AudioSystemPulse::Connection& c = *m_c;
        if (c.watcher)
            return std::unexpected(PlatformError{QStringLiteral("The sound devices are watched already.")});
        if (auto subscribed = subscribeToEvents(c, timeout, QStringLiteral("The sound server refused to tell of device changes."));
            !subscribed)
            return subscribed;
        c.watcher = this;
        return {};
    }

    void event(pa_subscription_event_type_t type) override {
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        std::optional<bool> topology;
        if (facility == PA_SUBSCRIPTION_EVENT_CARD)
            topology = true;
        else if ((facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SOURCE) &&
                 kind != PA_SUBSCRIPTION_EVENT_CHANGE)
            topology = true;
        else if (facility == PA_SUBSCRIPTION_EVENT_SERVER)
            topology = false;
        // Every volume and mute step is a sink or source change: none of them is a device change,
        // though an input's tells a mute that someone else set.
        if (!topology && facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_CHANGE &&
            m_handlers.context && m_handlers.inputChanged) {
            QMetaObject::invokeMethod(m_handlers.context, m_handlers.inputChanged, Qt::QueuedConnection);
            return;
        }
        if (!topology || !m_handlers.context || !m_handlers.changed)
            return;
        QMetaObject::invokeMethod(
            m_handlers.context, [changed = m_handlers.changed, value = *topology] { changed(value); },
            Qt::QueuedConnection);
    }

    void lost() override { tellLost(m_handlers.context, m_handlers.ended); }

private:
    std::shared_ptr<AudioSystemPulse::Connection> m_c;
    AudioSystem::DeviceWatchHandlers m_handlers;
};

} // namespace

namespace {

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

} // namespace

std::expected<std::unique_ptr<AudioSystem::DeviceWatch>, PlatformError>
AudioSystemPulse::watchDevices(DeviceWatchHandlers handlers, Timeout timeout) {
    return openWatch<PulseDeviceWatch>(m_connection, std::move(handlers), timeout);
}

namespace {

AudioSystem::OutputLevel outputLevel(const PulseFunctions& pa, const pa_sink_info& i) {
    AudioSystem::OutputLevel level;
    level.sink = QString::fromUtf8(i.name);
    level.level = std::clamp(double(pa.pa_cvolume_max(&i.volume)) / double(PA_VOLUME_NORM), 0.0, 1.0);
    level.muted = i.mute != 0;
    return level;
}

// Reads the default output after every event, without waiting: the reads are chained on the main
// loop's thread, each answer reaching whichever level watch stands when it comes.
class PulseLevelWatch final : public AudioSystem::DeviceWatch, public AudioSystemPulse::Connection::LevelWatcher {
public:
    PulseLevelWatch(std::shared_ptr<AudioSystemPulse::Connection> c, AudioSystem::OutputLevelHandlers handlers)
        : m_c(std::move(c))
        , m_handlers(std::move(handlers)) {}
    ~PulseLevelWatch() override {
        AudioSystemPulse::Connection::Lock lock(*m_c);
        if (m_c->levelWatcher != this)
            return;
        m_c->levelWatcher = nullptr;
        m_c->watchGone();
    }

    // With the lock held.
    std::expected<void, PlatformError> start(AudioSystem::Timeout timeout) {
        AudioSystemPulse::Connection& c = *m_c;
        if (c.levelWatcher)
            return std::unexpected(PlatformError{QStringLiteral("The output's volume is watched already.")});
        if (auto subscribed = subscribeToEvents(c, timeout, QStringLiteral("The sound server refused to tell of volume changes."));
            !subscribed)
            return subscribed;
        c.levelWatcher = this;
        readDefaultOutput(c);
        return {};
    }

    void event(pa_subscription_event_type_t type) override {
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        // A step of the volume is a sink change; a new default output is a server change.
        if (facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SERVER)
            readDefaultOutput(*m_c);
    }

    void reading(const AudioSystem::OutputLevel& level) override {
        if (!m_handlers.context || !m_handlers.changed)
            return;
        QMetaObject::invokeMethod(
            m_handlers.context, [changed = m_handlers.changed, level] { changed(level); }, Qt::QueuedConnection);
    }

    void lost() override { tellLost(m_handlers.context, m_handlers.ended); }

private:
    // With the lock held; the answers come on the main loop's thread, also with it held.
    static void readDefaultOutput(AudioSystemPulse::Connection& c) {
        pa_operation* op = c.pa->pa_context_get_server_info(
            c.context,
            [](pa_context* context, const pa_server_info* info, void* data) {
                auto* connection = static_cast<AudioSystemPulse::Connection*>(data);
                if (!info || !info->default_sink_name || !connection->levelWatcher)
                    return;
                pa_operation* sinkOp = connection->pa->pa_context_get_sink_info_by_name(
                    context, info->default_sink_name,
                    [](pa_context*, const pa_sink_info* i, int eol, void* data) {
                        auto* connection = static_cast<AudioSystemPulse::Connection*>(data);
                        if (!i || eol != 0 || !connection->levelWatcher)
                            return;
                        connection->levelWatcher->reading(outputLevel(*connection->pa, *i));
                    },
                    connection);
                if (sinkOp)
                    connection->pa->pa_operation_unref(sinkOp);
            },
            &c);
        if (op)
            c.pa->pa_operation_unref(op);
    }

    std::shared_ptr<AudioSystemPulse::Connection> m_c;
    AudioSystem::OutputLevelHandlers m_handlers;
};

} // namespace

std::expected<std::unique_ptr<AudioSystem::DeviceWatch>, PlatformError>
AudioSystemPulse::watchOutputLevel(OutputLevelHandlers handlers, Timeout timeout) {
    return openWatch<PulseLevelWatch>(m_connection, std::move(handlers), timeout);
}

namespace {

// With the lock held: the output the server calls `name` ("@DEFAULT_SINK@" for the default), as read
// now, with its channel volumes.
struct SinkReading {
    AudioSystem::OutputLevel level;
    pa_cvolume volume{};
};
std::expected<SinkReading, PlatformError> readSink(AudioSystemPulse::Connection& c, const QByteArray& name,
                                                   AudioSystem::Timeout timeout) {
    struct Found {
        AudioSystemPulse::Connection* c = nullptr;
        std::optional<SinkReading> sink;
    } found{&c, std::nullopt};
    pa_operation* op = c.pa->pa_context_get_sink_info_by_name(
        c.context, name.constData(),
        [](pa_context*, const pa_sink_info* i, int eol, void* data) {
            auto* out = static_cast<Found*>(data);
            if (i && eol == 0)
                out->sink = SinkReading{outputLevel(*out->c->pa, *i), i->volume};
            out->c->signal();
        },
        &found);
    if (auto waited = c.await(op, timeout); !waited)
        return std::unexpected(waited.error());
    if (!found.sink)
        return std::unexpected(PlatformError{QStringLiteral("The sound server has no such output.")});
    return *found.sink;
}

} // namespace

std::expected<AudioSystem::OutputLevel, PlatformError> AudioSystemPulse::defaultOutputLevel(Timeout timeout) {
    return withContext(*m_connection, timeout, [timeout](Connection& c) -> std::expected<OutputLevel, PlatformError> {
        auto info = serverInfo(c, timeout);
        if (!info)
            return std::unexpected(info.error());
        if (info->defaultSink.isEmpty())
            return std::unexpected(PlatformError{QStringLiteral("The sound server has no output.")});
        auto sink = readSink(c, info->defaultSink, timeout);
        if (!sink)
            return std::unexpected(sink.error());
        return sink->level;
    });
}

std::expected<void, PlatformError> AudioSystemPulse::setOutputVolume(const QString& sink, double level,
                                                                     Timeout timeout) {
    return withContext(*m_connection, timeout, [&](Connection& c) -> std::expected<void, PlatformError> {
        const QByteArray name = sink.toUtf8();
        auto reading = readSink(c, name, timeout);
        if (!reading)
            return std::unexpected(reading.error());
        pa_cvolume volume = reading->volume;
        c.pa->pa_cvolume_scale(&volume, pa_volume_t(std::lround(std::clamp(level, 0.0, 1.0) * PA_VOLUME_NORM)));
        auto done = change(c, timeout, [&](pa_context_success_cb_t answered, void* answer) {
            return c.pa->pa_context_set_sink_volume_by_name(c.context, name.constData(), &volume, answered, answer);
        });
        if (!done)
            return std::unexpected(done.error());
        if (!*done)
            return std::unexpected(PlatformError{QStringLiteral("The sound server refused to change the volume.")});
        return {};
    });
}

std::expected<void, PlatformError> AudioSystemPulse::setOutputMute(const QString& sink, bool muted, Timeout timeout) {
    return withContext(*m_connection, timeout, [&](Connection& c) -> std::expected<void, PlatformError> {
        const QByteArray name = sink.toUtf8();
        auto done = change(c, timeout, [&](pa_context_success_cb_t answered, void* answer) {
            return c.pa->pa_context_set_sink_mute_by_name(c.context, name.constData(), muted ? 1 : 0, answered,
                                                          answer);
        });
        if (!done)
            return std::unexpected(done.error());
        if (!*done)
            return std::unexpected(PlatformError{QStringLiteral("The sound server refused to change the output's mute.")});
        return {};
    });
}

std::expected<AudioSystem::SinkMute, PlatformError> AudioSystemPulse::defaultSinkMute(Timeout timeout) {
    return withContext(
        *m_connection, timeout, [timeout](Connection& c) -> std::expected<SinkMute, PlatformError> {
            auto info = serverInfo(c, timeout);
            if (!info)
                return std::unexpected(info.error());
            struct Found {
                Connection* c = nullptr;
                std::optional<SinkMute> sink;
            } found{&c, std::nullopt};
            const QByteArray name =
                info->defaultSink.isEmpty() ? QByteArrayLiteral("@DEFAULT_SINK@") : info->defaultSink;
            pa_operation* op = c.pa->pa_context_get_sink_info_by_name(
                c.context, name.constData(),
                [](pa_context*, const pa_sink_info* i, int eol, void* data) {
                    auto* out = static_cast<Found*>(data);
                    if (i && eol == 0)
                        out->sink = SinkMute{i->index, i->mute != 0};
                    out->c->signal();
                },
                &found);
            if (auto waited = c.await(op, timeout); !waited)
                return std::unexpected(waited.error());
            if (!found.sink)
                return std::unexpected(
                    PlatformError{QStringLiteral("The sound server has no output to mute.")});
            return *found.sink;
        });
}

std::expected<void, PlatformError> AudioSystemPulse::setSinkMute(quint32 sink, bool muted, Timeout timeout) {
    return withContext(*m_connection, timeout, [=](Connection& c) -> std::expected<void, PlatformError> {
        struct Result {
            Connection* c = nullptr;
            bool success = false;
        } result{&c};
        pa_operation* op = c.pa->pa_context_set_sink_mute_by_index(
            c.context, sink, muted ? 1 : 0,
            [](pa_context*, int success, void* data) {
                auto* out = static_cast<Result*>(data);
                out->success = success != 0;
                out->c->signal();
            },
            &result);
        if (auto waited = c.await(op, timeout); !waited)
            return std::unexpected(waited.error());
        if (!result.success)
            return std::unexpected(
                PlatformError{QStringLiteral("The sound server refused to change the output's mute.")});
        return {};
    });
}

namespace {

struct SourceState {
    quint32 index = 0;
    QByteArray name;
    bool running = false;
    bool monitor = false;
};

// With the lock held: every source with its state.
std::expected<QList<SourceState>, PlatformError> sources(AudioSystemPulse::Connection& c, AudioSystem::Timeout timeout) {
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

} // namespace

std::expected<bool, PlatformError> AudioSystemPulse::defaultSourceRunning(Timeout timeout) {
    return withContext(*m_connection, timeout, [timeout](Connection& c) -> std::expected<bool, PlatformError> {
        auto info = serverInfo(c, timeout);
        if (!info)
            return std::unexpected(info.error());
        auto all = sources(c, timeout);
        if (!all)
            return std::unexpected(all.error());
        for (const SourceState& source : *all) {
            if (source.name == info->defaultSource)
                return source.running;
        }
        return true;
    });
}

namespace {

// The server's own check of the client's process comes first: the id a client states is its word only.
template <class Text>
qint64 streamPid(const Text& text) {
    bool ok = false;
    const qint64 checked = text("pipewire.sec.pid").toLongLong(&ok);
    if (ok && checked > 0)
        return checked;
    return text(PA_PROP_APPLICATION_PROCESS_ID).toLongLong();
}

} // namespace

std::expected<QList<AudioSystem::InputUse>, PlatformError> AudioSystemPulse::inputUses(Timeout timeout) {
    return withContext(
        *m_connection, timeout, [timeout](Connection& c) -> std::expected<QList<InputUse>, PlatformError> {
            auto all = sources(c, timeout);
            if (!all)
                return std::unexpected(all.error());
            struct Found {
                Connection* c = nullptr;
                QList<InputUse> uses;
                QList<quint32> sourceOf;
            } found{&c, {}, {}};
            pa_operation* op = c.pa->pa_context_get_source_output_info_list(
                c.context,
                [](pa_context*, const pa_source_output_info* i, int eol, void* data) {
                    auto* out = static_cast<Found*>(data);
                    if (!i || eol != 0) {
                        out->c->signal();
                        return;
                    }
                    // A stream the server made itself (a loopback) belongs to no program.
                    if (i->client == PA_INVALID_INDEX)
                        return;
                    const auto text = [&](const char* key) {
                        const char* value = out->c->pa->pa_proplist_gets(i->proplist, key);
                        return value ? QString::fromUtf8(value) : QString();
                    };
                    InputUse use;
                    use.index = i->index;
                    use.pid = streamPid(text);
                    use.binary = text(PA_PROP_APPLICATION_PROCESS_BINARY);
                    use.applicationName = text(PA_PROP_APPLICATION_NAME);
                    use.applicationId = text("pipewire.access.portal.app_id");
                    if (use.applicationId.isEmpty())
                        use.applicationId = text(PA_PROP_APPLICATION_ID);
                    use.corked = i->corked != 0;
                    out->uses.push_back(use);
                    out->sourceOf.push_back(i->source);
                },
                &found);
            if (auto waited = c.await(op, timeout); !waited)
                return std::unexpected(waited.error());
            for (qsizetype n = 0; n < found.uses.size(); ++n) {
                for (const SourceState& source : *all) {
                    if (source.index == found.sourceOf[n])
                        found.uses[n].fromMonitor = source.monitor;
                }
            }
            return found.uses;
        });
}

namespace {

// Tells of streams that came or went; a stream's own changes (each volume step, ours too) are not told.
class PulseStreamWatch final : public AudioSystem::DeviceWatch, public AudioSystemPulse::Connection::Watcher {
public:
    PulseStreamWatch(std::shared_ptr<AudioSystemPulse::Connection> c, AudioSystem::StreamWatchHandlers handlers)
        : m_c(std::move(c))
        , m_handlers(std::move(handlers)) {}
    ~PulseStreamWatch() override {
        AudioSystemPulse::Connection::Lock lock(*m_c);
        if (m_c->streamWatcher != this)
            return;
        m_c->streamWatcher = nullptr;
        m_c->watchGone();
    }

    // With the lock held.
    std::expected<void, PlatformError> start(AudioSystem::Timeout timeout) {
        AudioSystemPulse::Connection& c = *m_c;
        if (c.streamWatcher)
            return std::unexpected(PlatformError{QStringLiteral("The programs' sound streams are watched already.")});
        if (auto subscribed = subscribeToEvents(c, timeout, QStringLiteral("The sound server refused to tell of new streams."));
            !subscribed)
            return subscribed;
        c.streamWatcher = this;
        return {};
    }

    void event(pa_subscription_event_type_t type) override {
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if ((facility != PA_SUBSCRIPTION_EVENT_SINK_INPUT && facility != PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT) ||
            kind == PA_SUBSCRIPTION_EVENT_CHANGE || !m_handlers.context || !m_handlers.changed)
            return;
        QMetaObject::invokeMethod(m_handlers.context, m_handlers.changed, Qt::QueuedConnection);
    }

    void lost() override { tellLost(m_handlers.context, m_handlers.ended); }

private:
    std::shared_ptr<AudioSystemPulse::Connection> m_c;
    AudioSystem::StreamWatchHandlers m_handlers;
};

} // namespace

std::expected<std::unique_ptr<AudioSystem::DeviceWatch>, PlatformError>
AudioSystemPulse::watchStreams(StreamWatchHandlers handlers, Timeout timeout) {
    return openWatch<PulseStreamWatch>(m_connection, std::move(handlers), timeout);
}

namespace {

// The key the server's stream-restore memory files a playing stream under. PulseAudio's module says
// it on the stream; a server that remembers without saying (PipeWire's) files it by the same rule:
// the stream's role, else its application's id, else its application's name.
template <class Text>
QString restoreKey(const Text& text) {
    if (QString said = text("module-stream-restore.id"); !said.isEmpty())
        return said;
    if (QString role = text(PA_PROP_MEDIA_ROLE); !role.isEmpty())
        return QStringLiteral("sink-input-by-media-role:") + role;
    if (QString id = text(PA_PROP_APPLICATION_ID); !id.isEmpty())
        return QStringLiteral("sink-input-by-application-id:") + id;
    if (QString name = text(PA_PROP_APPLICATION_NAME); !name.isEmpty())
        return QStringLiteral("sink-input-by-application-name:") + name;
    return {};
}

const QString noRestoreMemory = QStringLiteral("The sound server does not remember programs' volumes.");

struct RestoreEntry {
    QByteArray device;
    pa_ext_stream_restore_info info{};
};

// With the lock held: the stream-restore record filed under `key`, none when there is none.
std::expected<std::optional<RestoreEntry>, PlatformError> readRestoreEntry(AudioSystemPulse::Connection& c,
                                                                           const QByteArray& key,
                                                                           AudioSystem::Timeout timeout) {
    struct Found {
        AudioSystemPulse::Connection* c = nullptr;
        QByteArray key;
        bool failed = false;
        std::optional<RestoreEntry> entry;
    } found{&c, key, false, std::nullopt};
    pa_operation* op = c.pa->pa_ext_stream_restore_read(
        c.context,
        [](pa_context*, const pa_ext_stream_restore_info* i, int eol, void* data) {
            auto* out = static_cast<Found*>(data);
            if (eol != 0 || !i) {
                out->failed = eol < 0;
                out->c->signal();
                return;
            }
            if (!i->name || out->key != i->name)
                return;
            RestoreEntry entry;
            entry.device = i->device ? QByteArray(i->device) : QByteArray();
            entry.info = *i;
            entry.info.name = nullptr;
            entry.info.device = nullptr;
            out->entry = std::move(entry);
        },
        &found);
    if (auto waited = c.await(op, timeout); !waited)
        return std::unexpected(waited.error());
    if (found.failed)
        return std::unexpected(PlatformError{noRestoreMemory});
    return found.entry;
}

} // namespace

std::expected<std::optional<QList<quint32>>, PlatformError> AudioSystemPulse::rememberedVolume(const QString& key,
                                                                                            Timeout timeout) {
    return withContext(*m_connection, timeout,
                       [&](Connection& c) -> std::expected<std::optional<QList<quint32>>, PlatformError> {
                           auto entry = readRestoreEntry(c, key.toUtf8(), timeout);
                           if (!entry)
                               return std::unexpected(entry.error());
                           if (!*entry || (*entry)->info.volume.channels == 0)
                               return std::optional<QList<quint32>>();
                           QList<quint32> volume;
                           for (quint8 n = 0; n < (*entry)->info.volume.channels && n < PA_CHANNELS_MAX; ++n)
                               volume.push_back((*entry)->info.volume.values[n]);
                           return std::optional(volume);
                       });
}

std::expected<void, PlatformError> AudioSystemPulse::setRememberedVolume(const QString& key, const QList<quint32>& volume,
                                                                         Timeout timeout) {
    const QByteArray name = key.toUtf8();
    return withContext(*m_connection, timeout, [&](Connection& c) -> std::expected<void, PlatformError> {
        auto entry = readRestoreEntry(c, name, timeout);
        if (!entry)
            return std::unexpected(entry.error());
        if (!*entry || (*entry)->info.volume.channels != volume.size())
            return std::unexpected(PlatformError{
                QStringLiteral("The sound server remembers no volume of that kind for these channels.")});
        RestoreEntry& e = **entry;
        e.info.name = name.constData();
        e.info.device = e.device.isEmpty() ? nullptr : e.device.constData();
        for (qsizetype n = 0; n < volume.size(); ++n)
            e.info.volume.values[n] = std::min<quint32>(volume[n], PA_VOLUME_MAX);
        // Replace, not merge: a merge leaves a record that exists as it was.
        auto done = change(c, timeout, [&](pa_context_success_cb_t answered, void* answer) {
            return c.pa->pa_ext_stream_restore_write(c.context, PA_UPDATE_REPLACE, &e.info, 1, 0, answered, answer);
        });
        if (!done)
            return std::unexpected(done.error());
        if (!*done)
            return std::unexpected(PlatformError{noRestoreMemory});
        return {};
    });
}

std::expected<QList<AudioSystem::PlaybackStream>, PlatformError> AudioSystemPulse::playbackStreams(Timeout timeout) {
    return withContext(
        *m_connection, timeout, [timeout](Connection& c) -> std::expected<QList<PlaybackStream>, PlatformError> {
            struct Found {
                Connection* c = nullptr;
                QList<PlaybackStream> streams;
            } found{&c, {}};
            pa_operation* op = c.pa->pa_context_get_sink_input_info_list(
                c.context,
                [](pa_context*, const pa_sink_input_info* i, int eol, void* data) {
                    auto* out = static_cast<Found*>(data);
                    if (!i || eol != 0) {
                        out->c->signal();
                        return;
                    }
                    // A stream the server made itself (a loopback) belongs to no program.
                    if (i->client == PA_INVALID_INDEX || out->streams.size() >= maxListedStreams)
                        return;
                    const auto text = [&](const char* key) {
                        const char* value = out->c->pa->pa_proplist_gets(i->proplist, key);
                        return value ? QString::fromUtf8(value) : QString();
                    };
                    PlaybackStream stream;
                    stream.index = i->index;
                    stream.pid = streamPid(text);
                    stream.binary = text(PA_PROP_APPLICATION_PROCESS_BINARY);
                    stream.applicationName = text(PA_PROP_APPLICATION_NAME);
                    stream.applicationId = text("pipewire.access.portal.app_id");
                    if (stream.applicationId.isEmpty())
                        stream.applicationId = text(PA_PROP_APPLICATION_ID);
                    stream.corked = i->corked != 0;
                    for (quint8 channel = 0; channel < i->volume.channels && channel < PA_CHANNELS_MAX; ++channel)
                        stream.volume.push_back(i->volume.values[channel]);
                    stream.volumeWritable = i->volume_writable != 0;
                    stream.restoreKey = restoreKey(text);
                    out->streams.push_back(std::move(stream));
                },
                &found);
            if (auto waited = c.await(op, timeout); !waited)
                return std::unexpected(waited.error());
            return found.streams;
        });
}

std::expected<void, PlatformError> AudioSystemPulse::setPlaybackVolume(quint32 stream, const QList<quint32>& volume,
                                                                       Timeout timeout) {
    if (volume.isEmpty() || volume.size() > PA_CHANNELS_MAX)
        return std::unexpected(PlatformError{QStringLiteral("A stream's volume needs one value for each of its channels.")});
    pa_cvolume values{};
    values.channels = quint8(volume.size());
    for (qsizetype n = 0; n < volume.size(); ++n)
        values.values[n] = std::min<quint32>(volume[n], PA_VOLUME_MAX);
    return withContext(*m_connection, timeout, [&](Connection& c) -> std::expected<void, PlatformError> {
        auto done = change(c, timeout, [&](pa_context_success_cb_t answered, void* answer) {
            return c.pa->pa_context_set_sink_input_volume(c.context, stream, &values, answered, answer);
        });
        if (!done)
            return std::unexpected(done.error());
        if (!*done)
            return std::unexpected(PlatformError{
                QStringLiteral("The sound server refused to change the volume of stream %1 (error %2).")
                    .arg(stream)
                    .arg(c.pa->pa_context_errno(c.context))});
        return {};
    });
}

namespace {

// One stream's meter: a record stream on its output's monitor that hears only that stream, with the
// server measuring the loudest sample of every reading. Its callbacks reach it by pointer and are
// cleared under the lock before it goes; the level lives on with whoever still reads it.
class PulseStreamMeter final : public AudioSystem::StreamMeter {
public:
    explicit PulseStreamMeter(std::shared_ptr<AudioSystemPulse::Connection> c)
        : m_c(std::move(c)) {}
    ~PulseStreamMeter() override {
        AudioSystemPulse::Connection::Lock lock(*m_c);
        detach();
    }

    std::shared_ptr<const AudioSystem::PeakLevel> level() const override { return m_level; }
    bool ended() const override { return m_ended.load(std::memory_order_relaxed); }

    // With the lock held.
    std::expected<void, PlatformError> open(quint32 stream, AudioSystem::Timeout timeout) {
        AudioSystemPulse::Connection& c = *m_c;
        const PulseFunctions& pa = *c.pa;
        auto monitor = monitorOf(stream, timeout);
        if (!monitor)
            return std::unexpected(monitor.error());
        // The server's peak detection sends one float a reading; 25 a second is what a meter redraws.
        pa_sample_spec levels{PA_SAMPLE_FLOAT32NE, 25, 1};
        m_stream = pa.pa_stream_new(c.context, "Peak level", &levels, nullptr);
        if (!m_stream)
            return std::unexpected(serverError(noServer));
        if (pa.pa_stream_set_monitor_stream(m_stream, stream) < 0) {
            detach();
            return std::unexpected(PlatformError{gone()});
        }
        pa.pa_stream_set_state_callback(m_stream, &PulseStreamMeter::stateChanged, this);
        pa.pa_stream_set_read_callback(m_stream, &PulseStreamMeter::readable, this);
        pa_buffer_attr attributes{};
        attributes.maxlength = uint32_t(-1);
        attributes.fragsize = sizeof(float);
        const QByteArray source = QByteArray::number(*monitor);
        const auto flags = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY |
                                             PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
        if (pa.pa_stream_connect_record(m_stream, source.constData(), &attributes, flags) < 0) {
            detach();
            return std::unexpected(PlatformError{gone()});
        }
        AudioSystemPulse::Connection::Deadline deadline;
        c.armDeadline(deadline, timeout);
        while (pa.pa_stream_get_state(m_stream) == PA_STREAM_CREATING && !c.contextGone() && !deadline.passed)
            pa.pa_threaded_mainloop_wait(c.loop);
        c.disarm(deadline);
        if (pa.pa_stream_get_state(m_stream) == PA_STREAM_READY)
            return {};
        detach();
        return std::unexpected(PlatformError{deadline.passed ? timedOut : gone()});
    }

private:
    static QString gone() {
        return QStringLiteral("The stream to measure has ended or the sound server refused to measure it.");
    }

    // With the lock held: the monitor source of the output the stream plays through.
    std::expected<quint32, PlatformError> monitorOf(quint32 stream, AudioSystem::Timeout timeout) {
        AudioSystemPulse::Connection& c = *m_c;
        struct Found {
            AudioSystemPulse::Connection* c = nullptr;
            quint32 index = PA_INVALID_INDEX;
        } sink{&c}, monitor{&c};
        pa_operation* input = c.pa->pa_context_get_sink_input_info(
            c.context, stream,
            [](pa_context*, const pa_sink_input_info* i, int eol, void* data) {
                auto* out = static_cast<Found*>(data);
                if (i && eol == 0)
                    out->index = i->sink;
                else
                    out->c->signal();
            },
            &sink);
        if (auto waited = c.await(input, timeout); !waited)
            return std::unexpected(waited.error());
        if (sink.index == PA_INVALID_INDEX)
            return std::unexpected(PlatformError{gone()});
        pa_operation* output = c.pa->pa_context_get_sink_info_by_index(
            c.context, sink.index,
            [](pa_context*, const pa_sink_info* i, int eol, void* data) {
                auto* out = static_cast<Found*>(data);
                if (i && eol == 0)
                    out->index = i->monitor_source;
                else
                    out->c->signal();
            },
            &monitor);
        if (auto waited = c.await(output, timeout); !waited)
            return std::unexpected(waited.error());
        if (monitor.index == PA_INVALID_INDEX)
            return std::unexpected(PlatformError{gone()});
        return monitor.index;
    }

    void detach() {
        if (!m_stream)
            return;
        const PulseFunctions& pa = *m_c->pa;
        pa.pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa.pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa.pa_stream_disconnect(m_stream);
        pa.pa_stream_unref(m_stream);
        m_stream = nullptr;
    }

    static void stateChanged(pa_stream* stream, void* data) {
        auto* self = static_cast<PulseStreamMeter*>(data);
        const pa_stream_state_t state = self->m_c->pa->pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            self->m_ended.store(true, std::memory_order_relaxed);
        self->m_c->signal();
    }

    static void readable(pa_stream* stream, size_t, void* data) {
        auto* self = static_cast<PulseStreamMeter*>(data);
        const PulseFunctions& pa = *self->m_c->pa;
        const void* bytes = nullptr;
        size_t length = 0;
        while (pa.pa_stream_peek(stream, &bytes, &length) == 0 && length > 0) {
            // Each float is the loudest sample since the one before; a hole carries none.
            if (bytes && length >= sizeof(float)) {
                const auto* levels = static_cast<const float*>(bytes);
                const size_t count = length / sizeof(float);
                self->m_level->add(*std::max_element(levels, levels + count), AudioSystem::PeakLevel::nowMs());
            }
            pa.pa_stream_drop(stream);
        }
    }

    std::shared_ptr<AudioSystemPulse::Connection> m_c;
    std::shared_ptr<AudioSystem::PeakLevel> m_level = std::make_shared<AudioSystem::PeakLevel>();
    pa_stream* m_stream = nullptr;
    std::atomic<bool> m_ended = false;
};

} // namespace

std::expected<std::unique_ptr<AudioSystem::StreamMeter>, PlatformError> AudioSystemPulse::meterPlayback(quint32 stream,
                                                                                                      Timeout timeout) {
    auto c = started(*m_connection);
    if (!c)
        return std::unexpected(c.error());
    auto meter = std::make_unique<PulseStreamMeter>(m_connection);
    {
        Connection::Lock lock(**c);
        if (auto ok = (*c)->ready(timeout); !ok)
            return std::unexpected(ok.error());
        if (auto opened = meter->open(stream, timeout); !opened)
            return std::unexpected(opened.error());
    }
    return std::unique_ptr<AudioSystem::StreamMeter>(std::move(meter));
}

} // namespace talvorn::platform
