#include "TALVORN/automation/aiusage/LocalSignInReaders.h"

#include "TALVORN/automation/aiusage/AIServiceRequests.h"
#include "TALVORN/automation/aiusage/CodexLiveUsage.h"
#include "TALVORN/automation/aiusage/CursorSignIn.h"
#include "TALVORN/automation/taskbridge/OwnerContinuation.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::localsignin {

const QString cursorMissing =
    QStringLiteral("Cursor isn't installed or hasn't been opened on this computer.");
const QString cursorSignIn = QStringLiteral("Sign in to Cursor, then refresh.");
const QString cursorExpired = QStringLiteral("Cursor's sign-in has expired. Open Cursor once, then refresh.");
const QString geminiSignIn = QStringLiteral("Sign in with the Gemini CLI (run gemini once), then refresh.");
const QString geminiExpired =
    QStringLiteral("The Gemini CLI's sign-in has expired. Run gemini once, then refresh.");

namespace {

template <typename Value> void answerLater(QObject* context, std::function<void(Result)> done, Value value) {
    QMetaObject::invokeMethod(
        context, [done, value] { done(value); }, Qt::QueuedConnection);
}

std::optional<QString> textAt(const QString& path, const QJsonValue& value) {
    const QJsonValue found = jsonValue(path, value);
    return found.isString() ? std::optional<QString>(found.toString()) : std::nullopt;
}

QString wordsCapitalised(const QString& text) {
    QStringList words = text.split(u' ');
    for (QString& word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(u' ');
}

std::optional<QByteArray> readSmallFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    QFile file;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > 1024 * 1024 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

void readCursorUsage(AIServiceTransport& transport, const QString& home, const QDateTime& now,
                     QObject* context, std::function<void(Result)> done, const Hosts& hosts) {
    const QString database = cursorsignin::databasePath(home);
    if (!QFileInfo::exists(database)) {
        answerLater(context, done, std::unexpected(AIServiceError::notSignedIn(cursorMissing)));
        return;
    }
    QPointer<AIServiceTransport> network(&transport);
    whenFinishedOnOwner(
        QtConcurrent::run([database] { return cursorsignin::readAccessToken(database); }), context,
        [network, context, done, now, hosts](const std::optional<QString>& token) {
            if (!token) {
                done(std::unexpected(AIServiceError::notSignedIn(cursorSignIn)));
                return;
            }
            const QJsonObject claims = codexlive::tokenClaims(*token);
            const QJsonValue sub = claims.value(QLatin1String("sub"));
            const QStringList parts = sub.toString().split(u'|', Qt::SkipEmptyParts);
            if (!sub.isString() || parts.isEmpty() || cursorsignin::hasUnsafeCharacters(parts.last())) {
                done(std::unexpected(AIServiceError::unreadable()));
                return;
            }
            if (const auto exp = jsonNumber(claims.value(QLatin1String("exp")));
                exp && double(now.toSecsSinceEpoch()) + 60 > *exp) {
                done(std::unexpected(AIServiceError::expired(cursorExpired)));
                return;
            }
            if (!network)
                return;
            const QList<std::pair<QByteArray, QByteArray>> headers{
                {"Cookie", "WorkosCursorSessionToken=" + parts.last().toUtf8() + "%3A%3A" + token->toUtf8()}};
            network->fetchServiceJSON(
                {hosts.cursor + QStringLiteral("/api/usage-summary"), headers, "GET", std::nullopt}, context,
                [network, context, done, now, hosts, headers](AIServiceTransport::Result summary) {
                    if (!summary) {
                        done(std::unexpected(summary.error()));
                        return;
                    }
                    if (!network)
                        return;
                    const QJsonValue summaryValue = *summary;
                    network->fetchServiceJSON(
                        {hosts.cursor + QStringLiteral("/api/auth/me"), headers, "GET", std::nullopt},
                        context, [done, now, summaryValue](AIServiceTransport::Result me) {
                            done(parseCursorUsage(summaryValue,
                                                  me ? std::optional<QJsonValue>(*me) : std::nullopt, now));
                        });
                });
        });
}

AIServiceReading parseCursorUsage(const QJsonValue& summary, const std::optional<QJsonValue>& me,
                                  const QDateTime& now, const QString& locale) {
    AIServiceReading reading;
    reading.readAt = now;
    const auto cycleEnd = jsonDate(jsonValue(QStringLiteral("billingCycleEnd"), summary));
    const QJsonValue plan = jsonValue(QStringLiteral("individualUsage.plan"), summary);
    auto figure = [&plan](const char* key) {
        return jsonNumber(jsonValue(QLatin1String(key), plan));
    };
    const auto total = figure("totalPercentUsed");
    const auto automatic = figure("autoPercentUsed");
    const auto api = figure("apiPercentUsed");
    const auto used = figure("used");
    const auto limit = figure("limit");
    std::optional<double> share;
    if (total)
        share = total;
    else if (automatic || api)
        share = std::max(automatic.value_or(0), api.value_or(0));
    else if (used && limit && *limit > 0)
        share = *used / *limit * 100;
    if (share && !std::isnan(*share)) {
        AIUsageWindow window;
        window.usedPercent = std::clamp(*share, 0.0, 100.0);
        window.resetsAt = cycleEnd;
        window.name = QStringLiteral("Monthly plan");
        reading.windows << window;
    }
    const QString place = locale;
    if (used && limit && *limit > 0)
        reading.facts << AIServiceFact{QStringLiteral("Included"),
                                       formatMoney(QStringLiteral("USD"), *used / 100, place) +
                                           QStringLiteral(" of ") +
                                           formatMoney(QStringLiteral("USD"), *limit / 100, place)};
    if (const auto onDemand = jsonNumber(jsonValue(QStringLiteral("individualUsage.onDemand.used"), summary));
        onDemand && *onDemand > 0)
        reading.facts << AIServiceFact{QStringLiteral("On-demand"),
                                       formatMoney(QStringLiteral("USD"), *onDemand / 100, place)};
    if (cycleEnd) {
        const QLocale dates = locale.isEmpty() ? QLocale() : QLocale(locale);
        reading.facts << AIServiceFact{QStringLiteral("Renews"),
                                       dates.toString(cycleEnd->toLocalTime().date(), QLocale::ShortFormat)};
    }
    if (const auto membership = textAt(QStringLiteral("membershipType"), summary))
        reading.plan = wordsCapitalised(*membership);
    if (me)
        reading.account = textAt(QStringLiteral("email"), *me);
    return reading;
}

void readGeminiUsage(AIServiceTransport& transport, const QString& home, const QDateTime& now,
                     QObject* context, std::function<void(Result)> done, const Hosts& hosts) {
    const QString path = home + QStringLiteral("/.gemini/oauth_creds.json");
    QPointer<AIServiceTransport> network(&transport);
    whenFinishedOnOwner(
        QtConcurrent::run([path] { return readSmallFile(path).value_or(QByteArray()); }), context,
        [network, context, done, now, hosts](const QByteArray& bytes) {
            const QJsonDocument document = QJsonDocument::fromJson(bytes);
            const QJsonObject credentials = document.object();
            const QJsonValue access = credentials.value(QLatin1String("access_token"));
            if (!document.isObject() || !access.isString()) {
                done(std::unexpected(AIServiceError::notSignedIn(geminiSignIn)));
                return;
            }
            if (const auto expiry = jsonNumber(credentials.value(QLatin1String("expiry_date")));
                expiry && *expiry / 1000.0 < double(now.toSecsSinceEpoch()) + 60) {
                done(std::unexpected(AIServiceError::expired(geminiExpired)));
                return;
            }
            std::optional<QString> email;
            if (const QJsonValue identity = credentials.value(QLatin1String("id_token"));
                identity.isString()) {
                const QJsonValue claim =
                    codexlive::tokenClaims(identity.toString()).value(QLatin1String("email"));
                if (claim.isString())
                    email = claim.toString();
            }
            if (!network)
                return;
            const auto headers = bearerHeaders(access.toString());
            network->fetchServiceJSON(
                {hosts.codeAssist + QStringLiteral("/v1internal:loadCodeAssist"), headers, "POST",
                 QByteArray(R"({"metadata":{"ideType":"GEMINI_CLI","pluginType":"GEMINI"}})")},
                context,
                [network, context, done, now, hosts, headers, email](AIServiceTransport::Result load) {
                    const QJsonValue setUp = load ? *load : QJsonValue();
                    const std::optional<QString> project =
                        textAt(QStringLiteral("cloudaicompanionProject"), setUp)
                            ? textAt(QStringLiteral("cloudaicompanionProject"), setUp)
                            : textAt(QStringLiteral("cloudaicompanionProject.id"), setUp);
                    const std::optional<QString> plan =
                        textAt(QStringLiteral("paidTier.name"), setUp)
                            ? textAt(QStringLiteral("paidTier.name"), setUp)
                            : textAt(QStringLiteral("currentTier.name"), setUp);
                    const QByteArray body =
                        QJsonDocument(project ? QJsonObject{{QStringLiteral("project"), *project}}
                                              : QJsonObject{})
                            .toJson(QJsonDocument::Compact);
                    if (!network)
                        return;
                    network->fetchServiceJSON(
                        {hosts.codeAssist + QStringLiteral("/v1internal:retrieveUserQuota"), headers, "POST",
                         body},
                        context, [done, now, plan, email](AIServiceTransport::Result quota) {
                            if (!quota) {
                                done(std::unexpected(quota.error()));
                                return;
                            }
                            AIServiceReading reading = parseGeminiQuota(*quota, now);
                            reading.plan = plan;
                            reading.account = email;
                            done(reading);
                        });
                });
        });
}

AIServiceReading parseGeminiQuota(const QJsonValue& quota, const QDateTime& now) {
    AIServiceReading reading;
    reading.readAt = now;
    const QJsonValue bucketsValue = jsonValue(QStringLiteral("buckets"), quota);
    QList<QJsonObject> buckets;
    bool allObjects = bucketsValue.isArray();
    for (const QJsonValue& bucket : bucketsValue.toArray()) {
        allObjects = allObjects && bucket.isObject();
        buckets << bucket.toObject();
    }
    if (!allObjects)
        buckets.clear();
    for (const auto& [word, name] : {std::pair{"pro", "Pro models"}, std::pair{"flash", "Flash models"}}) {
        std::optional<QJsonObject> chosen;
        double smallest = 0;
        for (const QJsonObject& bucket : buckets) {
            const QJsonValue model = bucket.value(QLatin1String("modelId"));
            if (bucket.isEmpty() || !model.isString() ||
                !model.toString().toLower().contains(QLatin1String(word)))
                continue;
            const double fraction =
                jsonNumber(bucket.value(QLatin1String("remainingFraction"))).value_or(1.0);
            if (!chosen || fraction < smallest) {
                chosen = bucket;
                smallest = fraction;
            }
        }
        if (!chosen)
            continue;
        const auto remaining = jsonNumber(chosen->value(QLatin1String("remainingFraction")));
        if (!remaining)
            continue;
        AIUsageWindow window;
        window.usedPercent = *remaining <= 0 ? 100.0 : (1.0 - std::min(*remaining, 1.0)) * 100.0;
        window.resetsAt = jsonDate(chosen->value(QLatin1String("resetTime")));
        window.name = QString::fromLatin1(name);
        reading.windows << window;
    }
    return reading;
}

} // namespace talvorn::localsignin
