#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace talvorn::nowplaying {

// The MPRIS players on one session bus, as the now-playing helper sees them: which one is shown,
// which one takes a command, and the JSON objects the helper prints. Players are kept by unique name,
// most recently active first (appeared, sought, or a property that really changed).
class MprisSession final : public QObject {
    Q_OBJECT
public:
    explicit MprisSession(QDBusConnection bus, QObject* parent = nullptr);

    // The player TALVORN's card shows, by its well-known name: a one-off run has no history of its own,
    // so this one counts as the most recently active, and takes commands, seeks and raising first.
    void prefer(const QString& busName) { m_preferred = busName; }
    // A well-known name of an MPRIS player, as a command line may carry one.
    static bool isPlayerName(const QString& name);
    // For a run that answers many requests: the players' names are listed once and then kept from the
    // bus's own announcements, so a request asks only the players themselves.
    void followNames();

    // {"available": …, "playing": …, "player": …, "bundle": …} of the shown player: the first that
    // plays, else the most recent one; a stopped player without metadata is nothing playing.
    QJsonObject readObject();
    // {"available": true, "player": true, "sent": …} from the shown player when it can take the
    // command, else the next one that can; {"available": true, "player": false} when none can. Nothing
    // when the player did not answer in time.
    std::optional<QJsonObject> sendCommand(const QString& command);
    // {"sent": …}: the shown player moved to `seconds`, by SetPosition on its track, else by a relative
    // Seek from where it stands.
    QJsonObject seek(double seconds);
    // {"artwork": <Base64> | null}: the image the shown player names, from a regular file, http(s)
    // within 1.5 s or a data: address, never more than `artworkLimit` bytes.
    QJsonObject artwork();
    // {"raised": …}: the shown player asked to come forward, when it says it can.
    QJsonObject raise();
    // Prints the object once and then one line per change, until the bus goes or the parent does.
    int watch(qint64 parentPid);

    static constexpr qint64 artworkLimit = 3145728;

    struct Player {
        QString service;
        QString busName;
        QVariantMap root;
        QVariantMap player;
        // Asked beside the properties when a reading loaded them; otherwise asked when shown.
        bool positionRead = false;
        std::optional<qint64> position;
    };

private slots:
    void onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated,
                             const QDBusMessage& message);
    void onSeeked(qlonglong position, const QDBusMessage& message);
    void onNameAnnounced(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    struct Loading;
    // The players now on the bus, loaded all at once; with `positions`, each one's position too.
    void discover(bool positions = false);
    QList<Player> listPlayers();
    Loading startLoading(const Player& player, bool position);
    static bool finishLoading(Player& player, Loading& loading);
    bool load(Player& player);
    Player* find(const QString& service);
    void moveToFront(const QString& service);
    const Player* shown() const;
    QJsonObject objectFor(const Player* player);
    std::optional<qint64> position(const Player& player);
    void emitIfChanged();

    QDBusConnection m_bus;
    QString m_preferred;
    QList<Player> m_players;
    QByteArray m_lastLine;
    // Well-known name → unique name, while names are followed.
    bool m_followingNames = false;
    QHash<QString, QString> m_owners;
};

} // namespace talvorn::nowplaying
