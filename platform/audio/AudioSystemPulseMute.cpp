/*
 * Reads and changes mute and volume of the server's inputs and outputs, and keeps a watcher told
 * of the default output's level. The one-shot calls run a lambda through withContext: readings
 * come from forEachListed, readSink, serverInfo or sources, changes go through changeOrRefuse, and
 * a failure returns as a PlatformError. The level watch works differently: subscription events
 * start chained requests whose answers arrive by callback, and the result is queued to the
 * handler's context. Volumes are fractions from 0 to 1 here, converted to and from the server's
 * per-channel values in outputLevel and setOutputVolume.
 */
#include "platform/audio/AudioSystemPulseConnection.h"

#include <cmath>

namespace talvorn::platform {

using namespace pulse;

// Asks for one source by name. The optional separates "no record came" from "not muted", so a
// listing that succeeds without a match becomes an error and not a false.
std::expected<bool, PlatformError> AudioSystemPulse::sourceMuted(const QString& name, Timeout timeout) {
    const QByteArray source = name.toUtf8();
    return withContext(*m_connection, timeout, [&](Connection& c) -> std::expected<bool, PlatformError> {
        std::optional<bool> muted;
        auto listed = forEachListed<pa_source_info>(
            c, timeout,
            [&](auto answered, void* data) {
                return c.pa->pa_context_get_source_info_by_name(c.context, source.constData(), answered,
                                                                data);
            },
            [&](const pa_source_info& i) { muted = i.mute != 0; });
        if (!listed)
            return std::unexpected(listed.error());
        if (!muted)
            return std::unexpected(PlatformError{QStringLiteral("The sound server has no input “%1”.").arg(name)});
        return *muted;
    });
}

// Sets the state outright and does not toggle it, so repeating a call with the same value leaves
// the input as it is.
std::expected<void, PlatformError> AudioSystemPulse::setSourceMute(const QString& name, bool muted, Timeout timeout) {
    const QByteArray source = name.toUtf8();
    return withContext(*m_connection, timeout, [&](Connection& c) -> std::expected<void, PlatformError> {
        return changeOrRefuse(
            c, timeout,
            [&](pa_context_success_cb_t answered, void* answer) {
                return c.pa->pa_context_set_source_mute_by_name(c.context, source.constData(), muted ? 1 : 0,
                                                                answered, answer);
            },
            [&] {
                // Built in a callable so that the context's error number is read when the sentence
                // is needed, not before the request has been made.
                return QStringLiteral("The sound server refused to change the input's mute (error %1).")
                    .arg(c.pa->pa_context_errno(c.context));
            });
    });
}

namespace {

// Takes the loudest channel as the level and caps it at 1: channels of 32768 and 49152 against a
// norm of 65536 give 0.75, while an output boosted to 98304 gives 1.0 instead of 1.5. The sink's
// real name is filled in even when the request used an alias for the default.
AudioSystem::OutputLevel outputLevel(const PulseFunctions& pa, const pa_sink_info& i) {
    AudioSystem::OutputLevel level;
    level.sink = QString::fromUtf8(i.name);
    level.level = std::clamp(double(pa.pa_cvolume_max(&i.volume)) / double(PA_VOLUME_NORM), 0.0, 1.0);
    level.muted = i.mute != 0;
    return level;
}

// Reads the default output after every event, without waiting: the reads are chained on the main
// loop's thread, each answer reaching whichever level watch stands when it comes.
class PulseLevelWatch final
    : public PulseWatch<AudioSystem::OutputLevelHandlers, AudioSystemPulse::Connection::LevelWatcher,
                        &AudioSystemPulse::Connection::levelWatcher> {
public:
    using PulseWatch::PulseWatch;
    // Releases in this destructor, not a base one, so that event and reading are still this
    // class's overrides while it happens.
    ~PulseLevelWatch() override { release(); }

    // With the lock held.
    std::expected<void, PlatformError> start(AudioSystem::Timeout timeout) {
        auto taken = take(timeout, QStringLiteral("The output's volume is watched already."),
                          QStringLiteral("The sound server refused to tell of volume changes."));
        // The first reading gives the handler the present level without waiting for a change. It
        // must follow a successful take, because the answers are dropped while the connection has
        // no level watcher.
        if (taken)
            readDefaultOutput(*m_c);
        return taken;
    }

    void event(pa_subscription_event_type_t type) override {
        // The kind of event is not looked at, and neither is which sink it concerns. A change to
        // some other output therefore also causes a reading, and the handler may be told the same
        // level twice.
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        // A step of the volume is a sink change; a new default output is a server change.
        if (facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SERVER)
            readDefaultOutput(*m_c);
    }

    // Runs on the main loop's thread, so the handler is not called directly but queued to its
    // context's thread. The lambda holds copies of the handler and the level, so a queued call
    // does not depend on this watch still existing.
    void reading(const AudioSystem::OutputLevel& level) override {
        if (!m_handlers.context || !m_handlers.changed)
            return;
        QMetaObject::invokeMethod(
            m_handlers.context, [changed = m_handlers.changed, level] { changed(level); }, Qt::QueuedConnection);
    }

private:
    // With the lock held; the answers come on the main loop's thread, also with it held.
    static void readDefaultOutput(AudioSystemPulse::Connection& c) {
        // The callbacks are given the connection and not the watch: a watch may go while an answer
        // is under way, and they look up levelWatcher afresh when the answer comes.
        pa_operation* op = c.pa->pa_context_get_server_info(
            c.context,
            [](pa_context* context, const pa_server_info* info, void* data) {
                auto* connection = static_cast<AudioSystemPulse::Connection*>(data);
                if (!info || !info->default_sink_name || !connection->levelWatcher)
                    return;
                // Second link of the chain: the server's information only names the default sink,
                // so its volume takes another request. Nothing waits here, as this already runs on
                // the thread that would have to deliver the answer.
                pa_operation* sinkOp = connection->pa->pa_context_get_sink_info_by_name(
                    context, info->default_sink_name,
                    [](pa_context*, const pa_sink_info* i, int eol, void* data) {
                        auto* connection = static_cast<AudioSystemPulse::Connection*>(data);
                        // The sink arrives with eol 0; a further call with eol set and no sink
                        // closes the list, and a negative eol reports a failure. Only the first
                        // kind carries a level.
                        if (!i || eol != 0 || !connection->levelWatcher)
                            return;
                        connection->levelWatcher->reading(outputLevel(*connection->pa, *i));
                    },
                    connection);
                if (sinkOp)
                    connection->pa->pa_operation_unref(sinkOp);
            },
            &c);
        // Dropping the reference does not cancel the request; the callback still comes.
        if (op)
            c.pa->pa_operation_unref(op);
    }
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
    // The raw channel volumes, kept beside the capped level because setOutputVolume has to rescale
    // them without losing the balance between channels.
    pa_cvolume volume{};
};
// Waits for the answer to one request by name. A failed wait keeps its own error, while a wait
// that succeeds with no sink found is reported as a missing output.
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
            // Copies the values out at once, since the record belongs to the library and is valid
            // only during the callback. The closing call has no sink and leaves the copy in place.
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

// Needs two requests, one for the default sink's name and one for the sink itself. The level
// returned carries the sink's name, which setOutputVolume and setOutputMute accept.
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
        // Works on the volume just read because the server wants a value for each channel, while
        // the caller gives a single level.
        pa_cvolume volume = reading->volume;
        // Scaling sets the loudest channel to the target and the others in proportion: at level
        // 0.5, channels of 65536 and 32768 become 32768 and 16384. If all channels are at zero
        // there is no proportion to keep, and all get the target. Levels outside 0 to 1 are
        // clamped first.
        c.pa->pa_cvolume_scale(&volume, pa_volume_t(std::lround(std::clamp(level, 0.0, 1.0) * PA_VOLUME_NORM)));
        return changeOrRefuse(
            c, timeout,
            [&](pa_context_success_cb_t answered, void* answer) {
                return c.pa->pa_context_set_sink_volume_by_name(c.context, name.constData(), &volume,
                                                                answered, answer);
            },
            [&] { return QStringLiteral("The sound server refused to change the volume."); });
    });
}

