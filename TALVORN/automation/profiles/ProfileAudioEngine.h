#pragma once

#include "TALVORN/automation/profiles/TalvornProfile.h"
#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThreadPool>
#include <memory>
#include <variant>

namespace talvorn {

// Why a profile's audio step failed: a profile failure or the device layer's own.
using ProfileAudioFailure = std::variant<TalvornProfileError, AudioDeviceError>;
QString failureText(const ProfileAudioFailure& failure);

// What restoring came to: the changes still held, and one message per change handled, last first.
struct ProfileRestoration {
    int stillHeld = 0;
    QStringList messages;
    friend bool operator==(const ProfileRestoration&, const ProfileRestoration&) = default;
};

// What the profile controller asks of the audio side; every call runs off the main thread, one at a
// time, and its future is finished on the engine's thread.
class ProfileAudioOperating {
public:
    virtual ~ProfileAudioOperating() = default;
    virtual QFuture<std::expected<AudioDeviceSnapshot, AudioDeviceError>> readDevices() = 0;
    virtual QFuture<std::expected<ProfileAudioPreview, ProfileAudioFailure>> preview(TalvornProfile profile) = 0;
    virtual QFuture<std::expected<void, ProfileAudioFailure>> apply(ProfileAudioPreview preview) = 0;
    virtual QFuture<ProfileRestoration> restore() = 0;
    virtual QFuture<void> reconcile(AudioDeviceSnapshot snapshot) = 0;
    virtual QFuture<void> releaseLeases() = 0;
};

// The one component that switches the default output and input for a profile. Each route it switched
// is a lease; restoring touches only a route that still is what the profile set, so a device the user
// or another program chose since stays. Nothing of it is saved: after an unexpected exit the routes
// stay where they are.
class ProfileAudioEngine final : public ProfileAudioOperating {
public:
    struct Lease {
        ProfileAudioChange change;
        // Readings that began at or after this may show the route was taken over; none while the switch
        // is not confirmed.
        std::optional<QDateTime> observedAfter;
        friend bool operator==(const Lease&, const Lease&) = default;
    };

    explicit ProfileAudioEngine(std::shared_ptr<AudioHardwareAccess> hardware);
    ~ProfileAudioEngine() override;

    QFuture<std::expected<AudioDeviceSnapshot, AudioDeviceError>> readDevices() override;
    QFuture<std::expected<ProfileAudioPreview, ProfileAudioFailure>> preview(TalvornProfile profile) override;
    QFuture<std::expected<void, ProfileAudioFailure>> apply(ProfileAudioPreview preview) override;
    QFuture<ProfileRestoration> restore() override;
    QFuture<void> reconcile(AudioDeviceSnapshot snapshot) override;
    QFuture<void> releaseLeases() override;

    // The same work on the calling thread, for the engine's own thread and for tests.
    std::expected<ProfileAudioPreview, ProfileAudioFailure> previewNow(const TalvornProfile& profile);
    std::expected<void, ProfileAudioFailure> applyNow(const ProfileAudioPreview& preview);
    ProfileRestoration restoreNow();
    void reconcileNow(const AudioDeviceSnapshot& snapshot);
    void releaseNow();
    QList<Lease> leases() const;

private:
    std::shared_ptr<AudioHardwareAccess> m_hardware;
    // Touched on the engine's thread; the lock lets tests look between the calls.
    mutable QMutex m_lock;
    QList<Lease> m_leases;
    QThreadPool m_pool;
};

} // namespace talvorn
