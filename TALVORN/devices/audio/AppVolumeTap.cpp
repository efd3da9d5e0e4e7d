/*
 * Changes the volume of one application's playback streams by a gain and puts it back later. A tap
 * holds a list of stream indexes and, in m_changes, the original and scaled volume of the streams
 * it touched. start fills that list, setGain rescales from the originals, observe counts the
 * checks that found the scaled volumes in place, and stop writes the originals back. New volumes
 * go through write, which pairs the server call with a journal note. Nothing is restored on
 * destruction, so the owner must call stop first.
 */
#include "TALVORN/devices/audio/AppVolumeTap.h"

#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// The pointer leads into the caller's list, so it is valid while that list lives unchanged. Null
// means no stream has this index.
const platform::AudioSystem::PlaybackStream* findStream(const QList<platform::AudioSystem::PlaybackStream>& streams,
                                                        quint32 index) {
    const auto found = std::ranges::find(streams, index, &platform::AudioSystem::PlaybackStream::index);
    return found == streams.end() ? nullptr : &*found;
}

// The server's largest volume (its PA_VOLUME_MAX).
constexpr quint64 maxServerVolume = 0x7fff'ffffu;

} // namespace

// Nothing reaches the server here; the volumes change when start is called.
AppVolumeTap::AppVolumeTap(QString bundleID, QList<quint32> processes, float gain, double created)
    : m_bundleID(std::move(bundleID))
    , m_processes(std::move(processes))
    , m_gain(clampedGain(gain))
    , m_created(created) {}

// Not-a-number is tested first because std::clamp compares with it in vain and would hand it on,
// and lround has no defined result for it.
float AppVolumeTap::clampedGain(float gain) {
    if (std::isnan(gain))
        return 0.0f;
    return std::clamp(gain, 0.0f, maxGain);
}

// The server's scale is cubic, so the factor is the cube root of the gain. A gain of 0.125 has the
// cube root 0.5 and gives half of normalVolume; 1.0 gives normalVolume itself.
quint32 AppVolumeTap::volumeFactor(float gain) {
    return quint32(std::lround(std::cbrt(double(clampedGain(gain))) * double(platform::AudioSystem::normalVolume)));
}

QList<quint32> AppVolumeTap::scaled(const QList<quint32>& original, float gain) {
    const quint64 factor = volumeFactor(gain);
    QList<quint32> volume;
    volume.reserve(original.size());
    for (quint32 channel : original) {
        // The product is formed in 64 bits because a 32-bit one could overflow. Adding half the
        // divisor rounds to the nearest step instead of down, and a gain of 1.0 gives the channel
        // back unchanged.
        const quint64 value = (quint64(channel) * factor + platform::AudioSystem::normalVolume / 2) /
                              platform::AudioSystem::normalVolume;
        // The limit also keeps the value within 32 bits, so the cast cannot cut it.
        volume.push_back(quint32(std::min(value, maxServerVolume)));
    }
    return volume;
}

// Compared channel by channel, with the smaller taken from the larger since unsigned values would
// wrap below zero. With the tolerance of 64, 1000 and 1064 match while 1000 and 1065 do not.
bool AppVolumeTap::sameVolume(const QList<quint32>& a, const QList<quint32>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype n = 0; n < a.size(); ++n) {
        if ((a[n] > b[n] ? a[n] - b[n] : b[n] - a[n]) > volumeTolerance)
            return false;
    }
    return true;
}

std::expected<void, AudioDeviceError> AppVolumeTap::write(const AppVolumeStreamChange& change,
                                                          platform::AudioSystem& audio, AppVolumeJournal& journal) {
    // Journalled first: a crash between the two leaves a note that the next start checks against the
    // stream, never a changed stream without one.
    if (!journal.record(change)) {
        AudioDeviceError error = AudioDeviceError::system(QStringLiteral("creating the app's sound tap"), -1);
        error.serverMessage = QStringLiteral("TALVORN could not note the volume it is about to change, so it left it as it is.");
        return std::unexpected(error);
    }
    if (auto written = audio.setPlaybackVolume(change.stream, change.ours, platform::AudioSystem::defaultTimeout);
        !written) {
        journal.forget(change.stream);
        AudioDeviceError error = AudioDeviceError::system(QStringLiteral("starting playback"), -1);
        error.serverMessage = written.error().message;
        return std::unexpected(error);
    }
    return {};
}