std::expected<void, PlatformError> AudioSystemPulse::setOutputMute(const QString& sink, bool muted, Timeout timeout) {
    return withContext(*m_connection, timeout, [&](Connection& c) -> std::expected<void, PlatformError> {
        const QByteArray name = sink.toUtf8();
        return changeOrRefuse(
            c, timeout,
            [&](pa_context_success_cb_t answered, void* answer) {
                return c.pa->pa_context_set_sink_mute_by_name(c.context, name.constData(), muted ? 1 : 0,
                                                              answered, answer);
            },
            [&] { return QStringLiteral("The sound server refused to change the output's mute."); });
    });
}

// Returns the sink's index with its mute state, so that a caller can later pass that index to
// setSinkMute and reach the same output even if the default has changed meanwhile.
std::expected<AudioSystem::SinkMute, PlatformError> AudioSystemPulse::defaultSinkMute(Timeout timeout) {
    return withContext(
        *m_connection, timeout, [timeout](Connection& c) -> std::expected<SinkMute, PlatformError> {
            auto info = serverInfo(c, timeout);
            if (!info)
                return std::unexpected(info.error());
            std::optional<SinkMute> sink;
            // With no default named, the server's alias is tried instead, whereas
            // defaultOutputLevel reports an error in that case.
            const QByteArray name =
                info->defaultSink.isEmpty() ? QByteArrayLiteral("@DEFAULT_SINK@") : info->defaultSink;
            auto listed = forEachListed<pa_sink_info>(
                c, timeout,
                [&](auto answered, void* data) {
                    return c.pa->pa_context_get_sink_info_by_name(c.context, name.constData(), answered,
                                                                  data);
                },
                [&](const pa_sink_info& i) {
                    sink = SinkMute{i.index, i.mute != 0};
                });
            if (!listed)
                return std::unexpected(listed.error());
            if (!sink)
                return std::unexpected(
                    PlatformError{QStringLiteral("The sound server has no output to mute.")});
            return *sink;
        });
}

// Addresses the sink by index, unlike setOutputMute, which goes by name and so would follow an
// alias to whichever output is the default at that moment.
std::expected<void, PlatformError> AudioSystemPulse::setSinkMute(quint32 sink, bool muted, Timeout timeout) {
    return withContext(*m_connection, timeout, [=](Connection& c) -> std::expected<void, PlatformError> {
        return changeOrRefuse(
            c, timeout,
            [&](pa_context_success_cb_t answered, void* answer) {
                return c.pa->pa_context_set_sink_mute_by_index(c.context, sink, muted ? 1 : 0, answered,
                                                               answer);
            },
            [&] { return QStringLiteral("The sound server refused to change the output's mute."); });
    });
}


// Finds the default input by comparing names, as the server's information gives a name and the
// running state is in the list of sources.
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
        // A default input that is not in the list counts as running, so false means that the input
        // was found and is idle.
        return true;
    });
}
} // namespace talvorn::platform
