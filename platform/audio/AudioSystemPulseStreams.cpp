/*
 * Lists the programs' recording and playing streams, tells when streams come or go, and reads and
 * writes volumes, both of a live stream and of the server's memory for later ones. programStream
 * turns a server record into the common description that inputUses and playbackStreams build on.
 * The restoreKey given by playbackStreams is the key that rememberedVolume and setRememberedVolume
 * take, while the stream's index is what setPlaybackVolume takes. Volumes here are the server's
 * raw values, one per channel, not fractions. The watch says only that something changed, so a
 * caller lists again to learn what.
 */
#include "platform/audio/AudioSystemPulseConnection.h"

namespace talvorn::platform {

using namespace pulse;

namespace {

// The server's own check of the client's process comes first: the id a client states is its word only.
template <class Text>
qint64 streamPid(const Text& text) {
    bool ok = false;
    const qint64 checked = text("pipewire.sec.pid").toLongLong(&ok);
    // A property that is missing, not a number or not positive falls through to the client's own
    // statement: a checked "4210" wins over a stated "88", which counts only without it.
    if (ok && checked > 0)
        return checked;
    // Text that is no number converts to 0, so a pid of 0 means that the process is unknown.
    return text(PA_PROP_APPLICATION_PROCESS_ID).toLongLong();
}

// A program's stream (a recording or a playing stream) as the program described itself. The server
// makes some streams itself (a loopback): they belong to no program.
template <class Stream, class Info>
std::optional<Stream> programStream(const PulseFunctions& pa, const Info& i) {
    if (i.client == PA_INVALID_INDEX)
        return std::nullopt;
    const auto text = [&](const char* key) {
        return propertyText(pa, i.proplist, key);
    };
    Stream stream;
    stream.index = i.index;
    stream.pid = streamPid(text);
    stream.binary = text(PA_PROP_APPLICATION_PROCESS_BINARY);
    stream.applicationName = text(PA_PROP_APPLICATION_NAME);
    stream.applicationId = text("pipewire.access.portal.app_id");
    // The id the application states for itself is used only when the portal's property is empty.
    if (stream.applicationId.isEmpty())
        stream.applicationId = text(PA_PROP_APPLICATION_ID);
    // A corked stream is paused by its program but still exists, so it stays in the lists with
    // this flag set.
    stream.corked = i.corked != 0;
    return stream;
}

} // namespace

// A recording's own record gives only the index of its source, not whether that is a monitor, so
// the sources are listed as well and the two lists joined by index.
std::expected<QList<AudioSystem::InputUse>, PlatformError> AudioSystemPulse::inputUses(Timeout timeout) {
    return withContext(
        *m_connection, timeout, [timeout](Connection& c) -> std::expected<QList<InputUse>, PlatformError> {
            auto all = sources(c, timeout);
            if (!all)
                return std::unexpected(all.error());
            QList<InputUse> uses;
            // Runs parallel to uses: entry n is the source of use n. Both are appended together,
            // and only for streams that belong to a program, or the positions would drift apart.
            QList<quint32> sourceOf;
            auto listed =
                forEachListedIn(c, timeout, c.pa->pa_context_get_source_output_info_list,
                                [&](const pa_source_output_info& i) {
                                    if (std::optional<InputUse> use = programStream<InputUse>(*c.pa, i)) {
                                        uses.push_back(*use);
                                        sourceOf.push_back(i.source);
                                    }
                                });
            if (!listed)
                return std::unexpected(listed.error());
            // With uses on sources 3 and 7, where 7 is a monitor, only the second is marked. A
            // source that appeared after the sources were listed finds no match, and its use keeps
            // fromMonitor at its default.
            for (qsizetype n = 0; n < uses.size(); ++n) {
                for (const SourceState& source : *all) {
                    if (source.index == sourceOf[n])
                        uses[n].fromMonitor = source.monitor;
                }
            }
            return uses;
        });
}

namespace {

// Tells of streams that came or went; a stream's own changes (each volume step, ours too) are not told.
class PulseStreamWatch final
    : public PulseWatch<AudioSystem::StreamWatchHandlers, AudioSystemPulse::Connection::Watcher,
                        &AudioSystemPulse::Connection::streamWatcher> {
public:
    using PulseWatch::PulseWatch;
    ~PulseStreamWatch() override { release(); }

    // With the lock held.
    std::expected<void, PlatformError> start(AudioSystem::Timeout timeout) {
        // No first call is made to the handler, unlike the level watch, so streams that already
        // exist have to be listed separately.
        return take(timeout, QStringLiteral("The programs' sound streams are watched already."),
                    QStringLiteral("The sound server refused to tell of new streams."));
    }

    void event(pa_subscription_event_type_t type) override {
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        // Playing streams are sink inputs and recordings source outputs. A removed sink input
        // passes this test; a changed one does not, so setting a volume in answer to a notice does
        // not cause another.
        if ((facility != PA_SUBSCRIPTION_EVENT_SINK_INPUT && facility != PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT) ||
            kind == PA_SUBSCRIPTION_EVENT_CHANGE || !m_handlers.context || !m_handlers.changed)
            return;
        // Queued, because events come on the main loop's thread and the handler belongs on its
        // context's. Each event that passes queues its own call, so a program opening two streams
        // causes two.
        QMetaObject::invokeMethod(m_handlers.context, m_handlers.changed, Qt::QueuedConnection);
    }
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
    // The first property found decides. A stream with the role "music" and the name "Player" gets
    // "sink-input-by-media-role:music", a key shared by other programs' streams of that role, so a
    // volume remembered under it applies to them too.
    if (QString said = text("module-stream-restore.id"); !said.isEmpty())
        return said;
    if (QString role = text(PA_PROP_MEDIA_ROLE); !role.isEmpty())
        return QStringLiteral("sink-input-by-media-role:") + role;
    // Reads the application's stated id directly and not the applicationId of programStream, which
    // may hold the portal's id and would then give a key the server does not use.
    if (QString id = text(PA_PROP_APPLICATION_ID); !id.isEmpty())
        return QStringLiteral("sink-input-by-application-id:") + id;
    if (QString name = text(PA_PROP_APPLICATION_NAME); !name.isEmpty())
        return QStringLiteral("sink-input-by-application-name:") + name;
    // An empty key means that nothing identifies the stream to the server's memory;
    // playbackStreams still lists it.
    return {};
}

const QString noRestoreMemory = QStringLiteral("The sound server does not remember programs' volumes.");

// A copy of a record that outlives the callback it came in. The name and device pointers inside
// info are null, since the originals belong to the library; the device's name is held in its own
// field, and both pointers must be set again before a write.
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
    // The extension has no request for a single key: it sends all its records, and the callback
    // picks out the wanted one.
    pa_operation* op = c.pa->pa_ext_stream_restore_read(
        c.context,
        [](pa_context*, const pa_ext_stream_restore_info* i, int eol, void* data) {
            auto* out = static_cast<Found*>(data);
            if (eol != 0 || !i) {
                // A negative eol means that the request failed, a positive one only that the list
                // has ended. Keeping them apart lets the caller tell a server without this memory
                // from a key that has no record.
                out->failed = eol < 0;
                // Signals only at the end or on failure, not on a match, so the whole list has
                // arrived when the waiter is woken.
                out->c->signal();
                return;
            }
            if (!i->name || out->key != i->name)
                return;
            RestoreEntry entry;
            entry.device = i->device ? QByteArray(i->device) : QByteArray();
            entry.info = *i;
            // These pointers would dangle once the callback returns.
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
                           // A record may exist without a volume, holding only a device or a mute
                           // state; zero channels are therefore treated like no record. An error
                           // is returned only when the memory could not be read.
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
        // Only existing records are changed, and only with the same number of channels, because
        // the record's channel map is written back unchanged: two values for a one-channel record
        // are refused.
        if (!*entry || (*entry)->info.volume.channels != volume.size())
            return std::unexpected(PlatformError{
                QStringLiteral("The sound server remembers no volume of that kind for these channels.")});
        RestoreEntry& e = **entry;
        // Points the record at strings that live until the request has been made: name belongs to
        // this method, and the device's bytes to the entry. Device, mute and channel map go back
        // as read, since the write replaces the whole record.
        e.info.name = name.constData();
        e.info.device = e.device.isEmpty() ? nullptr : e.device.constData();
        for (qsizetype n = 0; n < volume.size(); ++n)
            e.info.volume.values[n] = std::min<quint32>(volume[n], PA_VOLUME_MAX);
        // Replace, not merge: a merge leaves a record that exists as it was.
        return changeOrRefuse(
            c, timeout,
            [&](pa_context_success_cb_t answered, void* answer) {
                // Writes one record, and the 0 asks the server not to apply it to streams already
                // playing; setPlaybackVolume does that. PA_UPDATE_SET would be wrong here, as it
                // clears the other records first.
                return c.pa->pa_ext_stream_restore_write(c.context, PA_UPDATE_REPLACE, &e.info, 1, 0,
                                                         answered, answer);
            },
            [&] { return noRestoreMemory; });
    });
}

std::expected<QList<AudioSystem::PlaybackStream>, PlatformError> AudioSystemPulse::playbackStreams(Timeout timeout) {
    return withContext(
        *m_connection, timeout,
        [timeout](Connection& c) -> std::expected<QList<PlaybackStream>, PlatformError> {
            QList<PlaybackStream> streams;
            auto listed = forEachListedIn(
                c, timeout, c.pa->pa_context_get_sink_input_info_list, [&](const pa_sink_input_info& i) {
                    // Returning skips this stream but does not stop the listing, so later records
                    // still arrive and are passed over.
                    if (streams.size() >= maxListedStreams)
                        return;
                    std::optional<PlaybackStream> stream = programStream<PlaybackStream>(*c.pa, i);
                    if (!stream)
                        return;
                    for (quint8 channel = 0; channel < i.volume.channels && channel < PA_CHANNELS_MAX;
                         ++channel)
                        stream->volume.push_back(i.volume.values[channel]);
                    // Some streams have a volume that can be read but not set; callers should look
                    // at this before using setPlaybackVolume.
                    stream->volumeWritable = i.volume_writable != 0;
                    stream->restoreKey =
                        restoreKey([&](const char* key) { return propertyText(*c.pa, i.proplist, key); });
                    streams.push_back(std::move(*stream));
                });
            if (!listed)
                return std::unexpected(listed.error());
            return streams;
        });
}

std::expected<void, PlatformError> AudioSystemPulse::setPlaybackVolume(quint32 stream, const QList<quint32>& volume,
                                                                       Timeout timeout) {
    // Checked before the server is asked, because the count must fit the fixed array of
    // PA_CHANNELS_MAX values filled below.
    if (volume.isEmpty() || volume.size() > PA_CHANNELS_MAX)
        return std::unexpected(PlatformError{QStringLiteral("A stream's volume needs one value for each of its channels.")});
    pa_cvolume values{};
    values.channels = quint8(volume.size());
    // Values above PA_VOLUME_MAX are lowered to it, as the library does not accept them as
    // volumes; values above the norm but within that limit are kept, so a boosted stream stays
    // boosted.
    for (qsizetype n = 0; n < volume.size(); ++n)
        values.values[n] = std::min<quint32>(volume[n], PA_VOLUME_MAX);
    return withContext(*m_connection, timeout, [&](Connection& c) -> std::expected<void, PlatformError> {
        return changeOrRefuse(
            c, timeout,
            [&](pa_context_success_cb_t answered, void* answer) {
                return c.pa->pa_context_set_sink_input_volume(c.context, stream, &values, answered, answer);
            },
            [&] {
                return QStringLiteral(
                           "The sound server refused to change the volume of stream %1 (error %2).")
                    .arg(stream)
                    .arg(c.pa->pa_context_errno(c.context));
            });
    });
}
} // namespace talvorn::platform
