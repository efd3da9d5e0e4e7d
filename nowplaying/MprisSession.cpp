#include "nowplaying/MprisSession.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusReply>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::nowplaying {

namespace {

const QString prefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// playerctld proxies the active player under a name of its own: listing it would show that player twice.
const QString proxyPrefix = QStringLiteral("org.mpris.MediaPlayer2.playerctld");

// A player that does not answer within this is left out of the reading, so one stuck player cannot
// hold the others back past the caller's limit.
constexpr int propertyTimeout = 1000;
// Below the caller's three seconds: a command that gets no answer in time ends the helper without a
// reply, which the caller counts as no answer.
constexpr int commandTimeout = 2500;
constexpr int artworkBudget = 1500;

QVariantMap plainMap(const QVariant& value) {
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// Metadata arrives as a marshalled map that can be read once: it is kept decoded.
void decodeMetadata(QVariantMap& properties) {
    const auto found = properties.find(QStringLiteral("Metadata"));
    if (found != properties.end())
        *found = plainMap(*found);
}

QVariantMap metadataOf(const MprisSession::Player& player) {
    return player.player.value(QStringLiteral("Metadata")).toMap();
}

bool isNumber(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

QJsonValue textValue(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return QJsonValue::Null;
}

QJsonValue secondsValue(const QVariant& microseconds) {
    if (!isNumber(microseconds))
        return QJsonValue::Null;
    const double seconds = microseconds.toDouble() / 1e6;
    return std::isfinite(seconds) ? QJsonValue(seconds) : QJsonValue(QJsonValue::Null);
}

// ":1.42" → (1, 42), for ordering by when a client connected.
std::pair<qint64, qint64> connectionOrder(const QString& unique) {
    const QStringList parts = unique.mid(1).split(QLatin1Char('.'));
    return {parts.value(0).toLongLong(), parts.value(1).toLongLong()};
}

std::optional<qint64> positionOf(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QVariant value = reply.arguments().first();
    if (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (!isNumber(value))
        return std::nullopt;
    return value.toLongLong();
}

bool boolProperty(const QVariantMap& properties, const char* name) {
    const QVariant value = properties.value(QLatin1String(name));
    return value.metaType().id() == QMetaType::Bool && value.toBool();
}

std::optional<QByteArray> readRegularFile(const QString& path) {
    const QByteArray local = QFile::encodeName(path);
    // A link is not followed and a FIFO never blocks us: only a regular file is read.
    const int descriptor = ::open(local.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct stat facts {};
    QByteArray bytes;
    bool usable = ::fstat(descriptor, &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size > 0
                  && facts.st_size <= MprisSession::artworkLimit;
    if (usable) {
        bytes.resize(MprisSession::artworkLimit + 1);
        qint64 total = 0;
        while (total < bytes.size()) {
            const ssize_t got = ::read(descriptor, bytes.data() + total, size_t(bytes.size() - total));
            if (got <= 0)
                break;
            total += got;
        }
        usable = total > 0 && total <= MprisSession::artworkLimit;
        bytes.resize(total);
    }
    ::close(descriptor);
    return usable ? std::optional(bytes) : std::nullopt;
}

std::optional<QByteArray> decodeDataAddress(const QString& address) {
    const qsizetype comma = address.indexOf(QLatin1Char(','));
    if (comma < 0 || address.size() - comma > MprisSession::artworkLimit / 3 * 4 + 8)
        return std::nullopt;
    const QString header = address.left(comma);
    const QByteArray payload = address.mid(comma + 1).toLatin1();
    QByteArray bytes;
    if (header.endsWith(QStringLiteral(";base64"))) {
        auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        bytes = *decoded;
    } else {
        bytes = QByteArray::fromPercentEncoding(payload);
    }
    if (bytes.isEmpty() || bytes.size() > MprisSession::artworkLimit)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> download(const QUrl& url) {
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    request.setTransferTimeout(artworkBudget);
    QNetworkReply* reply = network.get(request);
    QByteArray bytes;
    bool tooLarge = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        bytes += reply->readAll();
        if (bytes.size() > MprisSession::artworkLimit) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(artworkBudget, &loop, [&] { reply->abort(); });
    if (!reply->isFinished())
        loop.exec();
    bytes += reply->readAll();
    const bool ok = reply->error() == QNetworkReply::NoError && !tooLarge && !bytes.isEmpty()
                    && bytes.size() <= MprisSession::artworkLimit;
    reply->deleteLater();
    return ok ? std::optional(bytes) : std::nullopt;
}

} // namespace

MprisSession::MprisSession(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {}

// The calls of one player's loading, sent together so that they cost one round trip between them.
struct MprisSession::Loading {
    QDBusPendingCall root;
    QDBusPendingCall player;
    std::optional<QDBusPendingCall> position;
};

MprisSession::Loading MprisSession::startLoading(const Player& player, bool position) {
    auto getAll = [&](const QString& interface) {
        QDBusMessage message = QDBusMessage::createMethodCall(player.service, objectPath, propertiesInterface,
                                                              QStringLiteral("GetAll"));
        message << interface;
        return m_bus.asyncCall(message, propertyTimeout);
    };
    Loading loading{getAll(rootInterface), getAll(playerInterface), std::nullopt};
    if (position) {
        QDBusMessage message = QDBusMessage::createMethodCall(player.service, objectPath, propertiesInterface,
                                                              QStringLiteral("Get"));
        message << playerInterface << QStringLiteral("Position");
        loading.position = m_bus.asyncCall(message, propertyTimeout);
    }
    return loading;
}

bool MprisSession::finishLoading(Player& player, Loading& loading) {
    loading.root.waitForFinished();
    loading.player.waitForFinished();
    player.positionRead = false;
    player.position.reset();
    if (loading.position) {
        loading.position->waitForFinished();
        player.positionRead = true;
        player.position = positionOf(loading.position->reply());
    }
    if (loading.player.isError())
        return false;
    player.root = loading.root.isError() ? QVariantMap() : plainMap(loading.root.reply().arguments().value(0));
    player.player = plainMap(loading.player.reply().arguments().value(0));
    decodeMetadata(player.player);
    return true;
}

bool MprisSession::load(Player& player) {
    Loading loading = startLoading(player, false);
    return finishLoading(player, loading);
}

void MprisSession::followNames() {
    if (m_followingNames || !m_bus.isConnected() || !m_bus.interface())
        return;
    // Asked for before the names are listed: the bus answers in order, so no change falls between.
    m_bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                  SLOT(onNameAnnounced(QString, QString, QString)));
    m_owners.clear();
    for (const Player& player : listPlayers())
        m_owners.insert(player.busName, player.service);
    m_followingNames = true;
}

void MprisSession::onNameAnnounced(const QString& name, const QString&, const QString& newOwner) {
    if (!name.startsWith(prefix) || name.startsWith(proxyPrefix))
        return;
    if (newOwner.isEmpty())
        m_owners.remove(name);
    else
        m_owners.insert(name, newOwner);
}

QList<MprisSession::Player> MprisSession::listPlayers() {
    QList<Player> found;
    const QDBusReply<QStringList> names = m_bus.interface()->registeredServiceNames();
    if (!names.isValid())
        return found;
    // Every owner is asked at once: one round trip, however many players there are.
    QList<std::pair<QString, QDBusPendingCall>> owners;
    for (const QString& name : names.value()) {
        if (!name.startsWith(prefix) || name.startsWith(proxyPrefix))
            continue;
        QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                              QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
        message << name;
        owners.append({name, m_bus.asyncCall(message)});
    }
    for (auto& [name, call] : owners) {
        QDBusPendingReply<QString> owner = call;
        owner.waitForFinished();
        if (owner.isValid() && !owner.value().isEmpty())
            found.append(Player{owner.value(), name, {}, {}, false, std::nullopt});
    }
    return found;
}

void MprisSession::discover(bool positions) {
    m_players.clear();
    if (!m_bus.isConnected() || !m_bus.interface())
        return;
    QList<Player> found;
    if (m_followingNames) {
        // Announcements the bus made before this request are taken first: a player that has just come
        // or gone is then already known.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        for (auto owner = m_owners.cbegin(); owner != m_owners.cend(); ++owner)
            found.append(Player{owner.value(), owner.key(), {}, {}, false, std::nullopt});
    } else {
        found = listPlayers();
    }
    // The newest connection first: without a history of their own, players that came last count as
    // the most recently active.
    std::sort(found.begin(), found.end(), [](const Player& a, const Player& b) {
        const auto left = connectionOrder(a.service);
        const auto right = connectionOrder(b.service);
        // A connection owning two names lists them in one order whatever the listing's.
        return left != right ? left > right : a.busName < b.busName;
    });
    const auto preferred = std::find_if(found.begin(), found.end(),
                                        [&](const Player& player) { return player.busName == m_preferred; });
    if (preferred != found.end())
        std::rotate(found.begin(), preferred, preferred + 1);
    // All players are asked at once; the first name of a connection that loads stands for it.
    std::vector<Loading> loadings;
    loadings.reserve(size_t(found.size()));
    for (const Player& player : std::as_const(found))
        loadings.push_back(startLoading(player, positions));
    for (qsizetype index = 0; index < found.size(); ++index) {
        Player& player = found[index];
        if (finishLoading(player, loadings[size_t(index)]) && !find(player.service))
            m_players.append(player);
    }
}

bool MprisSession::isPlayerName(const QString& name) {
    if (!name.startsWith(prefix) || name.size() <= prefix.size() || name.size() > 255 || name.startsWith(proxyPrefix))
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('-') ||
               c == QLatin1Char('.');
    });
}

MprisSession::Player* MprisSession::find(const QString& service) {
    for (Player& player : m_players)
        if (player.service == service)
            return &player;
    return nullptr;
}

void MprisSession::moveToFront(const QString& service) {
    for (qsizetype index = 0; index < m_players.size(); ++index)
        if (m_players[index].service == service) {
            m_players.move(index, 0);
            return;
        }
}

const MprisSession::Player* MprisSession::shown() const {
    for (const Player& player : m_players)
        if (player.player.value(QStringLiteral("PlaybackStatus")).toString() == QStringLiteral("Playing"))
            return &player;
    return m_players.isEmpty() ? nullptr : &m_players.first();
}

std::optional<qint64> MprisSession::position(const Player& player) {
    QDBusMessage message = QDBusMessage::createMethodCall(player.service, objectPath, propertiesInterface,
                                                          QStringLiteral("Get"));
    message << playerInterface << QStringLiteral("Position");
    return positionOf(m_bus.call(message, QDBus::Block, propertyTimeout));
}

QJsonObject MprisSession::objectFor(const Player* player) {
    QJsonObject object{{QStringLiteral("available"), true}};
    const bool playing =
        player && player->player.value(QStringLiteral("PlaybackStatus")).toString() == QStringLiteral("Playing");
    object.insert(QStringLiteral("playing"), playing);
    if (!player)
        return object;
    const QVariantMap metadata = metadataOf(*player);
    const bool stopped =
        player->player.value(QStringLiteral("PlaybackStatus")).toString() == QStringLiteral("Stopped");
    if (stopped && metadata.isEmpty())
        return object;
    QString bundle = player->root.value(QStringLiteral("DesktopEntry")).toString().trimmed();
    if (bundle.isEmpty()) {
        bundle = player->busName.mid(prefix.size());
        const qsizetype instance = bundle.indexOf(QStringLiteral(".instance"));
        if (instance > 0)
            bundle.truncate(instance);
    }
    object.insert(QStringLiteral("player"), player->busName);
    object.insert(QStringLiteral("bundle"), bundle);
    object.insert(QStringLiteral("app"), textValue(player->root.value(QStringLiteral("Identity"))));
    object.insert(QStringLiteral("title"), textValue(metadata.value(QStringLiteral("xesam:title"))));
    object.insert(QStringLiteral("artist"), textValue(metadata.value(QStringLiteral("xesam:artist"))));
    object.insert(QStringLiteral("album"), textValue(metadata.value(QStringLiteral("xesam:album"))));
    object.insert(QStringLiteral("duration"), secondsValue(metadata.value(QStringLiteral("mpris:length"))));
    if (const auto at = player->positionRead ? player->position : position(*player))
        object.insert(QStringLiteral("elapsed"), secondsValue(QVariant::fromValue(*at)));
    object.insert(QStringLiteral("artwork"), textValue(metadata.value(QStringLiteral("mpris:artUrl"))));
    return object;
}

QJsonObject MprisSession::readObject() {
    if (!m_bus.isConnected())
        return QJsonObject{{QStringLiteral("available"), false}};
    discover(true);
    return objectFor(shown());
}

std::optional<QJsonObject> MprisSession::sendCommand(const QString& command) {
    if (!m_bus.isConnected())
        return QJsonObject{{QStringLiteral("available"), false}};
    discover();
    const char* capability = command == QStringLiteral("next")       ? "CanGoNext"
                             : command == QStringLiteral("previous") ? "CanGoPrevious"
                                                                     : nullptr;
    const QString method = command == QStringLiteral("next")       ? QStringLiteral("Next")
                           : command == QStringLiteral("previous") ? QStringLiteral("Previous")
                                                                   : QStringLiteral("PlayPause");
    auto able = [&](const Player& player) {
        if (!boolProperty(player.player, "CanControl"))
            return false;
        if (capability)
            return boolProperty(player.player, capability);
        return boolProperty(player.player, "CanPlay") || boolProperty(player.player, "CanPause");
    };
    QList<const Player*> order;
    if (const Player* first = shown())
        order.append(first);
    for (const Player& player : std::as_const(m_players))
        if (!order.contains(&player))
            order.append(&player);
    for (const Player* player : std::as_const(order)) {
        if (!able(*player))
            continue;
        const QDBusMessage message =
            QDBusMessage::createMethodCall(player->service, objectPath, playerInterface, method);
        const QDBusMessage reply = m_bus.call(message, QDBus::Block, commandTimeout);
        if (reply.type() == QDBusMessage::ErrorMessage
            && (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply")
                || reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.Timeout")))
            return std::nullopt;
        return QJsonObject{{QStringLiteral("available"), true},
                           {QStringLiteral("player"), true},
                           {QStringLiteral("sent"), reply.type() == QDBusMessage::ReplyMessage}};
    }
    return QJsonObject{{QStringLiteral("available"), true}, {QStringLiteral("player"), false}};
}

QJsonObject MprisSession::seek(double seconds) {
    const QJsonObject refused{{QStringLiteral("sent"), false}};
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 86400 || !m_bus.isConnected())
        return refused;
    discover();
    const Player* player = shown();
    if (!player || !boolProperty(player->player, "CanSeek"))
        return refused;
    const auto target = static_cast<qlonglong>(std::llround(seconds * 1e6));
    const QVariant track = metadataOf(*player).value(QStringLiteral("mpris:trackid"));
    QString trackPath;
    if (track.canConvert<QDBusObjectPath>())
        trackPath = track.value<QDBusObjectPath>().path();
    if (trackPath.isEmpty() && track.metaType().id() == QMetaType::QString)
        trackPath = track.toString();
    QDBusMessage message;
    if (!trackPath.isEmpty() && trackPath != QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")) {
        message = QDBusMessage::createMethodCall(player->service, objectPath, playerInterface,
                                                 QStringLiteral("SetPosition"));
        message << QVariant::fromValue(QDBusObjectPath(trackPath)) << target;
    } else {
        // Without a track to name, the move is relative to where the player stands now.
        const std::optional<qint64> now = position(*player);
        if (!now)
            return refused;
        message = QDBusMessage::createMethodCall(player->service, objectPath, playerInterface, QStringLiteral("Seek"));
        message << qlonglong(target - *now);
    }
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, commandTimeout);
    return QJsonObject{{QStringLiteral("sent"), reply.type() == QDBusMessage::ReplyMessage}};
}

QJsonObject MprisSession::artwork() {
    const QJsonObject none{{QStringLiteral("artwork"), QJsonValue::Null}};
    if (!m_bus.isConnected())
        return none;
    discover();
    const Player* player = shown();
    if (!player)
        return none;
    const QString address = metadataOf(*player).value(QStringLiteral("mpris:artUrl")).toString().trimmed();
    const QUrl url(address);
    std::optional<QByteArray> bytes;
    if (address.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive))
        bytes = decodeDataAddress(address);
    else if (url.isLocalFile())
        bytes = readRegularFile(url.toLocalFile());
    else if (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https"))
        bytes = download(url);
    if (!bytes)
        return none;
    return QJsonObject{{QStringLiteral("artwork"), QString::fromLatin1(bytes->toBase64())}};
}

QJsonObject MprisSession::raise() {
    discover();
    const Player* player = shown();
    if (!player || !boolProperty(player->root, "CanRaise"))
        return QJsonObject{{QStringLiteral("raised"), false}};
    const QDBusMessage reply = m_bus.call(
        QDBusMessage::createMethodCall(player->service, objectPath, rootInterface, QStringLiteral("Raise")),
        QDBus::Block, commandTimeout);
    return QJsonObject{{QStringLiteral("raised"), reply.type() == QDBusMessage::ReplyMessage}};
}

void MprisSession::emitIfChanged() {
    QByteArray line = QJsonDocument(objectFor(shown())).toJson(QJsonDocument::Compact);
    if (line == m_lastLine)
        return;
    m_lastLine = line;
    line += '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

void MprisSession::onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner) {
    if (!name.startsWith(prefix) || name.startsWith(proxyPrefix))
        return;
    if (!oldOwner.isEmpty())
        m_players.removeIf([&](const Player& player) { return player.service == oldOwner; });
    if (!newOwner.isEmpty()) {
        Player player{newOwner, name, {}, {}, false, std::nullopt};
        if (load(player))
            m_players.prepend(player);
    }
    emitIfChanged();
}

void MprisSession::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                       const QStringList& invalidated, const QDBusMessage& message) {
    Player* player = find(message.service());
    if (!player || (interface != playerInterface && interface != rootInterface))
        return;
    QVariantMap& properties = interface == playerInterface ? player->player : player->root;
    QVariantMap fresh = changed;
    decodeMetadata(fresh);
    bool real = false;
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        if (properties.value(it.key()) != it.value()) {
            real = true;
            properties.insert(it.key(), it.value());
        }
    }
    if (!invalidated.isEmpty()) {
        real = true;
        load(*player);
    }
    if (real && interface == playerInterface)
        moveToFront(message.service());
    emitIfChanged();
}

void MprisSession::onSeeked(qlonglong, const QDBusMessage& message) {
    if (!find(message.service()))
        return;
    moveToFront(message.service());
    emitIfChanged();
}

int MprisSession::watch(qint64 parentPid) {
    if (!m_bus.isConnected()) {
        m_lastLine.clear();
        const QByteArray line = QJsonDocument(QJsonObject{{QStringLiteral("available"), false}}).toJson(QJsonDocument::Compact) + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
        return 1;
    }
    // QtDBus routes bus signals only to named slots; these three are the watcher's whole input.
    m_bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                  SLOT(onNameOwnerChanged(QString, QString, QString)));
    m_bus.connect(QString(), objectPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    m_bus.connect(QString(), objectPath, playerInterface, QStringLiteral("Seeked"), this,
                  SLOT(onSeeked(qlonglong, QDBusMessage)));
    discover();
    emitIfChanged();
    // The parent's death also ends us by signal; this catches a parent that died before we could ask
    // for that signal, and a bus that went away.
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, this, [this, parentPid] {
        if (::getppid() != parentPid || !m_bus.isConnected())
            QCoreApplication::exit(0);
    });
    check.start(1000);
    return QCoreApplication::exec();
}

} // namespace talvorn::nowplaying
