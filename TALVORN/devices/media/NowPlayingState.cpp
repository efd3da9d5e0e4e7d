/*
 * Turns the helper's JSON object into a playing, idle or unavailable state, and later works out
 * positions and time texts from it. decode() reads each field through textField() or timeField(),
 * which give nothing for unusable values, so one bad field doesn't spoil the rest. livePosition()
 * moves the reading forward by the time since it was taken, so a display can advance without a new
 * reading.
 */
#include "TALVORN/devices/media/NowPlayingState.h"

#include <QJsonValue>
#include <QTextBoundaryFinder>

#include <cmath>

namespace talvorn {

const QString NowPlayingState::noFrameworkMessage = QStringLiteral(
    "No session bus is reachable, so TALVORN can't see what plays now. Media keys still work.");
const QString NowPlayingState::noAnswerMessage =
    QStringLiteral("The players on the session bus didn't tell what plays now. Media keys still work.");

namespace {

constexpr qsizetype textLimit = 200;
constexpr double timeLimit = 604800;

// At most the first 200 characters as the user sees them, so a combining mark or an emoji is never
// cut in half.
QString firstCharacters(const QString& text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    // Each step ends one visible character. For an e with a separate accent, then b and c, a count
    // of 2 stops at offset 3. A shorter text runs out of boundaries and is returned whole.
    while (finder.toNextBoundary() >= 0) {
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

// Spaces and control characters off both ends: a player may pad a tag with either, and neither shows.
QString trimmedText(const QString& text) {
    const auto blank = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QString> textField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    // Trimmed again after the cut, which may end on a space.
    const QString text = trimmedText(firstCharacters(trimmedText(value.toString()), textLimit));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<double> timeField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    // A number sent as a string counts as absent. Zero is accepted, but 604800 seconds, seven
    // days, is already too long.
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble();
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= timeLimit)
        return std::nullopt;
    return seconds;
}

} // namespace

NowPlayingState NowPlayingState::decode(const QJsonObject& object, const QDateTime& readAt) {
    const QJsonValue available = object.value(QLatin1String("available"));
    if (!available.isBool() || !available.toBool())
        return unavailable(noFrameworkMessage);
    NowPlaying record;
    record.appName = textField(object, "app");
    record.bundleID = textField(object, "bundle");
    record.player = textField(object, "player");
    record.title = textField(object, "title");
    record.artist = textField(object, "artist");
    record.album = textField(object, "album");
    record.artworkID = textField(object, "artwork");
    record.duration = timeField(object, "duration");
    record.elapsed = timeField(object, "elapsed");
    const QJsonValue playing = object.value(QLatin1String("playing"));
    record.isPlaying = playing.isBool() && playing.toBool();
    record.readAt = readAt;
    // An item needs a bundle or a title; an artist or player name alone counts as nothing playing.
    // A paused item still gives a record, with isPlaying false.
    if (record.bundleID || record.title)
        return NowPlayingState::playing(std::move(record));
    return nothingPlaying();
}

double NowPlaying::livePosition(const QDateTime& moment) const {
    if (!elapsed)
        return 0;
    double position = *elapsed;
    if (isPlaying)
        position += std::max<qint64>(0, readAt.msecsTo(moment)) / 1000.0;
    if (duration)
        position = std::min(position, *duration);
    return position;
}

QString formatPlaybackTime(double seconds) {
    // Past 9e15 a double no longer counts whole seconds, and the cast below would be undefined.
    if (!std::isfinite(seconds) || seconds >= 9.0e15)
        return QStringLiteral("—");
    if (seconds < 0)
        seconds = 0;
    const auto whole = static_cast<qint64>(seconds);
    const qint64 hours = whole / 3600;
    const qint64 minutes = whole / 60 % 60;
    const qint64 rest = whole % 60;
    // The fraction was dropped, not rounded: 3599.9 shows 59:59, and 3600 is the first to show
    // hours, as 1:00:00.
    if (whole < 3600)
        return QStringLiteral("%1:%2").arg(whole / 60).arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

} // namespace talvorn
