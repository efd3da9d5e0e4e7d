#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// One change the program made in a peer (the sound server, the X server, its keymap), kept until it is
// put back: which object it touched, named so that it can be found again after the peer restarted or
// the program was killed, what the object held before, and what we wrote.
struct PeerChange {
    // The peers whose return is told to the journal (PeerChangeJournal::peerReturned).
    static inline const QString soundServer = QStringLiteral("soundServer");
    static inline const QString displayServer = QStringLiteral("displayServer");
    static inline const QString keymap = QStringLiteral("keymap");
    static inline const QString inputDevices = QStringLiteral("inputDevices");

    enum class State {
        // Kept before the change is written; the change may or may not have reached the peer.
        pending,
        // The peer holds our value.
        applied,
        // The object could not be found again by its name; kept (and said) until the peer has it
        // again or the user lets it go.
        lost,
    };

    QString peer;
    // The adapter's kind ("appVolume", "microphoneHold", "displayMode", "hyperKey", …); with `object`
    // it names the entry: one entry per object and kind.
    QString kind;
    // The object's name in the peer, stable across its restarts (an input's name, an app's id, a
    // connector, a keycode's name); never a number the peer hands out again.
    QString object;
    // What only helps to find the object faster and may have gone stale (a stream number, an output
    // id); the adapter's own.
    QJsonObject where;
    QJsonValue before;
    QJsonValue ours;
    // Kept on disk (fsync'd) before the change is made, for changes the peer remembers beyond our
    // process (the sound server's stream memory, the display's mode).
    bool durableFirst = false;
    State state = State::pending;
    // Why a lost entry could not be found or put back, as a sentence for the user.
    QString note;

    friend bool operator==(const PeerChange&, const PeerChange&) = default;

    bool sameObject(const PeerChange& other) const { return kind == other.kind && object == other.object; }

    QJsonObject toJson() const;
    static std::optional<PeerChange> fromJson(const QJsonObject& object);
    static QString stateName(State state);
    static std::optional<State> stateNamed(const QString& name);

    static QByteArray encode(const QList<PeerChange>& changes);
    // Nothing when the data is not a journal; entries that can't be read are left out.
    static std::optional<QList<PeerChange>> decode(const QByteArray& data);
};

} // namespace talvorn
