#include "platform/testing/FakeAudioSystem.h"

#include <QMetaObject>
#include <algorithm>
#include <atomic>

namespace talvorn::platform {

class FakeAudioSystem::FakeRecording final : public AudioSystem::Recording {
public:
    FakeRecording(FakeAudioSystem& owner, RecordingHandlers handlers)
        : m_owner(owner)
        , m_alive(owner.m_alive)
        , m_handlers(std::move(handlers)) {}
    ~FakeRecording() override {
        if (!*m_alive)
            return;
        std::lock_guard guard(m_owner.m_mutex);
        std::erase(m_owner.m_recordings, this);
    }
    FakeAudioSystem& m_owner;
    // False once the fake has gone: a watch a pending result still holds then touches nothing of it.
    std::shared_ptr<const bool> m_alive;
    RecordingHandlers m_handlers;
};

class FakeAudioSystem::FakeStreamMeter final : public AudioSystem::StreamMeter {
public:
    FakeStreamMeter(FakeAudioSystem& owner, quint32 stream)
        : m_owner(owner)
        , m_alive(owner.m_alive)
        , m_stream(stream) {}
    ~FakeStreamMeter() override {
        if (!*m_alive)
            return;
        std::lock_guard guard(m_owner.m_mutex);
        std::erase(m_owner.m_meters, this);
    }
    std::shared_ptr<const PeakLevel> level() const override { return m_level; }
    bool ended() const override { return m_ended.load(); }
    FakeAudioSystem& m_owner;
    // False once the fake has gone: a watch a pending result still holds then touches nothing of it.
    std::shared_ptr<const bool> m_alive;
    quint32 m_stream = 0;
    std::shared_ptr<PeakLevel> m_level = std::make_shared<PeakLevel>();
    std::atomic<bool> m_ended = false;
};

FakeAudioSystem::FakeAudioSystem() = default;
FakeAudioSystem::~FakeAudioSystem() { *m_alive = false; }

std::expected<bool, PlatformError> FakeAudioSystem::hasDefaultSource(Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("hasDefaultSource");
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    return m_hasMicrophone;
}

std::expected<std::unique_ptr<AudioSystem::Recording>, PlatformError>
FakeAudioSystem::recordDefaultSource(RecordingFormat format, RecordingHandlers handlers, Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("record %1 %2").arg(format.sampleRate).arg(format.channels);
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    if (!m_hasMicrophone)
        return std::unexpected(PlatformError{QStringLiteral("No microphone is available.")});
    auto recording = std::make_unique<FakeRecording>(*this, std::move(handlers));
    m_recordings.push_back(recording.get());
    return recording;
}

std::expected<std::unique_ptr<AudioSystem::Recording>, PlatformError>
FakeAudioSystem::recordDefaultOutput(RecordingFormat format, RecordingHandlers handlers, Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("recordOutput %1 %2").arg(format.sampleRate).arg(format.channels);
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    auto recording = std::make_unique<FakeRecording>(*this, std::move(handlers));
    m_recordings.push_back(recording.get());
    return recording;
}

std::expected<AudioSystem::ServerDevices, PlatformError> FakeAudioSystem::devices(Timeout) {
    std::unique_lock guard(m_mutex);
    m_readsLetGo.wait_for(guard, std::chrono::seconds(30), [this] { return !m_holdReads; });
    m_calls << QStringLiteral("devices");
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    return m_devices;
}

std::expected<void, PlatformError> FakeAudioSystem::setDefaultDevice(bool output, const QString& name, Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("setDefault %1 %2").arg(output ? QStringLiteral("output") : QStringLiteral("input"), name);
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    const bool known = std::ranges::any_of(
        m_devices.devices, [&](const ServerDevice& device) { return device.output == output && device.name == name; });
    if (!known)
        return std::unexpected(PlatformError{QStringLiteral("No such device.")});
    if (!m_ignoreDefaultChanges)
        (output ? m_devices.defaultSink : m_devices.defaultSource) = name;
    return {};
}

std::expected<bool, PlatformError> FakeAudioSystem::sourceMuted(const QString& name, Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("sourceMuted %1").arg(name);
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    const bool known = std::ranges::any_of(
        m_devices.devices, [&](const ServerDevice& device) { return !device.output && device.name == name; });
    if (!known)
        return std::unexpected(PlatformError{QStringLiteral("No such input.")});
    return m_sourceMutes.value(name, false);
}

std::expected<void, PlatformError> FakeAudioSystem::setSourceMute(const QString& name, bool muted, Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("setSourceMute %1 %2").arg(name).arg(muted ? 1 : 0);
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    if (!m_ignoreSourceMutes)
        m_sourceMutes[name] = muted;
    return {};
}

void FakeAudioSystem::holdDeviceReads(bool hold) {
    {
        std::lock_guard guard(m_mutex);
        m_holdReads = hold;
    }
    m_readsLetGo.notify_all();
}

void FakeAudioSystem::setSourceMuted(const QString& name, bool muted) {
    std::lock_guard guard(m_mutex);
    m_sourceMutes[name] = muted;
}

void FakeAudioSystem::ignoreSourceMutes(bool ignore) {
    std::lock_guard guard(m_mutex);
    m_ignoreSourceMutes = ignore;
}

class FakeAudioSystem::FakeDeviceWatch final : public AudioSystem::DeviceWatch {
public:
    FakeDeviceWatch(FakeAudioSystem& owner, DeviceWatchHandlers handlers)
        : m_owner(owner)
        , m_alive(owner.m_alive)
        , m_handlers(std::move(handlers)) {}
    ~FakeDeviceWatch() override {
        if (!*m_alive)
            return;
        std::lock_guard guard(m_owner.m_mutex);
        if (m_owner.m_watch == this)
            m_owner.m_watch = nullptr;
    }
    FakeAudioSystem& m_owner;
    // False once the fake has gone: a watch a pending result still holds then touches nothing of it.
    std::shared_ptr<const bool> m_alive;
    DeviceWatchHandlers m_handlers;
};

std::expected<std::unique_ptr<AudioSystem::DeviceWatch>, PlatformError>
FakeAudioSystem::watchDevices(DeviceWatchHandlers handlers, Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("watchDevices");
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    auto watch = std::make_unique<FakeDeviceWatch>(*this, std::move(handlers));
    m_watch = watch.get();
    return std::unique_ptr<DeviceWatch>(std::move(watch));
}

void FakeAudioSystem::announceDeviceChange(bool topology) {
    std::lock_guard guard(m_mutex);
    if (!m_watch || !m_watch->m_handlers.context)
        return;
    QMetaObject::invokeMethod(
        m_watch->m_handlers.context, [changed = m_watch->m_handlers.changed, topology] { changed(topology); },
        Qt::QueuedConnection);
}

void FakeAudioSystem::announceInputChange() {
    std::lock_guard guard(m_mutex);
    if (!m_watch || !m_watch->m_handlers.context || !m_watch->m_handlers.inputChanged)
        return;
    QMetaObject::invokeMethod(m_watch->m_handlers.context, m_watch->m_handlers.inputChanged, Qt::QueuedConnection);
}

void FakeAudioSystem::loseDeviceWatch() {
    std::lock_guard guard(m_mutex);
    if (!m_watch || !m_watch->m_handlers.context)
        return;
    QMetaObject::invokeMethod(
        m_watch->m_handlers.context,
        [ended = m_watch->m_handlers.ended] { ended(PlatformError{QStringLiteral("The sound server went away.")}); },
        Qt::QueuedConnection);
    m_watch = nullptr;
}

class FakeAudioSystem::FakeStreamWatch final : public AudioSystem::DeviceWatch {
public:
    FakeStreamWatch(FakeAudioSystem& owner, StreamWatchHandlers handlers)
        : m_owner(owner)
        , m_alive(owner.m_alive)
        , m_handlers(std::move(handlers)) {}
    ~FakeStreamWatch() override {
        if (!*m_alive)
            return;
        std::lock_guard guard(m_owner.m_mutex);
        if (m_owner.m_streamWatch == this)
            m_owner.m_streamWatch = nullptr;
    }
    FakeAudioSystem& m_owner;
    // False once the fake has gone: a watch a pending result still holds then touches nothing of it.
    std::shared_ptr<const bool> m_alive;
    StreamWatchHandlers m_handlers;
};

std::expected<std::unique_ptr<AudioSystem::DeviceWatch>, PlatformError>
FakeAudioSystem::watchStreams(StreamWatchHandlers handlers, Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("watchStreams");
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    auto watch = std::make_unique<FakeStreamWatch>(*this, std::move(handlers));
    m_streamWatch = watch.get();
    return std::unique_ptr<DeviceWatch>(std::move(watch));
}

void FakeAudioSystem::announceStreamChange() {
    std::lock_guard guard(m_mutex);
    if (m_streamWatch && m_streamWatch->m_handlers.context && m_streamWatch->m_handlers.changed)
        QMetaObject::invokeMethod(m_streamWatch->m_handlers.context, m_streamWatch->m_handlers.changed,
                                  Qt::QueuedConnection);
}

void FakeAudioSystem::loseStreamWatch() {
    std::lock_guard guard(m_mutex);
    FakeStreamWatch* lost = std::exchange(m_streamWatch, nullptr);
    if (!lost || !lost->m_handlers.context || !lost->m_handlers.ended)
        return;
    QMetaObject::invokeMethod(
        lost->m_handlers.context,
        [ended = lost->m_handlers.ended] { ended(PlatformError{QStringLiteral("The sound server went away.")}); },
        Qt::QueuedConnection);
}

bool FakeAudioSystem::watchingStreams() const {
    std::lock_guard guard(m_mutex);
    return m_streamWatch != nullptr;
}

class FakeAudioSystem::FakeLevelWatch final : public AudioSystem::DeviceWatch {
public:
    FakeLevelWatch(FakeAudioSystem& owner, OutputLevelHandlers handlers)
        : m_owner(owner)
        , m_alive(owner.m_alive)
        , m_handlers(std::move(handlers)) {}
    ~FakeLevelWatch() override {
        if (!*m_alive)
            return;
        std::lock_guard guard(m_owner.m_mutex);
        if (m_owner.m_levelWatch == this)
            m_owner.m_levelWatch = nullptr;
    }
    FakeAudioSystem& m_owner;
    // False once the fake has gone: a watch a pending result still holds then touches nothing of it.
    std::shared_ptr<const bool> m_alive;
    OutputLevelHandlers m_handlers;
};

std::expected<std::unique_ptr<AudioSystem::DeviceWatch>, PlatformError>
FakeAudioSystem::watchOutputLevel(OutputLevelHandlers handlers, Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("watchOutputLevel");
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    if (m_levelWatch)
        return std::unexpected(PlatformError{QStringLiteral("The output's volume is watched already.")});
    auto watch = std::make_unique<FakeLevelWatch>(*this, std::move(handlers));
    m_levelWatch = watch.get();
    tellOutputLevel();
    return std::unique_ptr<DeviceWatch>(std::move(watch));
}

void FakeAudioSystem::setOutputLevel(const std::optional<OutputLevel>& level) {
    std::lock_guard guard(m_mutex);
    m_outputLevel = level;
    tellOutputLevel();
}

void FakeAudioSystem::tellOutputLevel() {
    if (!m_levelWatch || !m_outputLevel || !m_levelWatch->m_handlers.context)
        return;
    QMetaObject::invokeMethod(
        m_levelWatch->m_handlers.context,
        [changed = m_levelWatch->m_handlers.changed, level = *m_outputLevel] { changed(level); },
        Qt::QueuedConnection);
}

std::expected<AudioSystem::OutputLevel, PlatformError> FakeAudioSystem::defaultOutputLevel(Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("defaultOutputLevel");
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    if (!m_outputLevel)
        return std::unexpected(PlatformError{QStringLiteral("The sound server has no output.")});
    return *m_outputLevel;
}

std::expected<void, PlatformError> FakeAudioSystem::setOutputVolume(const QString& sink, double level, Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("setOutputVolume %1 %2").arg(sink).arg(level);
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    if (!m_outputLevel || m_outputLevel->sink != sink)
        return std::unexpected(PlatformError{QStringLiteral("The sound server has no such output.")});
    m_outputLevel->level = std::clamp(level, 0.0, 1.0);
    tellOutputLevel();
    return {};
}

std::expected<void, PlatformError> FakeAudioSystem::setOutputMute(const QString& sink, bool muted, Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("setOutputMute %1 %2").arg(sink).arg(muted ? 1 : 0);
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    if (!m_outputLevel || m_outputLevel->sink != sink || !m_outputLevel->canMute)
        return std::unexpected(PlatformError{QStringLiteral("The sound server refused to change the output's mute.")});
    m_outputLevel->muted = muted;
    tellOutputLevel();
    return {};
}

std::optional<AudioSystem::OutputLevel> FakeAudioSystem::outputLevel() const {
    std::lock_guard guard(m_mutex);
    return m_outputLevel;
}

bool FakeAudioSystem::watchingOutputLevel() const {
    std::lock_guard guard(m_mutex);
    return m_levelWatch != nullptr;
}

bool FakeAudioSystem::watchingDevices() const {
    std::lock_guard guard(m_mutex);
    return m_watch != nullptr;
}

void FakeAudioSystem::setServerDevices(const ServerDevices& devices) {
    std::lock_guard guard(m_mutex);
    m_devices = devices;
}

void FakeAudioSystem::ignoreDefaultChanges(bool ignore) {
    std::lock_guard guard(m_mutex);
    m_ignoreDefaultChanges = ignore;
}

std::expected<AudioSystem::SinkMute, PlatformError> FakeAudioSystem::defaultSinkMute(Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("getMute");
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    return SinkMute{7, m_muted};
}

std::expected<void, PlatformError> FakeAudioSystem::setSinkMute(quint32 sink, bool muted, Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("setMute %1 %2").arg(sink).arg(muted ? 1 : 0);
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    if (sink != 7)
        return std::unexpected(PlatformError{QStringLiteral("No such output.")});
    m_muted = muted;
    return {};
}

std::expected<bool, PlatformError> FakeAudioSystem::defaultSourceRunning(Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("sourceRunning");
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    return m_sourceRunning;
}

std::expected<QList<AudioSystem::InputUse>, PlatformError> FakeAudioSystem::inputUses(Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("inputUses");
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    return m_inputUses;
}

void FakeAudioSystem::setDefaultSourceRunning(bool running) {
    std::lock_guard guard(m_mutex);
    m_sourceRunning = running;
}

void FakeAudioSystem::setInputUses(const QList<InputUse>& uses) {
    std::lock_guard guard(m_mutex);
    m_inputUses = uses;
}

std::expected<QList<AudioSystem::PlaybackStream>, PlatformError> FakeAudioSystem::playbackStreams(Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("playbackStreams");
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    return m_playbackStreams;
}

std::expected<void, PlatformError> FakeAudioSystem::setPlaybackVolume(quint32 stream, const QList<quint32>& volume,
                                                                      Timeout) {
    std::lock_guard guard(m_mutex);
    QStringList values;
    for (quint32 value : volume)
        values << QString::number(value);
    m_calls << QStringLiteral("setPlaybackVolume %1 %2").arg(stream).arg(values.join(QLatin1Char(',')));
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    for (PlaybackStream& playing : m_playbackStreams) {
        if (playing.index != stream)
            continue;
        if (!playing.volumeWritable || volume.size() != playing.volume.size())
            return std::unexpected(PlatformError{QStringLiteral("The sound server refused to change the volume of stream %1.").arg(stream)});
        playing.volume = volume;
        if (m_remembersVolumes && !playing.restoreKey.isEmpty())
            m_rememberedVolumes[playing.restoreKey] = volume;
        return {};
    }
    return std::unexpected(PlatformError{QStringLiteral("The sound server has no stream %1.").arg(stream)});
}

std::expected<std::optional<QList<quint32>>, PlatformError> FakeAudioSystem::rememberedVolume(const QString& key,
                                                                                           Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("rememberedVolume %1").arg(key);
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    if (!m_remembersVolumes)
        return std::unexpected(PlatformError{QStringLiteral("The sound server does not remember programs' volumes.")});
    const auto found = m_rememberedVolumes.constFind(key);
    return found == m_rememberedVolumes.cend() ? std::nullopt : std::optional(*found);
}

std::expected<void, PlatformError> FakeAudioSystem::setRememberedVolume(const QString& key, const QList<quint32>& volume,
                                                                        Timeout) {
    std::lock_guard guard(m_mutex);
    QStringList values;
    for (quint32 value : volume)
        values << QString::number(value);
    m_calls << QStringLiteral("setRememberedVolume %1 %2").arg(key, values.join(QLatin1Char(',')));
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    const auto found = m_rememberedVolumes.find(key);
    if (!m_remembersVolumes || found == m_rememberedVolumes.end() || found->size() != volume.size())
        return std::unexpected(PlatformError{QStringLiteral("The sound server remembers no volume of that kind.")});
    *found = volume;
    return {};
}

void FakeAudioSystem::setRemembersVolumes(bool remembers) {
    std::lock_guard guard(m_mutex);
    m_remembersVolumes = remembers;
}

std::optional<QList<quint32>> FakeAudioSystem::rememberedVolumeNow(const QString& key) const {
    std::lock_guard guard(m_mutex);
    const auto found = m_rememberedVolumes.constFind(key);
    return found == m_rememberedVolumes.cend() ? std::nullopt : std::optional(*found);
}

void FakeAudioSystem::setPlaybackStreams(const QList<PlaybackStream>& streams) {
    std::lock_guard guard(m_mutex);
    QList<PlaybackStream> next = streams;
    for (PlaybackStream& stream : next) {
        const bool added = std::ranges::find(m_playbackStreams, stream.index, &PlaybackStream::index) ==
                           m_playbackStreams.end();
        if (!m_remembersVolumes || !added || stream.restoreKey.isEmpty())
            continue;
        if (m_rememberedVolumes.contains(stream.restoreKey) &&
            m_rememberedVolumes[stream.restoreKey].size() == stream.volume.size())
            stream.volume = m_rememberedVolumes[stream.restoreKey];
        else
            m_rememberedVolumes[stream.restoreKey] = stream.volume;
    }
    m_playbackStreams = next;
    for (FakeStreamMeter* meter : m_meters) {
        if (std::ranges::find(streams, meter->m_stream, &PlaybackStream::index) == streams.end())
            meter->m_ended = true;
    }
}

std::expected<std::unique_ptr<AudioSystem::StreamMeter>, PlatformError> FakeAudioSystem::meterPlayback(quint32 stream,
                                                                                                     Timeout) {
    std::lock_guard guard(m_mutex);
    m_calls << QStringLiteral("meterPlayback %1").arg(stream);
    if (!m_serverError.isEmpty())
        return std::unexpected(PlatformError{m_serverError});
    if (std::ranges::find(m_playbackStreams, stream, &PlaybackStream::index) == m_playbackStreams.end())
        return std::unexpected(PlatformError{QStringLiteral("The sound server has no stream %1.").arg(stream)});
    auto meter = std::make_unique<FakeStreamMeter>(*this, stream);
    m_meters.push_back(meter.get());
    return meter;
}

void FakeAudioSystem::hearStream(quint32 stream, float level) {
    std::lock_guard guard(m_mutex);
    for (FakeStreamMeter* meter : m_meters) {
        if (meter->m_stream == stream)
            meter->m_level->add(level, PeakLevel::nowMs());
    }
}

void FakeAudioSystem::endMeter(quint32 stream) {
    std::lock_guard guard(m_mutex);
    for (FakeStreamMeter* meter : m_meters) {
        if (meter->m_stream == stream)
            meter->m_ended = true;
    }
}

QList<quint32> FakeAudioSystem::meteredStreams() const {
    std::lock_guard guard(m_mutex);
    QList<quint32> streams;
    for (const FakeStreamMeter* meter : m_meters)
        streams << meter->m_stream;
    return streams;
}

QList<AudioSystem::PlaybackStream> FakeAudioSystem::playbackStreamsNow() const {
    std::lock_guard guard(m_mutex);
    return m_playbackStreams;
}

void FakeAudioSystem::setStreamVolume(quint32 stream, const QList<quint32>& volume) {
    std::lock_guard guard(m_mutex);
    for (PlaybackStream& playing : m_playbackStreams) {
        if (playing.index == stream)
            playing.volume = volume;
    }
}

void FakeAudioSystem::setHasMicrophone(bool has) {
    std::lock_guard guard(m_mutex);
    m_hasMicrophone = has;
}

void FakeAudioSystem::setServerError(const QString& sentence) {
    std::lock_guard guard(m_mutex);
    m_serverError = sentence;
}

void FakeAudioSystem::setMuted(bool muted) {
    std::lock_guard guard(m_mutex);
    m_muted = muted;
}

bool FakeAudioSystem::muted() const {
    std::lock_guard guard(m_mutex);
    return m_muted;
}

void FakeAudioSystem::play(const std::vector<qint16>& samples) {
    std::lock_guard guard(m_mutex);
    for (FakeRecording* recording : m_recordings) {
        if (recording->m_handlers.samples)
            recording->m_handlers.samples(samples.data(), qsizetype(samples.size()));
    }
}

void FakeAudioSystem::endRecordings() {
    std::lock_guard guard(m_mutex);
    for (FakeRecording* recording : m_recordings) {
        auto ended = recording->m_handlers.ended;
        if (recording->m_handlers.context && ended)
            QMetaObject::invokeMethod(
                recording->m_handlers.context,
                [ended] { ended(PlatformError{QStringLiteral("The microphone stopped: the sound server ended the recording.")}); },
                Qt::QueuedConnection);
    }
}

int FakeAudioSystem::openRecordings() const {
    std::lock_guard guard(m_mutex);
    return int(m_recordings.size());
}

QStringList FakeAudioSystem::calls() const {
    std::lock_guard guard(m_mutex);
    return m_calls;
}

} // namespace talvorn::platform
