/*
 * Switches the default output and input to a profile's devices and later puts them back. The usual
 * path is preview, which works out the changes from a device reading, then apply, which checks
 * them again and switches them one by one, then restore. Each switch is kept in m_leases, and
 * while a lease is held preview and apply answer busy. The calls that return a future queue their
 * work on a one-thread pool, so a step starts only after the one before it has finished. A failed
 * apply undoes nothing itself: its leases wait for restore.
 */
#include "TALVORN/automation/profiles/ProfileAudioEngine.h"

#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace talvorn {
namespace {

using Route = AudioHardwareAccess::Route;

Route routeOf(AudioDeviceRole role) {
    return role == AudioDeviceRole::input ? Route::input : Route::output;
}

QString roleLabel(AudioDeviceRole role) {
    return role == AudioDeviceRole::input ? QStringLiteral("Input") : QStringLiteral("Output");
}

// Two records are one device only when both the server's number and its name agree.
bool sameDevice(const AudioRouteIdentity& identity, const AudioDeviceRecord& record) {
    return identity.objectID == record.objectID && identity.uid == record.uid;
}

bool sameDevice(const AudioDeviceRecord& a, const AudioDeviceRecord& b) {
    return a.objectID == b.objectID && a.uid == b.uid;
}

// The one device of the reading that carries `uid`; none when none or several do.
std::optional<AudioDeviceRecord> onlyDevice(const AudioDeviceSnapshot& snapshot, const QString& uid) {
    // The loop runs on after a match, because a second device with the same uid makes the choice
    // ambiguous and must give none rather than the first one.
    std::optional<AudioDeviceRecord> found;
    for (const AudioDeviceRecord& device : snapshot.devices) {
        if (device.uid != uid)
            continue;
        if (found)
            return std::nullopt;
        found = device;
    }
    return found;
}

std::unexpected<ProfileAudioFailure> failed(TalvornProfileError error) {
    return std::unexpected(ProfileAudioFailure{error});
}

std::unexpected<ProfileAudioFailure> failed(const AudioDeviceError& error) {
    return std::unexpected(ProfileAudioFailure{error});
}

// What the profile would change for `role` in `snapshot`; none when it names no device for it.
std::expected<std::optional<ProfileAudioChange>, TalvornProfileError>
changeFor(AudioDeviceRole role, const TalvornProfile& profile, const AudioDeviceSnapshot& snapshot) {
    // An inner none means there is nothing to do for this role; each reason not to go ahead comes
    // back as the error instead.
    const std::optional<AudioPreferredDevice>& preferred = profile.device(role);
    if (!preferred)
        return std::nullopt;
    const auto unavailable = std::unexpected(TalvornProfileError::unavailable);
    if (!snapshot.canChange(role))
        return unavailable;
    // The current default has to be listed and usable as well, because it becomes `before`, the
    // device that restoring goes back to. An object number of 0 counts as no default.
    const std::optional<AudioRouteIdentity> current = snapshot.defaultOf(role);
    if (!current || current->objectID == 0)
        return unavailable;
    const auto before = std::find_if(snapshot.devices.begin(), snapshot.devices.end(),
                                     [&](const AudioDeviceRecord& device) { return sameDevice(*current, device); });
    if (before == snapshot.devices.end() || !before->canServe(role))
        return unavailable;
    const std::optional<AudioDeviceRecord> target = onlyDevice(snapshot, preferred->uid);
    if (!target || !target->canServe(role))
        return unavailable;
    // `before` and `target` are the same device when the profile names the current default;
    // applyNow then skips the change.
    return ProfileAudioChange{role, *before, *target};
}

} // namespace

QString failureText(const ProfileAudioFailure& failure) {
    if (const auto* profile = std::get_if<TalvornProfileError>(&failure))
        return errorDescription(*profile);
    return std::get<AudioDeviceError>(failure).errorDescription();
}

ProfileAudioEngine::ProfileAudioEngine(std::shared_ptr<AudioHardwareAccess> hardware)
    : m_hardware(std::move(hardware)) {
    // One thread makes the pool a queue. With more, two applies could both find no lease and
    // switch the same route at once.
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("profile audio"));
}

// Queued tasks use `this`, so they must end before the members go away. The destroying thread
// blocks here until the queue is empty.
ProfileAudioEngine::~ProfileAudioEngine() {
    m_pool.waitForDone();
}

QFuture<std::expected<AudioDeviceSnapshot, AudioDeviceError>> ProfileAudioEngine::readDevices() {
    // Needs only the hardware, so the task keeps its own share of it instead of using `this`.
    return QtConcurrent::run(&m_pool, [hardware = m_hardware] { return hardware->snapshot(); });
}

