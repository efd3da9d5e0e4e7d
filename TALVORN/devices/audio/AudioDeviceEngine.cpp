/*
 * Runs audio device reads and default-device switches off the calling thread and hands each
 * outcome back as a future. Both public operations queue a task on a one-thread pool, and the task
 * calls a static function holding the actual steps. A switch reads the devices, compares them with
 * what the caller last saw, writes, then reads again so that the result can be checked. Failures
 * and cancellations travel as error values inside the future.
 */
#include "TALVORN/devices/audio/AudioDeviceEngine.h"

#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

std::unexpected<AudioDeviceError> fail(AudioDeviceError::Kind kind) {
    return std::unexpected(AudioDeviceError::of(kind));
}

} // namespace

// False when the read after the write failed, since nothing then proves the switch. Otherwise the
// role's default must equal the requested identity.
bool AudioRouteResult::confirmed() const {
    if (!snapshot)
        return false;
    const std::optional<AudioRouteIdentity> current = snapshot->defaultOf(role);
    return current && *current == requested;
}

AudioDeviceEngine::AudioDeviceEngine(std::shared_ptr<AudioHardwareAccess> hardware)
    : m_hardware(std::move(hardware)) {
    // One thread keeps tasks in order, so a read never overlaps a switch queued on the same
    // engine.
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("audio devices"));
}

AudioDeviceEngine::~AudioDeviceEngine() {
    // Blocks until queued and running tasks end. It requests no stop itself; that is up to the
    // holder of the stop source.
    m_pool.waitForDone();
}

QFuture<std::expected<AudioDeviceSnapshot, AudioDeviceError>> AudioDeviceEngine::snapshot(std::stop_token stop) {
    return QtConcurrent::run(&m_pool, [hardware = m_hardware, stop] { return readSnapshot(*hardware, stop); });
}

QFuture<std::expected<AudioRouteResult, AudioDeviceError>>
AudioDeviceEngine::setDefault(AudioDeviceRecord device, AudioDeviceRole role, AudioRouteIdentity expected,
                              std::stop_token stop) {
    return QtConcurrent::run(&m_pool, [hardware = m_hardware, device = std::move(device), role,
                                       expected = std::move(expected), stop] {
        return changeDefault(*hardware, device, role, expected, stop);
    });
}

std::expected<AudioDeviceSnapshot, AudioDeviceError> AudioDeviceEngine::readSnapshot(AudioHardwareAccess& hardware,
                                                                                     const std::stop_token& stop) {
    if (stop.stop_requested())
        return fail(AudioDeviceError::Kind::cancelled);
    auto snapshot = hardware.snapshot();
    if (!snapshot)
        return std::unexpected(snapshot.error());
    // A stop that arrived during the read discards the finished snapshot.
    if (stop.stop_requested())
        return fail(AudioDeviceError::Kind::cancelled);
    return snapshot;
}

std::expected<AudioRouteResult, AudioDeviceError>
AudioDeviceEngine::changeDefault(AudioHardwareAccess& hardware, const AudioDeviceRecord& device, AudioDeviceRole role,
                                 const AudioRouteIdentity& expected, const std::stop_token& stop) {
    if (stop.stop_requested())
        return fail(AudioDeviceError::Kind::cancelled);
    auto before = hardware.snapshot();
    if (!before)
        return std::unexpected(before.error());
    // Every write is checked against what the user saw: the same default, the same device.
    const std::optional<AudioRouteIdentity> current = before->defaultOf(role);
    if (!current || *current != expected)
        return fail(AudioDeviceError::Kind::changed);
    const auto listed = std::count_if(before->devices.cbegin(), before->devices.cend(),
                                      [&](const AudioDeviceRecord& r) { return r.uid == device.uid; });
    // The lookup below goes by UID alone, so it needs exactly one match: 0 means the device has
    // gone, 2 that the UID is ambiguous.
    if (listed != 1)
        return fail(AudioDeviceError::Kind::changed);
    const std::optional<AudioDeviceRecord> record = before->device(device.uid);
    // A known UID under another object ID, say 57 instead of 41, is refused as changed.
    if (!record || record->objectID != device.objectID)
        return fail(AudioDeviceError::Kind::changed);
    if (!record->canServe(role) || !before->canChange(role))
        return fail(AudioDeviceError::Kind::unsupported);
    const AudioRouteIdentity identity{record->objectID, record->uid};
    // Already the default: succeeds without a write, and the first snapshot lets confirmed() hold.
    if (identity == expected)
        return AudioRouteResult{role, identity, record->name, std::move(*before)};
    // Asks for the default once more right before writing, to catch a switch made elsewhere since
    // the snapshot.
    auto fresh = hardware.defaultDevice(role == AudioDeviceRole::input ? AudioHardwareAccess::Route::input
                                                                       : AudioHardwareAccess::Route::output);
    if (!fresh)
        return std::unexpected(fresh.error());
    if (*fresh != expected)
        return fail(AudioDeviceError::Kind::changed);
    if (stop.stop_requested())
        return fail(AudioDeviceError::Kind::cancelled);
    if (auto written = hardware.setDefault(role, record->objectID); !written)
        return std::unexpected(written.error());
    // Past the write a cancellation changes nothing: the result says what the server did.
    auto after = hardware.snapshot();
    // A failed second read is no error, because the write was accepted; the snapshot stays empty
    // and confirmed() returns false.
    return AudioRouteResult{role, identity, record->name,
                            after ? std::optional<AudioDeviceSnapshot>(std::move(*after)) : std::nullopt};
}

} // namespace talvorn
