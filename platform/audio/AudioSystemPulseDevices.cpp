/*
 * Lists the server's outputs and inputs, changes which of them is the default, and reports changes
 * to them. The calls run inside withContext, so their lambdas hold the main loop's lock, while the
 * record callbacks fill the caller's locals from the main loop's thread during the wait. The watch
 * works the other way round: it sits in the connection's `watcher` slot, sorts the events it is
 * given and queues the owner's handlers to the thread of their context object.
 */
#include "platform/audio/AudioSystemPulseConnection.h"

namespace talvorn::platform {

using namespace pulse;

// Takes two requests, the defaults and then the named source, because the server's defaults carry
// only a name and do not tell a microphone from a monitor.
std::expected<bool, PlatformError> AudioSystemPulse::hasDefaultSource(Timeout timeout) {
    return withContext(*m_connection, timeout,
                       [timeout](Connection& c) -> std::expected<bool, PlatformError> {
                           auto info = serverInfo(c, timeout);
                           if (!info)
                               return std::unexpected(info.error());
                           if (info->defaultSource.isEmpty())
                               return false;
                           // Both stay false when the server has no source of that name: the
                           // answer then ends without a record, which counts as a finished request
                           // and not as an error.
                           bool exists = false;
                           bool monitor = false;
                           auto listed = forEachListed<pa_source_info>(
                               c, timeout,
                               [&](auto answered, void* data) {
                                   return c.pa->pa_context_get_source_info_by_name(
                                       c.context, info->defaultSource.constData(), answered, data);
                               },
                               [&](const pa_source_info& i) {
                                   exists = true;
                                   monitor = i.monitor_of_sink != PA_INVALID_INDEX;
                               });
                           if (!listed)
                               return std::unexpected(listed.error());
                           return exists && !monitor;
                       });
}

namespace {

// Keeps one listed device unless the listing is full; the rest are only counted as "more".
void keepDevice(AudioSystem::ServerDevices& listing, AudioSystem::ServerDevice device) {
    // devices() fills one listing with outputs first, so a server with enough outputs to reach the
    // cap leaves no room for inputs; they then only set `more`.
    if (listing.devices.size() >= AudioSystem::ServerDevices::maxListedDevices) {
        listing.more = true;
        return;
    }
    listing.devices.push_back(std::move(device));
}

// Serves both pa_sink_info and pa_source_info, whose fields used here have the same names. Text is
// copied into QStrings because libpulse's record is valid only during the callback. A missing name
// or property becomes an empty string.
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
    // A device without ports has no active one. Only a definite "no" marks the port unavailable; a
    // port whose state the server does not know counts as usable.
    if (i.active_port) {
        device.activePort = i.active_port->name ? QString::fromUtf8(i.active_port->name) : QString();
        device.portUnavailable = i.active_port->available == PA_PORT_AVAILABLE_NO;
    }
    device.channels = i.channel_map.channels;
    device.sampleRate = i.sample_spec.rate;
    return device;
}

} // namespace

// Waits up to four times: for the context, the defaults, the outputs and the inputs. With a
// timeout of 2 seconds the call can thus block for about 8. The lists are separate requests, so a
// device that comes or goes in between may make them disagree with the defaults.
std::expected<AudioSystem::ServerDevices, PlatformError> AudioSystemPulse::devices(Timeout timeout) {
    return withContext(*m_connection, timeout, [timeout](Connection& c) -> std::expected<ServerDevices, PlatformError> {
        auto info = serverInfo(c, timeout);
        if (!info)
            return std::unexpected(info.error());
        ServerDevices result;
        result.defaultSink = QString::fromUtf8(info->defaultSink);
        result.defaultSource = QString::fromUtf8(info->defaultSource);
        auto sinks =
            forEachListedIn(c, timeout, c.pa->pa_context_get_sink_info_list,
                            [&](const pa_sink_info& i) { keepDevice(result, serverDevice(*c.pa, i, true)); });
        if (!sinks)
            return std::unexpected(sinks.error());
        auto sources =
            forEachListedIn(c, timeout, c.pa->pa_context_get_source_info_list, [&](const pa_source_info& i) {
                // An output's monitor is what it plays, not a microphone: it is no input to choose.
                if (i.monitor_of_sink == PA_INVALID_INDEX)
                    keepDevice(result, serverDevice(*c.pa, i, false));
            });
        // All or nothing: the outputs already gathered are discarded when the inputs can't be
        // listed.
        if (!sources)
            return std::unexpected(sources.error());
        return result;
    });
}