// m_processes is matched against stream indexes here, and an index no longer listed is passed
// over. The first failure ends the start, but the streams changed until then stay in m_changes, so
// a following stop can put them back.
std::expected<void, AudioDeviceError> AppVolumeTap::start(platform::AudioSystem& audio,
                                                          const QList<platform::AudioSystem::PlaybackStream>& streams,
                                                          AppVolumeJournal& journal, const Remembered& remembered) {
    for (quint32 index : m_processes) {
        const platform::AudioSystem::PlaybackStream* stream = findStream(streams, index);
        if (!stream)
            continue;
        if (!stream->volumeWritable || stream->volume.isEmpty()) {
            AudioDeviceError error = AudioDeviceError::system(QStringLiteral("creating the app's sound tap"), -1);
            error.serverMessage = QStringLiteral("The sound server does not let the volume of its stream be changed.");
            return std::unexpected(error);
        }
        // The volume shown now counts as the original unless one of the two checks below finds
        // that it is a scaled one.
        AppVolumeStreamChange change{index, m_bundleID, stream->volume, {}, stream->restoreKey};
        if (const std::optional<AppVolumeStreamChange> earlier = journal.entry(index);
            earlier && sameVolume(earlier->ours, stream->volume)) {
            // The stream still carries an earlier scaled volume, so the journalled original is
            // used. Otherwise gains would pile up: 1000 at gain 0.125 becomes 500, and a new tap
            // at the same gain would make it 250.
            change.original = earlier->original;
        } else if (remembered) {
            // A new stream may have inherited a scaled volume from one that ended, which the
            // journal does not list under the new index.
            if (const std::optional<AppVolumeStreamChange> last = remembered(m_bundleID, stream->volume))
                change.original = last->original;
        }
        change.ours = scaled(change.original, m_gain);
        if (auto written = write(change, audio, journal); !written)
            return written;
        m_changes.push_back(change);
    }
    return {};
}

// Each volume is scaled from the original, not from the last scaled value, so moving the gain back
// and forth adds up no rounding. An entry is replaced after its write succeeded, so it holds the
// last volume the server accepted.
std::expected<void, AudioDeviceError> AppVolumeTap::setGain(float gain, platform::AudioSystem& audio,
                                                            AppVolumeJournal& journal) {
    m_gain = clampedGain(gain);
    for (AppVolumeStreamChange& change : m_changes) {
        AppVolumeStreamChange next = change;
        next.ours = scaled(change.original, m_gain);
        if (auto written = write(next, audio, journal); !written)
            return written;
        change = next;
    }
    return {};
}

void AppVolumeTap::observe(const QList<platform::AudioSystem::PlaybackStream>& streams) {
    bool inPlace = !m_changes.isEmpty();
    for (const AppVolumeStreamChange& change : m_changes) {
        // A stream that ended is no sign of anything: the refresh makes a new tap for what remains.
        if (const platform::AudioSystem::PlaybackStream* stream = findStream(streams, change.stream);
            stream && !sameVolume(stream->volume, change.ours))
            inPlace = false;
    }
    // One call adds one tick at most, however many streams there are, and none while nothing is
    // changed.
    if (inPlace)
        ++m_ticks;
}

QList<AppVolumeStreamChange> AppVolumeTap::stop(platform::AudioSystem& audio,
                                               const QList<platform::AudioSystem::PlaybackStream>* streams,
                                               AppVolumeJournal& journal) {
    QList<AppVolumeStreamChange> ended;
    for (const AppVolumeStreamChange& change : m_changes) {
        const platform::AudioSystem::PlaybackStream* stream = streams ? findStream(*streams, change.stream) : nullptr;
        if (streams && !stream) {
            // It ended at our value, which the server may now give the application's next stream.
            ended.push_back(change);
            continue;
        }
        // Without a list nothing can be compared, so the stream counts as ours and its original is
        // written. With one, a stream that shows another volume is left alone and just its note is
        // dropped.
        const bool ours = streams ? stream && sameVolume(stream->volume, change.ours) : true;
        // Not put back (the server went away): the journal keeps it for the next start to check.
        if (ours && !audio.setPlaybackVolume(change.stream, change.original, platform::AudioSystem::defaultTimeout) &&
            !streams)
            continue;
        journal.forget(change.stream);
    }
    // With the list empty, a second stop writes nothing.
    m_changes.clear();
    return ended;
}

} // namespace talvorn
