/*
 * Plays a media player on the D-Bus at a given address. The constructor connects, registers the
 * object and claims the service name; from then on messages for the object arrive in
 * handleMessage. Property reads are answered from the public maps, so a test fills these before a
 * client reads. Messages on other interfaces count as commands: they are recorded, shown to the
 * hook and then answered as `commands` says.
 */
#include "tests/devices/media/FakeMprisPlayer.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace talvorn::testing {

namespace {

const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Gives each player a connection name of its own, such as fake-mpris-1 and fake-mpris-2. Qt hands
// back the existing connection for a name already in use, and two players would then share one
// unique bus name.
int connections = 0;

} // namespace

FakeMprisPlayer::FakeMprisPlayer(const QString& address, const QString& name)
    : m_connectionName(QStringLiteral("fake-mpris-%1").arg(++connections)),
      m_bus(QDBusConnection::connectToBus(address, m_connectionName)) {
    // The object is registered before the name is claimed, so a client that reacts to the name
    // appearing already finds something that answers.
    m_bus.registerVirtualObject(path, this);
    m_bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + name);
}

FakeMprisPlayer::~FakeMprisPlayer() {
    m_bus.unregisterObject(path);
    // Qt keeps named connections in a table of its own. This takes the name out of it, and the
    // connection can close once m_bus, destroyed after this body, drops its reference.
    QDBusConnection::disconnectFromBus(m_connectionName);
}

// Returning true means the message is dealt with, whether or not a reply was sent; false leaves it
// to Qt to answer with an error.
bool FakeMprisPlayer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member();
    if (message.interface() == propertiesInterface) {
        const QString interface = message.arguments().value(0).toString();
        // A reference and not a copy, so a change that onReadAll makes to the map still gets into
        // the reply. Every interface other than the root one reads the player map.
        const QVariantMap& properties = interface == rootInterface ? root : player;
        if (member == QStringLiteral("GetAll")) {
            if (onReadAll)
                onReadAll(interface);
            connection.send(message.createReply(QVariant::fromValue(properties)));
            return true;
        }
        if (member == QStringLiteral("Get")) {
            const QString name = message.arguments().value(1).toString();
            // The position lives outside the player map, so GetAll does not contain it and a
            // client has to ask for it by name.
            if (name == QStringLiteral("Position")) {
                if (position)
                    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*position))));
                else
                    connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                                             QStringLiteral("No position here.")));
                return true;
            }
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name)))));
            return true;
        }
        return false;
    }
    QString call = member;
    // Arguments follow the member, each after a space, as in "SetPosition /track/1 5000000".
    // Object paths need their own branch because toString() gives nothing for them.
    for (const QVariant& argument : message.arguments())
        call += QLatin1Char(' ')
                + (argument.canConvert<QDBusObjectPath>() ? argument.value<QDBusObjectPath>().path() : argument.toString());
    calls.append(call);
    if (onCall)
        onCall(call);
    if (commands == Commands::silent) {
        // Stops Qt from sending an automatic reply, so the caller is left waiting until its own
        // timeout. The call was recorded above all the same.
        message.setDelayedReply(true);
        return true;
    }
    if (commands == Commands::fail)
        connection.send(message.createErrorReply(QStringLiteral("org.mpris.MediaPlayer2.Error.NotSupported"),
                                                 QStringLiteral("Not now.")));
    else
        connection.send(message.createReply());
    return true;
}

void FakeMprisPlayer::changePlayer(const QVariantMap& changed) {
    // The map is updated before the signal goes out, so a client that reads again on hearing it
    // gets the new values.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        player.insert(it.key(), it.value());
    QDBusMessage signal = QDBusMessage::createSignal(path, propertiesInterface, QStringLiteral("PropertiesChanged"));
    signal << playerInterface << QVariant::fromValue(changed) << QStringList();
    m_bus.send(signal);
}

// Only sends the signal. `position` keeps its value, so a test that wants a later Get to agree
// sets it as well.
void FakeMprisPlayer::emitSeeked(qint64 microseconds) {
    QDBusMessage signal = QDBusMessage::createSignal(path, playerInterface, QStringLiteral("Seeked"));
    signal << qlonglong(microseconds);
    m_bus.send(signal);
}

// Replaces both maps whole, so anything a test set in them earlier is lost. Times are in
// microseconds as MPRIS has them: a track of 200 seconds, at 30 seconds.
void fillCapablePlayer(FakeMprisPlayer& player, const QString& desktopEntry, const QString& title, bool playing) {
    player.root = {{QStringLiteral("Identity"), desktopEntry.toUpper()},
                   {QStringLiteral("DesktopEntry"), desktopEntry},
                   {QStringLiteral("CanRaise"), true}};
    const QVariantMap metadata{
        {QStringLiteral("xesam:title"), title},
        {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("One"), QStringLiteral("Two")}},
        {QStringLiteral("xesam:album"), QStringLiteral("Album")},
        {QStringLiteral("mpris:length"), QVariant::fromValue(qulonglong(200'000'000))},
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/track/1")))},
    };
    player.player = {{QStringLiteral("PlaybackStatus"), playing ? QStringLiteral("Playing") : QStringLiteral("Paused")},
                     {QStringLiteral("Metadata"), metadata},
                     {QStringLiteral("CanControl"), true},
                     {QStringLiteral("CanPlay"), true},
                     {QStringLiteral("CanPause"), true},
                     {QStringLiteral("CanGoNext"), true},
                     {QStringLiteral("CanGoPrevious"), true},
                     {QStringLiteral("CanSeek"), true}};
    player.position = 30'000'000;
}

} // namespace talvorn::testing
