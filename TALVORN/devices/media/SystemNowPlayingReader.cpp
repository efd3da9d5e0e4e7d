/*
 * Runs a helper program to learn what is playing and to control it, and turns its JSON replies
 * into typed results. Each request starts with a verb, gains the chosen player if there is one,
 * and goes through ask to a kept channel or to a run of its own; artwork takes the latter way in
 * both cases. The reply functions work on the output alone, and output that is missing or
 * unreadable becomes their failure value.
 */
#include "TALVORN/devices/media/SystemNowPlayingReader.h"

#include "TALVORN/devices/media/NowPlayingHelperChannel.h"
#include "TALVORN/devices/media/NowPlayingHelperRun.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimer>

#include <cmath>

namespace talvorn {

namespace {

// No output, broken JSON and a top level that is not an object, such as an array, all end as
// nullopt, so callers have one failure to handle.
std::optional<QJsonObject> objectOf(const std::optional<QByteArray>& output) {
    if (!output)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*output, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// toBool gives false for a missing key too; this check lets callers tell a real false from no
// answer.
bool isBool(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).isBool();
}

} // namespace

SystemNowPlayingReader::SystemNowPlayingReader(QString program, int timeLimitMs, Runs runs)
    : m_program(std::move(program)), m_timeLimitMs(timeLimitMs) {
    // The channel is built from m_program because the parameter has already been moved from.
    // Without a channel, ask starts a run for each request.
    if (runs == Runs::kept)
        m_channel = std::make_unique<NowPlayingHelperChannel>(m_program);
}

SystemNowPlayingReader::~SystemNowPlayingReader() = default;

void SystemNowPlayingReader::ask(const QStringList& verb, qint64 byteLimit,
                                 std::function<void(std::optional<QByteArray>)> done) {
    if (m_channel)
        m_channel->request(arguments(verb), byteLimit, std::move(done), m_timeLimitMs);
    else
        NowPlayingHelperRun::run(m_program, arguments(verb), byteLimit, std::move(done), m_timeLimitMs);
}

NowPlayingState SystemNowPlayingReader::readReply(const std::optional<QByteArray>& output, const QDateTime& readAt) {
    const auto object = objectOf(output);
    if (!object)
        return NowPlayingState::unavailable(NowPlayingState::noAnswerMessage);
    return NowPlayingState::decode(*object, readAt);
}

// The order of the checks decides the result: {"available":true,"player":false,"sent":true} gives
// noPlayer, while {"available":true,"sent":false} gives notTaken. A reply without a boolean
// "available" counts as noAnswer.
MediaCommandResult SystemNowPlayingReader::commandReply(const std::optional<QByteArray>& output) {
    const auto object = objectOf(output);
    if (!object || !isBool(*object, "available"))
        return MediaCommandResult::noAnswer;
    if (!object->value(QStringLiteral("available")).toBool())
        return MediaCommandResult::noPlayer;
    // The "player" key is optional: when it is absent, the decision falls to "sent".
    if (isBool(*object, "player") && !object->value(QStringLiteral("player")).toBool())
        return MediaCommandResult::noPlayer;
    if (isBool(*object, "sent"))
        return object->value(QStringLiteral("sent")).toBool() ? MediaCommandResult::sent : MediaCommandResult::notTaken;
    return MediaCommandResult::noAnswer;
}

bool SystemNowPlayingReader::seekReply(const std::optional<QByteArray>& output) {
    const auto object = objectOf(output);
    return object && isBool(*object, "sent") && object->value(QStringLiteral("sent")).toBool();
}

bool SystemNowPlayingReader::raiseReply(const std::optional<QByteArray>& output) {
    const auto object = objectOf(output);
    return object && isBool(*object, "raised") && object->value(QStringLiteral("raised")).toBool();
}

std::optional<QByteArray> SystemNowPlayingReader::artworkReply(const std::optional<QByteArray>& output) {
    const auto object = objectOf(output);
    if (!object)
        return std::nullopt;
    const QJsonValue text = object->value(QStringLiteral("artwork"));
    if (!text.isString())
        return std::nullopt;
    // Decoding stops at the first invalid character instead of skipping it, so damaged text gives
    // no picture rather than wrong bytes. The size limit here applies to the decoded bytes, apart
    // from the limit on the whole reply.
    auto decoded = QByteArray::fromBase64Encoding(text.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() > artworkLimit)
        return std::nullopt;
    return std::move(decoded.decoded);
}

// Uses the fewest digits that read back as the same double, with a point as the decimal sign in
// every locale: 12.5 becomes "12.5".
QString SystemNowPlayingReader::seekArgument(double seconds) {
    // Negative zero is a position of 0; "-0" would read as a flag.
    return QString::number(seconds == 0 ? 0.0 : seconds, 'g', QLocale::FloatingPointShortest);
}

// The player goes last, after the verb's own arguments, as in "seek", "12.5", player. With no
// player set, the verb is passed on unchanged.
QStringList SystemNowPlayingReader::arguments(QStringList verb) const {
    if (!m_player.isEmpty())
        verb.append(m_player);
    return verb;
}

void SystemNowPlayingReader::read(std::function<void(NowPlayingState)> done) {
    ask({QStringLiteral("read")}, replyLimit, [done = std::move(done)](std::optional<QByteArray> output) {
        // The time is taken when the reply arrives, not when it was asked for. The callback holds
        // no pointer to the reader.
        done(readReply(output, QDateTime::currentDateTimeUtc()));
    });
}

void SystemNowPlayingReader::send(MediaCommand command, std::function<void(MediaCommandResult)> done) {
    ask({QStringLiteral("send"), mediaCommandRawValue(command)}, replyLimit,
        [done = std::move(done)](std::optional<QByteArray> output) { done(commandReply(output)); });
}

void SystemNowPlayingReader::artwork(std::function<void(std::optional<QByteArray>)> done) {
    NowPlayingHelperRun::run(m_program, arguments({QStringLiteral("artwork")}), artworkReplyLimit,
                             [done = std::move(done)](std::optional<QByteArray> output) { done(artworkReply(output)); },
                             m_timeLimitMs);
}

void SystemNowPlayingReader::seek(double seconds, std::function<void(bool)> done) {
    // The finite check is needed for NaN, which would pass both comparisons. Zero is accepted and
    // seekLimit itself is refused.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= seekLimit) {
        // Refused without a run, but still answered later, as every call is.
        QTimer::singleShot(0, qApp, [done = std::move(done)] { done(false); });
        return;
    }
    ask({QStringLiteral("seek"), seekArgument(seconds)}, replyLimit,
        [done = std::move(done)](std::optional<QByteArray> output) { done(seekReply(output)); });
}

void SystemNowPlayingReader::raise(std::function<void(bool)> done) {
    ask({QStringLiteral("raise")}, replyLimit,
        [done = std::move(done)](std::optional<QByteArray> output) { done(raiseReply(output)); });
}

} // namespace talvorn