QFuture<std::expected<ProfileAudioPreview, ProfileAudioFailure>> ProfileAudioEngine::preview(TalvornProfile profile) {
    return QtConcurrent::run(&m_pool, [this, profile = std::move(profile)] { return previewNow(profile); });
}

QFuture<std::expected<void, ProfileAudioFailure>> ProfileAudioEngine::apply(ProfileAudioPreview preview) {
    return QtConcurrent::run(&m_pool, [this, preview = std::move(preview)] { return applyNow(preview); });
}

QFuture<ProfileRestoration> ProfileAudioEngine::restore() {
    return QtConcurrent::run(&m_pool, [this] { return restoreNow(); });
}

QFuture<void> ProfileAudioEngine::reconcile(AudioDeviceSnapshot snapshot) {
    return QtConcurrent::run(&m_pool, [this, snapshot = std::move(snapshot)] { reconcileNow(snapshot); });
}

QFuture<void> ProfileAudioEngine::releaseLeases() {
    return QtConcurrent::run(&m_pool, [this] { releaseNow(); });
}

// Hands out a copy, so a caller can go through the leases without holding the lock during hardware
// calls.
QList<ProfileAudioEngine::Lease> ProfileAudioEngine::leases() const {
    const QMutexLocker locked(&m_lock);
    return m_leases;
}

std::expected<ProfileAudioPreview, ProfileAudioFailure> ProfileAudioEngine::previewNow(const TalvornProfile& profile) {
    if (!profile.isValid())
        return failed(TalvornProfileError::changed);
    if (!leases().isEmpty())
        return failed(TalvornProfileError::busy);
    ProfileAudioPreview preview{profile, {}};
    // A profile that only keeps the computer awake gets a preview without changes, and no device
    // is read.
    if (!profile.usesAudio())
        return preview;
    const auto snapshot = m_hardware->snapshot();
    if (!snapshot)
        return failed(snapshot.error());
    // Output comes before input; applyNow keeps this order and restoreNow reverses it. One role
    // that cannot be served fails the whole preview.
    for (const AudioDeviceRole role : {AudioDeviceRole::output, AudioDeviceRole::input}) {
        const auto change = changeFor(role, profile, *snapshot);
        if (!change)
            return failed(change.error());
        if (*change)
            preview.changes.push_back(**change);
    }
    return preview;
}

std::expected<void, ProfileAudioFailure> ProfileAudioEngine::applyNow(const ProfileAudioPreview& preview) {
    // Asked again here, since another apply may have run between the preview and this call.
    if (!leases().isEmpty())
        return failed(TalvornProfileError::busy);
    if (preview.changes.isEmpty())
        return {};
    const auto snapshot = m_hardware->snapshot();
    if (!snapshot)
        return failed(snapshot.error());
    // Everything is checked against one reading before any route is touched.
    for (const ProfileAudioChange& change : preview.changes) {
        // The reading must still match the preview. A target that was unplugged and came back with
        // the same uid but a new object number, say 41 and then 57, is refused as changed.
        const std::optional<AudioRouteIdentity> current = snapshot->defaultOf(change.role);
        const std::optional<AudioDeviceRecord> target = onlyDevice(*snapshot, change.target.uid);
        if (!current || !sameDevice(*current, change.before) || !snapshot->canChange(change.role) || !target ||
            !sameDevice(*target, change.target) || !target->canServe(change.role))
            return failed(TalvornProfileError::changed);
    }
    for (const ProfileAudioChange& change : preview.changes) {
        // The route is already on its target: no switch, so no lease, and restoring will leave it
        // alone.
        if (sameDevice(change.before, change.target))
            continue;
        // Read once more right before the switch, because the snapshot may be out of date by now,
        // above all for the second route.
        const auto live = m_hardware->defaultDevice(routeOf(change.role));
        if (!live)
            return failed(live.error());
        if (!sameDevice(*live, change.before))
            return failed(TalvornProfileError::changed);
        // Recorded before the switch, so a switch that fails halfway is still put back.
        {
            const QMutexLocker locked(&m_lock);
            m_leases.push_back(Lease{change, std::nullopt});
        }
        // From here on a failure returns with this lease, and that of a route switched before it,
        // still held. The routes go back only when restore runs.
        if (auto set = m_hardware->setDefault(change.role, change.target.objectID); !set)
            return failed(set.error());
        // Success from setDefault is not taken as proof: the route is read back, and any device
        // but the target there is reported as unconfirmed.
        const auto confirmed = m_hardware->defaultDevice(routeOf(change.role));
        if (!confirmed)
            return failed(confirmed.error());
        if (!sameDevice(*confirmed, change.target))
            return failed(TalvornProfileError::unconfirmed);
        const QMutexLocker locked(&m_lock);
        // back() is the lease pushed above, since nothing else on this one thread can add another
        // meanwhile. The time is taken after the confirming read, so an older reading that still
        // shows the previous device cannot make reconcileNow drop the lease.
        m_leases.back().observedAfter = QDateTime::currentDateTime();
    }
    return {};
}