std::expected<void, PlatformError> AudioSystemPulse::setDefaultDevice(bool output, const QString& name,
                                                                      Timeout timeout) {
    // The same UTF-8 form that serverDevice decodes, so a name from devices() goes back to the
    // server unchanged.
    const QByteArray device = name.toUtf8();
    return withContext(*m_connection, timeout, [&](Connection& c) -> std::expected<void, PlatformError> {
        return changeOrRefuse(
            c, timeout,
            [&](pa_context_success_cb_t answered, void* answer) {
                return output ? c.pa->pa_context_set_default_sink(c.context, device.constData(), answered,
                                                                  answer)
                              : c.pa->pa_context_set_default_source(c.context, device.constData(), answered,
                                                                    answer);
            },
            [&] {
                // Runs only after a refusal and still under the lock, so the context's error
                // number is read before another call can use the context.
                return QStringLiteral("The sound server refused to make “%1” the default %2 (error %3).")
                    .arg(name, output ? QStringLiteral("output") : QStringLiteral("input"))
                    .arg(c.pa->pa_context_errno(c.context));
            });
    });
}


namespace {

// The connection calls `event` and `lost` on the main loop's thread with the lock held, so neither
// runs the owner's code directly. On a lost context the slot is emptied before `lost` is called,
// and `release` then finds nothing to clear.
class PulseDeviceWatch final
    : public PulseWatch<AudioSystem::DeviceWatchHandlers, AudioSystemPulse::Connection::Watcher,
                        &AudioSystemPulse::Connection::watcher> {
public:
    using PulseWatch::PulseWatch;
    // Must happen here and not in the base's destructor: by then this class's `event` would be
    // gone while the slot still pointed at the object. Taking the lock also lets an event in
    // progress finish first.
    ~PulseDeviceWatch() override { release(); }

    // With the lock held.
    std::expected<void, PlatformError> start(AudioSystem::Timeout timeout) {
        // The slot is filled only after the server has confirmed the subscription, and earlier
        // events are not replayed. An owner that wants no gap lists the devices after the watch
        // has opened.
        return take(timeout, QStringLiteral("The sound devices are watched already."),
                    QStringLiteral("The sound server refused to tell of device changes."));
    }

    // `type` packs the kind of object and what happened to it into one number. 0x21 is a source
    // (0x1) removed (0x20), which calls `changed` with true; 0x11 is the same source changed
    // (0x10), which calls `inputChanged` instead.
    void event(pa_subscription_event_type_t type) override {
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        // True when cards, outputs or inputs may have come, gone or changed; false when only the
        // server's own settings did, such as its defaults; empty when the event is no device
        // change.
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
        // Output volume steps and the events of programs' streams end here: the subscription is
        // shared with the other watches, so this one hears them too.
        if (!topology || !m_handlers.context || !m_handlers.changed)
            return;
        // The handler and the value are copied into the queued call, since the watch may be
        // destroyed before it runs. Qt drops the call if the context object goes first.
        QMetaObject::invokeMethod(
            m_handlers.context, [changed = m_handlers.changed, value = *topology] { changed(value); },
            Qt::QueuedConnection);
    }
};

} // namespace

// The caller must keep the returned watch, as destroying it ends the reports. If opening fails,
// the watch is destroyed after the lock is let go and the error is returned.
std::expected<std::unique_ptr<AudioSystem::DeviceWatch>, PlatformError>
AudioSystemPulse::watchDevices(DeviceWatchHandlers handlers, Timeout timeout) {
    return openWatch<PulseDeviceWatch>(m_connection, std::move(handlers), timeout);
}
} // namespace talvorn::platform
