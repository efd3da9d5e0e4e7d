#include "TALVORN/automation/aiusage/CodexLiveUsage.h"

#include "TALVORN/automation/aiusage/AIServiceRequests.h"
#include "TALVORN/automation/aiusage/AIUsageTexts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::codexlive {

const char* const usageAddress = "https://chatgpt.com/backend-api/wham/usage";
const char* const authClaim = "https://api.openai.com/auth";

QString Failure::message() const {
    switch (kind) {
    case Kind::noSignIn:
        return QStringLiteral("Sign in to Codex on this computer to see live limits.");
    case Kind::expired:
        return QStringLiteral(
            "Codex's sign-in has expired. Open Codex once. Showing what its log last said.");
    case Kind::rejected:
        if (status == 401)
            return QStringLiteral("OpenAI didn't accept Codex's sign-in. Open Codex once.");
        return QStringLiteral("OpenAI answered %1. Showing the log.").arg(status);
    case Kind::unreachable:
        break;
    }
    return QStringLiteral("OpenAI couldn't be reached. Showing what Codex's log last said.");
}

QJsonObject tokenClaims(const QString& token) {
    const QStringList pieces = token.split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return {};
    QByteArray payload = pieces[1].toLatin1().replace('-', '+').replace('_', '/');
    while (payload.size() % 4 != 0)
        payload += '=';
    auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(*decoded);
    return document.isObject() ? document.object() : QJsonObject{};
}

namespace {

std::optional<QString> text(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<double> number(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() && std::isfinite(value.toDouble()) ? std::optional<double>(value.toDouble())
                                                               : std::nullopt;
}

std::optional<QDateTime> epoch(const std::optional<double>& seconds) {
    if (!seconds || std::abs(*seconds) > 1.0e12)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*seconds * 1000.0)), QTimeZone::utc());
}

// A small file of the user's that another program rewrites: read only as a regular file, never
// waiting on a FIFO put in its place.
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

std::optional<AIUsageWindow> window(const QJsonObject& limit, const char* key,
                                    const std::optional<QString>& name) {
    const QJsonValue value = limit.value(QLatin1String(key));
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto used = number(object, "used_percent");
    if (!used)
        return std::nullopt;
    AIUsageWindow result;
    result.usedPercent = *used;
    if (const auto seconds = number(object, "limit_window_seconds");
        seconds && *seconds == std::floor(*seconds) && std::abs(*seconds) < 1.0e11)
        result.windowMinutes = int(qint64(*seconds) / 60);
    result.resetsAt = epoch(number(object, "reset_at"));
    if (name)
        result.name = QLatin1String(key) == QLatin1String("secondary_window")
                          ? *name + QStringLiteral(" (") + result.label().toLower() + u')'
                          : *name;
    return result;
}

QList<AIUsageWindow> windows(const QJsonValue& value, const std::optional<QString>& name) {
    QList<AIUsageWindow> list;
    if (!value.isObject())
        return list;
    for (const char* key : {"primary_window", "secondary_window"}) {
        if (auto found = window(value.toObject(), key, name))
            list << *found;
    }
    return list;
}

} // namespace