ProfileRestoration ProfileAudioEngine::restoreNow() {
    const QList<Lease> held = leases();
    ProfileRestoration restoration;
    QList<Lease> kept;
    // Walking backwards goes with the prepend in `fail`: if output and input both fail, input is
    // kept first and output is put in front of it, which gives the old order again.
    for (qsizetype index = held.size() - 1; index >= 0; --index) {
        const ProfileAudioChange& change = held[index].change;
        const QString label = roleLabel(change.role);
        // A lease that ends with a failure stays, to be tried again.
        const auto fail = [&](const QString& reason) {
            kept.prepend(held[index]);
            restoration.messages.push_back(label + QStringLiteral(" could not be restored. ") + reason);
        };
        // This is not a failure: the lease is left out of `kept` and so is dropped, because
        // putting `before` back would undo a later choice.
        const auto overtaken = [&] { restoration.messages.push_back(label + QStringLiteral(": a later route was preserved.")); };
        const QString unavailable = errorDescription(TalvornProfileError::unavailable);

        // Each lease gets a fresh reading, as restoring the previous one took time and changed a
        // default.
        const auto snapshot = m_hardware->snapshot();
        if (!snapshot) {
            fail(snapshot.error().errorDescription());
            continue;
        }
        const std::optional<AudioRouteIdentity> current = snapshot->defaultOf(change.role);
        if (!current) {
            fail(unavailable);
            continue;
        }
        if (!sameDevice(*current, change.target)) {
            overtaken();
            continue;
        }
        if (!snapshot->canChange(change.role)) {
            fail(unavailable);
            continue;
        }
        // The uid finds the device, and the object number must agree too; otherwise it is not the
        // device that was replaced, and the lease is kept.
        const std::optional<AudioDeviceRecord> before = snapshot->device(change.before.uid);
        if (!before || before->objectID != change.before.objectID || !before->canServe(change.role)) {
            fail(unavailable);
            continue;
        }
        // Narrows the gap between the snapshot and the switch, in which someone could choose
        // another device.
        const auto live = m_hardware->defaultDevice(routeOf(change.role));
        if (!live) {
            fail(live.error().errorDescription());
            continue;
        }
        if (!sameDevice(*live, change.target)) {
            overtaken();
            continue;
        }
        if (auto set = m_hardware->setDefault(change.role, change.before.objectID); !set) {
            fail(set.error().errorDescription());
            continue;
        }
        // A failed or different read-back keeps the lease even though setDefault succeeded. The
        // next try looks at the route afresh and counts it as overtaken if it no longer is the
        // target.
        const auto after = m_hardware->defaultDevice(routeOf(change.role));
        if (!after) {
            fail(after.error().errorDescription());
            continue;
        }
        if (!sameDevice(*after, change.before)) {
            fail(errorDescription(TalvornProfileError::unconfirmed));
            continue;
        }
        restoration.messages.push_back(label + QStringLiteral(": restored ") +
                                       audioDisplayText(before->name, before->uid) + QLatin1Char('.'));
    }
    const QMutexLocker locked(&m_lock);
    // Replacing the whole list loses nothing, because no queued task can add a lease while this
    // one runs.
    m_leases = kept;
    restoration.stillHeld = int(kept.size());
    return restoration;
}

void ProfileAudioEngine::reconcileNow(const AudioDeviceSnapshot& snapshot) {
    const QMutexLocker locked(&m_lock);
    // Drops a lease only when a late enough reading names another device for its role. With a
    // switch confirmed at 10:00:05, a reading dated 10:00:03 is ignored, while one of 10:00:06
    // showing another device ends the lease. An unconfirmed lease has no time and stays, as does
    // one whose role has no default in the reading.
    m_leases.removeIf([&](const Lease& lease) {
        const std::optional<AudioRouteIdentity> current = snapshot.defaultOf(lease.change.role);
        return lease.observedAfter && snapshot.date >= *lease.observedAfter && current &&
               !sameDevice(*current, lease.change.target);
    });
}

// Forgets the leases without touching a route: the profile's devices stay the defaults, and a
// later restore finds nothing to do.
void ProfileAudioEngine::releaseNow() {
    const QMutexLocker locked(&m_lock);
    m_leases.clear();
}

} // namespace talvorn
