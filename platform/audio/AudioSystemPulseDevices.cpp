#include "platform/audio/AudioSystemPulseConnection.h"

namespace talvorn::platform {

using namespace pulse;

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


namespace {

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

std::expected<std::unique_ptr<AudioSystem::DeviceWatch>, PlatformError>
AudioSystemPulse::watchDevices(DeviceWatchHandlers handlers, Timeout timeout) {
    return openWatch<PulseDeviceWatch>(m_connection, std::move(handlers), timeout);
}
} // namespace talvorn::platform
