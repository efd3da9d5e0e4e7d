/*
 * Records a flat acceleration or natural scrolling change as a journal entry, and writes such
 * entries to the devices in either direction. change() stores the flag lists as JSON arrays and
 * flagsOf() reads them back strictly. undo() and reapply() hand writeNow() to the main thread and
 * differ only in its direction, while putBackPointerSetting() calls it directly. writeNow() reads
 * each matching device before it touches it, and its outcome decides whether an entry may be
 * forgotten. adoptLegacy() turns the older dictionaries into the same entries, so both kinds take
 * one path.
 */
#include "TALVORN/devices/input/PointerSettingChange.h"

#include "TALVORN/devices/input/MainThreadCall.h"
#include "TALVORN/devices/input/MouseAcceleration.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/input/PointerDevices.h"

#include <QJsonArray>
#include <QVariantMap>

namespace talvorn {

namespace {

// The profile flag that stands for flat: {adaptive, flat, custom…}.
constexpr qsizetype flatIndex = 1;

QJsonArray valueOf(const QList<quint8>& flags) {
    QJsonArray value;
    for (quint8 flag : flags)
        value.append(int(flag));
    return value;
}

// What the older build stored: a list of 0s and 1s.
std::optional<QList<quint8>> legacyFlags(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<quint8> flags;
    for (const QVariant& item : value.toList()) {
        // One item of another type or outside 0 and 1 rejects the whole list, so a partial profile
        // is never returned. The type has to be LongLong exactly: a bool or a string holding 1 is
        // refused.
        if (item.typeId() != QMetaType::LongLong || item.toLongLong() < 0 || item.toLongLong() > 1)
            return std::nullopt;
        flags.append(quint8(item.toLongLong()));
    }
    // An empty list gets through here; the size checks in adoptLegacy() turn it away.
    return flags;
}

PeerChangeResult answer(PeerChangeResult::Outcome outcome, const QString& sentence = {}) {
    return {outcome, sentence, {}, {}};
}

} // namespace

PointerSettingChange::PointerSettingChange(Setting setting, platform::PointerDevices& devices)
    : m_setting(setting)
    , m_devices(devices) {}

QString PointerSettingChange::kindOf(Setting setting) {
    return setting == Setting::acceleration ? accelerationKind : naturalScrollingKind;
}

PeerChange PointerSettingChange::change(Setting setting, const QString& device, const QList<quint8>& before,
                                        const QList<quint8>& ours) {
    PeerChange change;
    change.peer = PeerChange::inputDevices;
    change.kind = kindOf(setting);
    change.object = device;
    change.before = valueOf(before);
    change.ours = valueOf(ours);
    return change;
}

std::optional<QList<quint8>> PointerSettingChange::flagsOf(const QJsonValue& value) {
    // An empty array counts as no value, so writeNow() never sends a device an empty flag list.
    if (!value.isArray() || value.toArray().isEmpty())
        return std::nullopt;
    QList<quint8> flags;
    for (const QJsonValue& flag : value.toArray()) {
        // toInt(-1) gives -1 for a number that is not whole, so 0.5 fails both comparisons just as
        // 2 does.
        if (!flag.isDouble() || (flag.toInt(-1) != 0 && flag.toInt(-1) != 1))
            return std::nullopt;
        flags.append(quint8(flag.toInt()));
    }
    return flags;
}

QStringList PointerSettingChange::legacyKeys() const {
    if (m_setting == Setting::acceleration)
        return {legacyAccelerationOriginalKey, legacyAccelerationAppliedKey};
    return {legacyNaturalOriginalKey};
}

QList<PeerChange> PointerSettingChange::adoptLegacy(const QString& key, const QVariant& value) const {
    // The applied flag only goes: without the values before there is nothing to put back.
    if (key == legacyAccelerationAppliedKey || value.typeId() != QMetaType::QVariantMap)
        return {};
    QList<PeerChange> adopted;
    const QVariantMap originals = value.toMap();
    for (auto it = originals.cbegin(); it != originals.cend(); ++it) {
        const std::optional<QList<quint8>> before = legacyFlags(it.value());
        // Not a value this program wrote: nothing sound to put back.
        if (!before || (m_setting == Setting::acceleration ? before->size() <= flatIndex : before->size() != 1))
            continue;
        // The dictionary holds only the flags before, so ours is rebuilt: a flat profile for as
        // many flags as the old list has, or {1} for scrolling.
        PeerChange entry = change(m_setting, it.key(), *before,
                                  m_setting == Setting::acceleration ? MouseAcceleration::flatProfile(before->size()) : QList<quint8>{1});
        entry.state = PeerChange::State::applied;
        adopted.append(entry);
    }
    return adopted;
}

PeerChangeResult PointerSettingChange::writeNow(const PeerChange& change, bool undo) {
    const std::optional<QList<quint8>> before = flagsOf(change.before);
    const std::optional<QList<quint8>> ours = flagsOf(change.ours);
    // An entry that cannot be decoded reports done, which lets putBackPointerSetting() drop it
    // instead of trying it again each time.
    if (!before || !ours)
        return answer(PeerChangeResult::Outcome::done);
    const auto list = m_devices.devices();
    if (!list)
        return answer(PeerChangeResult::Outcome::peerAway);
    bool present = false;
    // The loop goes on after a match, because several devices can carry the same name and each one
    // is written.
    for (const platform::PointerDevice& device : *list) {
        // A touchpad keeps the direction the user set for it.
        if (device.name != change.object || (m_setting == Setting::naturalScrolling && device.isTouchpad))
            continue;
        const auto now = m_setting == Setting::acceleration ? m_devices.accelerationProfile(device.id)
                                                            : m_devices.naturalScrolling(device.id);
        // A device whose setting cannot be read, or has no value, does not count as present. If no
        // other device matches, the entry is kept as if it were unplugged.
        if (!now || !*now)
            continue;
        // Set before the comparison, so a device left alone still ends in done. With before {1,
        // 0}, ours {0, 1} and now {0, 0}, undo writes nothing and reports done, while reapply
        // replaces {0, 0} with {0, 1}.
        present = true;
        // A value the user chose since ours is theirs; one already as wanted needs nothing.
        if ((undo && **now != *ours) || **now == (undo ? *before : *ours))
            continue;
        const QList<quint8>& flags = undo ? *before : *ours;
        const auto written = m_setting == Setting::acceleration ? m_devices.setAccelerationProfile(device.id, flags)
                                                                : m_devices.setNaturalScrolling(device.id, flags);
        // The first failure ends the pass and devices already written stay so. A retry passes over
        // them, since they hold the wanted flags by then.
        if (!written)
            return answer(PeerChangeResult::Outcome::failed, written.error().message);
    }
    // Unplugged: it keeps its entry for the next time it is here.
    return answer(present ? PeerChangeResult::Outcome::done : PeerChangeResult::Outcome::peerAway);
}

PeerChangeResult PointerSettingChange::undo(const PeerChange& change) {
    // The lambda holds its own copy of the entry and does not lean on the caller's reference. No
    // result from the main thread is answered like an absent device.
    return onMainThread<PeerChangeResult>([this, change] { return writeNow(change, true); }, mainThreadWait)
        .value_or(answer(PeerChangeResult::Outcome::peerAway));
}

PeerChangeResult PointerSettingChange::reapply(const PeerChange& change) {
    return onMainThread<PeerChangeResult>([this, change] { return writeNow(change, false); }, mainThreadWait)
        .value_or(answer(PeerChangeResult::Outcome::peerAway));
}

void putBackPointerSetting(PeerChangeJournal& journal, PointerSettingChange& change) {
    for (const PeerChange& entry : journal.entries(change.kind())) {
        // Both peerAway and failed keep the entry for another try.
        if (change.writeNow(entry, true).outcome == PeerChangeResult::Outcome::done)
            journal.forget(entry.kind, entry.object);
    }
}

} // namespace talvorn
