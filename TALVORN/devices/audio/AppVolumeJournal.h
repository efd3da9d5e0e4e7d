#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

namespace talvorn::platform {
class Defaults;
} // namespace talvorn::platform

namespace talvorn {

class PeerChangeJournal;
struct PeerChange;

// One stream volume we changed: what it was and what we wrote.
struct AppVolumeStreamChange {
    quint32 stream = 0;
    QString bundleID;
    QList<quint32> original;
    QList<quint32> ours;
    // The server's name for the memory it gives this kind of stream's next one (empty: none).
    QString restoreKey;
    // The stream ended while it showed our value, so the server may give the application's next stream
    // ours; kept until that memory or that next stream holds the original again.
    bool ended = false;
    friend bool operator==(const AppVolumeStreamChange&, const AppVolumeStreamChange&) = default;
};

// The stream volumes we changed and have not put back yet, kept in the journal of changes made in
// peers (entries of `kind`) before each change is written. The sound server remembers an application's
// volume beyond our process, so a crash would otherwise leave an application quiet or loud; the
// journal puts back what it finds at the next start. Used on the engine's thread.
class AppVolumeJournal final {
public:
    static inline const QString kind = QStringLiteral("appVolume");
    // Where earlier builds kept the list; read once into the journal.
    static const QString key;
    // A stored list larger than this is not read (it can only be damaged).
    static constexpr qsizetype maxStoredBytes = 1 << 20;

    // Kept in `journal`, the program's one (null: in memory only).
    explicit AppVolumeJournal(PeerChangeJournal* journal);
    // Kept in a journal of its own in `defaults` (null: in memory only), for an engine run alone.
    explicit AppVolumeJournal(platform::Defaults* defaults);
    AppVolumeJournal(AppVolumeJournal&&) noexcept;
    ~AppVolumeJournal();

    // Ended changes kept beyond this many (the oldest go first) can only be stale.
    static constexpr qsizetype maxEnded = 64;

    // Every change standing or ended, as stored (a previous run's when nothing was written since).
    const QList<AppVolumeStreamChange>& entries() const { return m_entries; }
    QList<AppVolumeStreamChange> ended() const;
    // Records (or replaces) the change of the live stream `change.stream`; false when it could not be
    // stored, and then the caller does not write the volume.
    bool record(const AppVolumeStreamChange& change);
    // Forgets the live stream's change.
    void forget(quint32 stream);
    // The live stream's change becomes an ended one (`change` as it stood).
    void markEnded(const AppVolumeStreamChange& change);
    void forgetEnded(const AppVolumeStreamChange& change);
    void clear();
    // The live stream's change.
    std::optional<AppVolumeStreamChange> entry(quint32 stream) const;
    // Reads the entries again, after the journal's own passes put some back.
    void reload();
    PeerChangeJournal* peerChanges() const { return m_journal; }
    // The journal is this view's own (an engine run alone), not the program's.
    bool ownsJournal() const { return m_own != nullptr; }

    static QByteArray encode(const QList<AppVolumeStreamChange>& entries);
    static std::optional<QList<AppVolumeStreamChange>> decode(const QByteArray& data);
    // One change as the journal's entry, named by the application and, for a live stream, its number
    // (a stream ended is named by the server's memory and our value instead), and back.
    static PeerChange toPeerChange(const AppVolumeStreamChange& change);
    static std::optional<AppVolumeStreamChange> fromPeerChange(const PeerChange& change);

private:
    void load();
    bool store();

    std::unique_ptr<PeerChangeJournal> m_own;
    PeerChangeJournal* m_journal = nullptr;
    QList<AppVolumeStreamChange> m_entries;
};

} // namespace talvorn
