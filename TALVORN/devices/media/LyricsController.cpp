/*
 * Keeps the lyrics of the current track, taken from a file cache or else from the network.
 * update() makes a key from the track, tries cachedEntry() and otherwise fetches what requestFor()
 * describes. The reply passes through outcomeOf() and parseLyricsResponse(), and storeEntry()
 * saves it unless the lookup failed. m_trackKey and m_task together tell whether a late reply
 * still belongs to the current lookup.
 */
#include "TALVORN/devices/media/LyricsController.h"

#include "platform/defaults/Defaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrlQuery>

#include <cmath>

namespace talvorn {

namespace {

// The cache's times count from the start of 2001 (UTC), as the files other copies wrote do.
const QDateTime referenceDate = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
constexpr qsizetype plainLimit = 20000;
constexpr double shortestTrack = 30;
constexpr double longestTrack = 3600;
constexpr double durationTolerance = 2;

// The cache key and the request both round this way, so 241.6 and 242.3 both become 242 and count
// as the same length.
qint64 wholeSeconds(double duration) {
    return qint64(std::llround(duration));
}

} // namespace

QByteArray LyricsController::Entry::toJson() const {
    QJsonObject object{{QStringLiteral("saved"), referenceDate.msecsTo(saved) / 1000.0}};
    // Without lyrics the field is left out, and fromJson() reads its absence as "the service has
    // none".
    if (lyrics)
        object.insert(QStringLiteral("lyrics"), lyrics->toJson());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<LyricsController::Entry> LyricsController::Entry::fromJson(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue saved = object.value(QStringLiteral("saved"));
    // The bound keeps the conversion below in range: 1e11 seconds times 1000 is 1e14, which fits a
    // qint64.
    if (!saved.isDouble() || !std::isfinite(saved.toDouble()) || std::abs(saved.toDouble()) > 1e11)
        return std::nullopt;
    Entry entry{referenceDate.addMSecs(qint64(saved.toDouble() * 1000)), std::nullopt};
    const QJsonValue lyrics = object.value(QStringLiteral("lyrics"));
    // A field that is there but unreadable, null included, rejects the whole entry. Otherwise a
    // damaged file would pass for a track without lyrics.
    if (!lyrics.isUndefined()) {
        const auto decoded = lyrics.isObject() ? SongLyrics::fromJson(lyrics.toObject()) : std::nullopt;
        if (!decoded)
            return std::nullopt;
        entry.lyrics = decoded;
    }
    return entry;
}

LyricsController::LyricsController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_defaults(dependencies.defaults), m_cacheFolder(std::move(dependencies.cacheFolder)),
      m_fetch(std::move(dependencies.fetch)), m_service(std::move(dependencies.service)), m_now(std::move(dependencies.now)) {
    if (m_cacheFolder.isEmpty())
        m_cacheFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                        + QStringLiteral("/TALVORN/Lyrics");
    if (!m_fetch)
        m_fetch = mediaNetworkFetch(this);
    const std::optional<QVariant> stored = m_defaults.value(QString::fromLatin1(enabledKey));
    // Only a stored bool of true turns lookups on; a missing value or another type leaves them
    // off.
    m_enabled = stored && stored->typeId() == QMetaType::Bool && stored->toBool();
}

void LyricsController::setLyrics(std::optional<SongLyrics> lyrics) {
    if (m_lyrics == lyrics)
        return;
    m_lyrics = std::move(lyrics);
    emit lyricsChanged();
}

void LyricsController::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void LyricsController::setEnabled(bool on) {
    if (m_enabled != on) {
        m_enabled = on;
        emit enabledChanged();
    }
    static_cast<void>(m_defaults.setValue(QString::fromLatin1(enabledKey), on));
    if (on)
        return;
    // The new number makes a reply still under way stale. Clearing the key lets the same track be
    // looked up again once this is turned back on.
    ++m_task;
    m_trackKey.reset();
    setLyrics(std::nullopt);
    setLoading(false);
}

void LyricsController::update(const std::optional<NowPlaying>& track) {
    // Both limits are inclusive: tracks of 30 s and 3600 s are looked up, one of 29.9 s is not.
    const bool qualifies = m_enabled && track && track->title && track->artist && track->duration
                           && *track->duration >= shortestTrack && *track->duration <= longestTrack;
    if (!qualifies) {
        if (m_trackKey) {
            m_trackKey.reset();
            ++m_task;
            setLyrics(std::nullopt);
            setLoading(false);
        }
        return;
    }
    const QString key = makeTrackKey(*track->title, *track->artist, track->album, *track->duration);
    // Repeated readings of one track end here, also after a failed lookup: it is not tried again
    // until the key has changed or been cleared.
    if (m_trackKey == key)
        return;
    m_trackKey = key;
    const quint64 task = ++m_task;
    // Cleared before the cache and the network are asked, so the last track's lyrics never stand
    // beside the new one.
    setLyrics(std::nullopt);
    if (const auto entry = cachedEntry(key)) {
        // The entry may hold no lyrics; that is an answer too and spares the request.
        setLyrics(entry->lyrics);
        setLoading(false);
        return;
    }
    // Has to come before the fetch: a reply delivered within that call would otherwise leave
    // loading on.
    setLoading(true);
    const double duration = *track->duration;
    QPointer<LyricsController> self(this);
    m_fetch(requestFor(*track->title, *track->artist, track->album, duration),
            [self, task, key, duration](std::optional<MediaHttpResponse> response) {
                // The key alone is not enough. When the user goes from track A to B and back to A,
                // the first reply matches the key again but carries an old number.
                if (!self || task != self->m_task || self->m_trackKey != key)
                    return;
                self->setLoading(false);
                const LyricsFetchOutcome outcome = outcomeOf(response, duration);
                switch (outcome.kind) {
                case LyricsFetchOutcome::Kind::lyricsFound:
                    self->setLyrics(outcome.lyrics);
                    self->storeEntry(key, outcome.lyrics);
                    break;
                case LyricsFetchOutcome::Kind::noLyrics:
                    self->storeEntry(key, std::nullopt);
                    break;
                // Nothing is stored, so the service is asked again when the track next becomes
                // current, whereas noLyrics is kept like found lyrics.
                case LyricsFetchOutcome::Kind::lookupFailed:
                    break;
                }
            });
}

QString LyricsController::makeTrackKey(const QString& title, const QString& artist, const std::optional<QString>& album,
                                       double duration) {
    // The separator keeps the fields apart, so "ab" with "c" differs from "a" with "bc". Case is
    // ignored, and a missing album equals an empty one.
    const QString joined = QStringList{title.toLower(), artist.toLower(), album.value_or(QString()).toLower(),
                                       QString::number(wholeSeconds(duration))}
                               .join(QChar(0x1F));
    // The hex digest serves as a file name whatever characters the title holds.
    return QString::fromLatin1(QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha256).toHex());
}

MediaHttpRequest LyricsController::requestFor(const QString& title, const QString& artist,
                                           const std::optional<QString>& album, double duration) const {
    QUrl url = m_service;
    url.setPath(QStringLiteral("/api/get"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("track_name"), title);
    query.addQueryItem(QStringLiteral("artist_name"), artist);
    query.addQueryItem(QStringLiteral("duration"), QString::number(wholeSeconds(duration)));
    if (album)
        query.addQueryItem(QStringLiteral("album_name"), *album);
    url.setQuery(query);
    MediaHttpRequest request;
    request.url = url;
    request.headers = {{QByteArrayLiteral("User-Agent"), QByteArrayLiteral("TALVORN (https://talvorn.app)")}};
    request.timeoutMilliseconds = 8000;
    request.bodyLimit = bodyLimit;
    return request;
}

LyricsFetchOutcome LyricsController::outcomeOf(const std::optional<MediaHttpResponse>& response, double duration) {
    if (!response)
        return {};
    if (response->status == 404)
        return {LyricsFetchOutcome::Kind::noLyrics, {}};
    // Other statuses and oversized bodies become lookupFailed, the default kind, so an outage is
    // not cached as "no lyrics".
    if (response->status != 200 || response->body.size() > bodyLimit)
        return {};
    return parseLyricsResponse(response->body, duration);
}

LyricsFetchOutcome LyricsController::parseLyricsResponse(const QByteArray& body, double duration) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    const QJsonValue theirs = object.value(QStringLiteral("duration"));
    // For a track of 200 s an answer of 202 s is accepted and one of 203 s is taken as another
    // recording. An answer without a duration is not rejected for that.
    if (theirs.isDouble() && std::abs(theirs.toDouble() - duration) > durationTolerance)
        return {LyricsFetchOutcome::Kind::noLyrics, {}};
    if (object.value(QStringLiteral("instrumental")) == QJsonValue(true))
        return {LyricsFetchOutcome::Kind::noLyrics, {}};
    SongLyrics lyrics;
    const QJsonValue synced = object.value(QStringLiteral("syncedLyrics"));
    if (synced.isString())
        lyrics.lines = parseSyncedLyrics(synced.toString());
    const QJsonValue plain = object.value(QStringLiteral("plainLyrics"));
    if (plain.isString() && !plain.toString().trimmed().isEmpty())
        lyrics.plain = firstGraphemes(plain.toString(), plainLimit);
    // Either form is enough; blank plain text was left unset above and does not count.
    if (!lyrics.plain && lyrics.lines.isEmpty())
        return {LyricsFetchOutcome::Kind::noLyrics, {}};
    if (lyrics.lines.size() > lineLimit)
        lyrics.lines.resize(lineLimit);
    return {LyricsFetchOutcome::Kind::lyricsFound, lyrics};
}

std::optional<LyricsController::Entry> LyricsController::cachedEntry(const QString& key) const {
    QFile file(QDir(m_cacheFolder).filePath(key + QStringLiteral(".json")));
    const QFileInfo facts(file);
    if (!facts.isFile() || facts.size() > cacheFileLimit || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The read is bounded as well, in case the file grew after its size was checked.
    const auto entry = Entry::fromJson(file.read(cacheFileLimit + 1));
    if (!entry)
        return std::nullopt;
    // A time in the future counts as fresh.
    const qint64 age = entry->saved.secsTo(m_now());
    // An entry 604799 s old is still used; at 604800 s, seven days, the track is looked up anew
    // and a conclusive answer replaces the file.
    if (age >= freshSeconds)
        return std::nullopt;
    return entry;
}

void LyricsController::storeEntry(const QString& key, const std::optional<SongLyrics>& lyrics) const {
    QDir().mkpath(m_cacheFolder);
    // QSaveFile puts the new content in place only at commit(), so an interrupted write leaves the
    // earlier file whole. A failure here costs only the cached copy.
    QSaveFile file(QDir(m_cacheFolder).filePath(key + QStringLiteral(".json")));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(Entry{m_now(), lyrics}.toJson());
    file.commit();
}

} // namespace talvorn
