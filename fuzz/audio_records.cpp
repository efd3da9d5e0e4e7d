// The sound records TALVORN reads back: the preferred devices, the per-app volume levels and the
// journal of stream volumes to put back, and the sound server's device descriptions. Whatever the
// bytes, reading never writes, what is kept follows the records' rules, and what is written reads back.
#include "TALVORN/devices/audio/AppVolumeJournal.h"
#include "TALVORN/devices/audio/AppVolumeMixer.h"
#include "TALVORN/vocabulary/AudioDevicePreferences.h"
#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"
#include "fuzz/FuzzCheck.h"
#include "platform/testing/FakeDefaults.h"

#include <QChar>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

namespace {

// Passes one input to four readers in turn: the preferences, the volume journal, a mixer loading
// from fake defaults, and a snapshot built from the listing that the input is split into. The
// blocks share only the input bytes, so a reader that refuses them skips its own checks and the
// others still run. displayable() spells out the text rule that the snapshot's device texts are
// held to.
bool displayable(const QString& text) {
    const QList<uint> scalars = text.toUcs4();
    if (scalars.size() > talvorn::AudioDeviceSnapshot::displayTextScalars)
        return false;
    for (uint scalar : scalars) {
        const auto category = QChar::category(char32_t(scalar));
        // Format characters include zero-width and text-direction marks, which could hide or
        // reorder what a user reads.
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return false;
    }
    return true;
}

// The bytes as a server listing: each line one device, its fields split by tabs.
talvorn::platform::AudioSystem::ServerDevices listing(const QByteArray& bytes) {
    talvorn::platform::AudioSystem::ServerDevices server;
    quint32 index = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        talvorn::platform::AudioSystem::ServerDevice device;
        // Even lines become outputs and odd lines inputs, so this has to read the index before the
        // next line advances it.
        device.output = (index & 1) == 0;
        device.index = index++;
        QString* texts[] = {&device.name, &device.description, &device.vendor, &device.bus, &device.formFactor,
                            &device.api, &device.activePort};
        // Missing fields stay empty and those past the seventh are dropped: "a\tb" sets only the
        // name and the description.
        for (qsizetype n = 0; n < fields.size() && n < qsizetype(std::size(texts)); ++n)
            *texts[n] = QString::fromUtf8(fields[n]);
        // Both numbers come from the line's length, tabs included: 20 bytes give 2 channels and
        // 20000 Hz, an empty line gives 0 and 0.
        device.channels = int(line.size() % 9);
        device.sampleRate = quint32(line.size()) * 1000;
        server.devices.push_back(device);
    }
    if (!server.devices.isEmpty()) {
        server.defaultSink = server.devices.first().name;
        // With an odd number of lines the last device is an output, so the default source can also
        // name a device of the wrong direction.
        server.defaultSource = server.devices.last().name;
    }
    return server;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto preferences = talvorn::AudioDevicePreferences::fromJson(bytes)) {
        require(preferences->isValid(), "read preferences are valid", bytes);
        // Both sides are optionals, so a second decode that fails counts as a mismatch too.
        require(talvorn::AudioDevicePreferences::fromJson(preferences->toJson()) == preferences,
                "written preferences read back unchanged", bytes);
    }

    if (const auto entries = talvorn::AppVolumeJournal::decode(bytes)) {
        require(talvorn::AppVolumeJournal::decode(talvorn::AppVolumeJournal::encode(*entries)) == entries,
                "a written journal reads back unchanged", bytes);
    }

    talvorn::platform::FakeDefaults defaults;
    (void)defaults.setValue(talvorn::AppVolumeMixer::key, bytes);
    {
        // No engine: only the loading runs.
        talvorn::AppVolumeMixer mixer(nullptr, &defaults);
        for (auto it = mixer.levels().begin(); it != mixer.levels().end(); ++it) {
            // NaN fails both comparisons, so it is caught here as well.
            require(it.value() >= 0.0f && it.value() <= 2.0f, "loaded levels lie in 0 … 2", bytes);
            // The limit counts UTF-8 bytes, not characters: "é" takes two.
            require(!it.key().isEmpty() && it.key().toUtf8().size() <= talvorn::AppVolumeMixer::maxKeyBytes,
                    "loaded keys are usable", bytes);
            // The system reuses process numbers, so a level stored under one could reach an
            // unrelated app.
            require(!it.key().startsWith(QLatin1String("pid.")), "process numbers are never loaded", bytes);
        }
    }
    // The mixer is already destroyed here, so a write from its destructor would show up too.
    require(defaults.data(talvorn::AppVolumeMixer::key) == bytes, "loading never writes", bytes);

    if (const auto snapshot = talvorn::AudioDeviceSnapshot::fromServer(listing(bytes))) {
        require(snapshot->devices.size() <= talvorn::AudioDeviceSnapshot::maxDevices, "at most 128 devices", bytes);
        for (const talvorn::AudioDeviceRecord& device : snapshot->devices) {
            require(displayable(device.name) && displayable(device.manufacturer) && displayable(device.transport),
                    "device texts are safe to show", bytes);
            require(talvorn::audioIdentityUsable(device.uid), "device ids are usable", bytes);
        }
    }
    return 0;
}
