#pragma once

#include "TALVORN/devices/audio/AppVolumeJournal.h"
#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"
#include "platform/audio/AudioSystem.h"

#include <QList>
#include <QString>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

// One application's own volume: its playing streams set to their volume as they were, scaled by a
// gain. The sound server gives every stream a volume of its own, so nothing is rerouted or copied;
// the tap only remembers what each stream had and writes it back when it stops.
//
// Threads: used on the per-app volume engine's thread only (every call asks the server).
class AppVolumeTap final {
public:
    static constexpr float maxGain = 2.0f;
    // A stream volume that differs from ours by this little is still ours (a server may round).
    static constexpr quint32 volumeTolerance = 64;

    // What a tap needs to read a stream's volume from before it was first changed: the change a
    // previous tap of the same application left with the server (which gives the next stream the
    // last volume it saw), else none.
    using Remembered = std::function<std::optional<AppVolumeStreamChange>(const QString& bundleID,
                                                                         const QList<quint32>& volume)>;

    AppVolumeTap(QString bundleID, QList<quint32> processes, float gain, double created);

    const QString& bundleID() const { return m_bundleID; }
    const QList<quint32>& processes() const { return m_processes; }
    float gain() const { return m_gain; }
    double created() const { return m_created; }
    // Refresh checks that found our volume still in place; 0 until the first.
    quint64 ticks() const { return m_ticks; }
    quint64 seenTicks = 0;

    // Records each stream's volume, journals it, then writes it scaled by the gain. A stream whose
    // volume the server does not let change fails the start ("creating the app's sound tap").
    std::expected<void, AudioDeviceError> start(platform::AudioSystem& audio,
                                                const QList<platform::AudioSystem::PlaybackStream>& streams,
                                                AppVolumeJournal& journal, const Remembered& remembered = {});
    // Writes the new gain over every stream the tap changed.
    std::expected<void, AudioDeviceError> setGain(float gain, platform::AudioSystem& audio, AppVolumeJournal& journal);
    // A refresh's look at the streams: a tick when every one of ours still there shows our volume.
    void observe(const QList<platform::AudioSystem::PlaybackStream>& streams);
    // Writes back the original of every stream that still shows our volume (a stream another program
    // set meanwhile keeps that program's value) and forgets them all; harmless when nothing is changed.
    // `streams` null: they could not be read, so every original is written and only those written are
    // forgotten by the journal. Answers the changes of streams that ended meanwhile, still journalled.
    QList<AppVolumeStreamChange> stop(platform::AudioSystem& audio, const QList<platform::AudioSystem::PlaybackStream>* streams,
              AppVolumeJournal& journal);
    // The changes standing now, in stream order.
    const QList<AppVolumeStreamChange>& changes() const { return m_changes; }

    // The gain as the server's volume factor (its cubic scale: 2.0 plays at about 126 %).
    static quint32 volumeFactor(float gain);
    static QList<quint32> scaled(const QList<quint32>& original, float gain);
    static bool sameVolume(const QList<quint32>& a, const QList<quint32>& b);
    // The gain clamped to 0 … 2, not-a-number as 0.
    static float clampedGain(float gain);

private:
    std::expected<void, AudioDeviceError> write(const AppVolumeStreamChange& change, platform::AudioSystem& audio,
                                                AppVolumeJournal& journal);

    QString m_bundleID;
    QList<quint32> m_processes;
    float m_gain = 1.0f;
    double m_created = 0;
    quint64 m_ticks = 0;
    QList<AppVolumeStreamChange> m_changes;
};

} // namespace talvorn