std::optional<Credentials> readCredentials(const QString& home) {
    const auto bytes = readSmallFile(home + QStringLiteral("/.codex/auth.json"));
    if (!bytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    const QJsonValue tokens = document.object().value(QLatin1String("tokens"));
    if (!document.isObject() || !tokens.isObject())
        return std::nullopt;
    const auto access = text(tokens.toObject(), "access_token");
    if (!access || access->isEmpty())
        return std::nullopt;
    Credentials credentials;
    credentials.accessToken = *access;
    if (const auto identity = text(tokens.toObject(), "id_token")) {
        const QJsonObject claims = tokenClaims(*identity);
        credentials.account.email = text(claims, "email");
        if (const QJsonValue auth = claims.value(QLatin1String(authClaim)); auth.isObject()) {
            credentials.account.plan = aiPlanTitle(text(auth.toObject(), "chatgpt_plan_type"));
            credentials.account.renews =
                jsonDate(auth.toObject().value(QLatin1String("chatgpt_subscription_active_until")));
        }
    }
    credentials.expires = epoch(number(tokenClaims(*access), "exp"));
    credentials.accountID = text(tokens.toObject(), "account_id");
    return credentials;
}

std::pair<QList<AIUsageLane>, AIAccount> parseUsage(const QByteArray& body, const AIAccount& account,
                                                    const QDateTime& now, const QString& locale) {
    AIAccount updated = account;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return {{}, updated};
    const QJsonObject reply = document.object();
    if (!updated.email)
        updated.email = text(reply, "email");
    if (const auto plan = text(reply, "plan_type"))
        updated.plan = aiPlanTitle(plan);
    if (const QJsonValue reset = reply.value(QLatin1String("rate_limit_reset_credits")); reset.isObject()) {
        const auto count = number(reset.toObject(), "available_count");
        updated.resetCredits = count && *count == std::floor(*count) && std::abs(*count) < 9.0e15
                                   ? std::optional<qint64>(qint64(*count))
                                   : std::nullopt;
    }
    QList<AIUsageWindow> main = windows(reply.value(QLatin1String("rate_limit")), std::nullopt);
    main += windows(reply.value(QLatin1String("code_review_rate_limit")), QStringLiteral("Code review"));
    std::optional<QString> credits;
    if (const QJsonValue value = reply.value(QLatin1String("credits")); value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.value(QLatin1String("has_credits")).toBool(false) == true &&
            object.value(QLatin1String("has_credits")).isBool()) {
            std::optional<double> balance;
            if (const auto written = text(object, "balance")) {
                bool ok = false;
                const double parsed = written->toDouble(&ok);
                if (ok && std::isfinite(parsed))
                    balance = parsed;
            } else {
                balance = number(object, "balance");
            }
            const QLocale place = locale.isEmpty() ? QLocale() : QLocale(locale);
            if (object.value(QLatin1String("unlimited")).toBool(false))
                credits = QStringLiteral("Unlimited credits");
            else if (balance)
                credits = QStringLiteral("Credits: ") + place.toString(std::round(*balance * 100.0) / 100.0,
                                                                       'f', QLocale::FloatingPointShortest);
        }
    }
    QList<AIUsageLane> lanes;
    if (!main.isEmpty())
        lanes << AIUsageLane{
            QStringLiteral("codex"), QStringLiteral("Codex"), main, updated.plan, credits, now,
            QStringLiteral("Live")};
    for (const QJsonValue& extra : reply.value(QLatin1String("additional_rate_limits")).toArray()) {
        if (!extra.isObject())
            continue;
        const QJsonObject object = extra.toObject();
        const QString name =
            text(object, "limit_name")
                .value_or(text(object, "metered_feature").value_or(QStringLiteral("Extra limit")));
        const QList<AIUsageWindow> found = windows(object.value(QLatin1String("rate_limit")), std::nullopt);
        if (!found.isEmpty())
            lanes << AIUsageLane{QStringLiteral("codex-") + name.toLower(),
                                 name,
                                 found,
                                 std::nullopt,
                                 std::nullopt,
                                 now,
                                 QStringLiteral("Live")};
    }
    return {lanes, updated};
}

void fetch(AIServiceTransport& transport, const Credentials& credentials, const QDateTime& now,
           QObject* context, std::function<void(Result)> done, const QString& address) {
    if (credentials.expires && *credentials.expires < now.addSecs(300)) {
        QMetaObject::invokeMethod(
            context,
            [done] {
                done(std::unexpected(Failure{Failure::Kind::expired, 0}));
            },
            Qt::QueuedConnection);
        return;
    }
    AIServiceRequest request;
    request.url = address.isEmpty() ? QString::fromLatin1(usageAddress) : address;
    request.headers = bearerHeaders(credentials.accessToken);
    if (credentials.accountID)
        request.headers.append({QByteArrayLiteral("ChatGPT-Account-Id"), credentials.accountID->toUtf8()});
    const AIAccount account = credentials.account;
    transport.fetch(request, context,
                    [done, account, now](std::expected<AIServiceTransport::Answer, QString> answer) {
                        if (!answer) {
                            done(std::unexpected(Failure{Failure::Kind::unreachable, 0}));
                            return;
                        }
                        if (answer->status != 200) {
                            done(std::unexpected(Failure{Failure::Kind::rejected, answer->status}));
                            return;
                        }
                        done(parseUsage(answer->body, account, now));
                    });
}

} // namespace talvorn::codexlive
