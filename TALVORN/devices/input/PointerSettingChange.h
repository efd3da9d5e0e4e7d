#pragma once

#include "TALVORN/vocabulary/peerchanges/PeerChangeAdapter.h"

#include <QPointer>
#include <chrono>

namespace talvorn {

namespace platform {
class PointerDevices;
} // namespace platform

class PeerChangeJournal;

// One setting of the session's mice and touchpads in the journal of changes made outside the program:
// pointer acceleration made flat on every device, or a mouse wheel turned to natural scrolling (never
// a touchpad's). Each device is found again by its name, whatever id it has after a replug, and its
// flags before go back only while it still has ours: a value the user chose since is theirs. A device
// not plugged in keeps its entry for the next try. The devices are the main thread's: the journal's
// worker hands each call there and waits at most `mainThreadWait`.
class PointerSettingChange final : public PeerChangeAdapter {
public:
    enum class Setting { acceleration, naturalScrolling };
    static inline const QString accelerationKind = QStringLiteral("acceleration");
    static inline const QString naturalScrollingKind = QStringLiteral("naturalScrolling");
    // Where a build before the journal kept them: a dictionary of device name → flags before, and, for
    // acceleration, a flag that it was applied.
    static inline const QString legacyAccelerationOriginalKey = QStringLiteral("talvorn.input.acceleration.original");
    static inline const QString legacyAccelerationAppliedKey = QStringLiteral("talvorn.input.acceleration.applied");
    static inline const QString legacyNaturalOriginalKey = QStringLiteral("talvorn.mouse.natural.original");
    static constexpr std::chrono::milliseconds mainThreadWait{3000};

    PointerSettingChange(Setting setting, platform::PointerDevices& devices);

    static QString kindOf(Setting setting);
    static PeerChange change(Setting setting, const QString& device, const QList<quint8>& before,
                             const QList<quint8>& ours);
    // The flags of the entry's value, none when it holds none this program wrote.
    static std::optional<QList<quint8>> flagsOf(const QJsonValue& value);

    QString kind() const override { return kindOf(m_setting); }
    QStringList legacyKeys() const override;
    QList<PeerChange> adoptLegacy(const QString& key, const QVariant& value) const override;
    PeerChangeResult undo(const PeerChange& change) override;
    PeerChangeResult reapply(const PeerChange& change) override;

    // Main thread. Writes `before` (undo) or `ours` to every device of the entry's name present now.
    PeerChangeResult writeNow(const PeerChange& change, bool undo);

private:
    Setting m_setting;
    platform::PointerDevices& m_devices;
};

// Puts back every entry of `setting` now, through `change`, and forgets those put back (main thread).
void putBackPointerSetting(PeerChangeJournal& journal, PointerSettingChange& change);

} // namespace talvorn
