#include "TALVORN/automation/aiusage/KeyedServiceReaders.h"

#include "TALVORN/automation/aiusage/AIServiceRequests.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>
#include <memory>

namespace talvorn::keyedservice {

const QString teamIdMissing = QStringLiteral("Add the team ID from the xAI Console.");

Hosts Hosts::standard() {
    using A = AIService;
    Hosts hosts;
    hosts.base = {{A::openrouter, QStringLiteral("https://openrouter.ai")},
                  {A::openai, QStringLiteral("https://api.openai.com")},
                  {A::deepseek, QStringLiteral("https://api.deepseek.com")},
                  {A::moonshot, QStringLiteral("https://api.moonshot.ai")},
                  {A::kimi, QStringLiteral("https://api.kimi.com")},
                  {A::xai, QStringLiteral("https://management-api.x.ai")},
                  {A::elevenlabs, QStringLiteral("https://api.elevenlabs.io")},
                  {A::vercel, QStringLiteral("https://ai-gateway.vercel.sh")},
                  {A::poe, QStringLiteral("https://api.poe.com")},
                  {A::deepinfra, QStringLiteral("https://api.deepinfra.com")},
                  {A::fireworks, QStringLiteral("https://api.fireworks.ai")},
                  {A::zai, QStringLiteral("https://api.z.ai")},
                  {A::synthetic, QStringLiteral("https://api.synthetic.new")},
                  {A::zenmux, QStringLiteral("https://zenmux.ai")},
                  {A::chutes, QStringLiteral("https://api.chutes.ai")}};
    hosts.moonshotChina = QStringLiteral("https://api.moonshot.cn");
    return hosts;
}

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

std::optional<double> numberAt(const QString& path, const QJsonValue& value) {
    return jsonNumber(jsonValue(path, value));
}
std::optional<QString> textAt(const QString& path, const QJsonValue& value) {
    const QJsonValue found = jsonValue(path, value);
    return found.isString() ? std::optional<QString>(found.toString()) : std::nullopt;
}
std::optional<bool> flagAt(const QString& path, const QJsonValue& value) {
    const QJsonValue found = jsonValue(path, value);
    if (found.isBool())
        return found.toBool();
    if (found.isDouble() && (found.toDouble() == 0 || found.toDouble() == 1))
        return found.toDouble() == 1;
    return std::nullopt;
}
QList<QJsonObject> listAt(const QString& path, const QJsonValue& value) {
    const QJsonValue found = jsonValue(path, value);
    QList<QJsonObject> list;
    if (!found.isArray())
        return list;
    for (const QJsonValue& element : found.toArray()) {
        if (!element.isObject())
            return {};
        list << element.toObject();
    }
    return list;
}
double clampPercent(double x) {
    return x <= 0 || std::isnan(x) ? 0 : std::min(x, 100.0);
}
QString capitalised(const QString& text) {
    QStringList words = text.split(u' ');
    for (QString& word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(u' ');
}

struct Read {
    AIServiceReading reading;
    QString locale;
    QTimeZone zone;
    QDateTime now;

    QString money(double x, const QString& code = QStringLiteral("USD")) const {
        return formatMoney(code, x, locale);
    }
    QString count(double x) const {
        const QLocale place = locale.isEmpty() ? QLocale() : QLocale(locale);
        return std::isfinite(x) && std::abs(x) < 9.0e18 ? place.toString(qint64(std::trunc(x))) : QString();
    }
    void fact(const char* label, const QString& value) {
        reading.facts << AIServiceFact{QString::fromUtf8(label), value};
    }
    void window(double percent, std::optional<int> minutes, std::optional<QDateTime> resets,
                std::optional<QString> name) {
        reading.windows << AIUsageWindow{percent, minutes, resets, std::move(name)};
    }
};

void firstAnswer(AIService service, const QJsonValue& a, Read& r) {
    using A = AIService;
    auto n = [&a](const char* path) {
        return numberAt(QLatin1String(path), a);
    };
    switch (service) {
    case A::openrouter: {
        if (const auto limit = n("data.limit"); limit && *limit > 0) {
            std::optional<double> remaining = n("data.limit_remaining");
            if (!remaining) {
                const auto usage = n("data.usage");
                remaining = usage ? std::max(*limit - *usage, 0.0) : *limit;
            }
            r.window(clampPercent((*limit - *remaining) / *limit * 100), std::nullopt, std::nullopt,
                     QStringLiteral("Key spending cap"));
            r.fact("Cap",
                   r.money(*remaining) + QStringLiteral(" of ") + r.money(*limit) + QStringLiteral(" left"));
        }
        if (const auto monthly = n("data.usage_monthly"))
            r.fact("This month", r.money(*monthly));
        if (flagAt(QStringLiteral("data.is_free_tier"), a) == true)
            r.reading.plan = QStringLiteral("Free");
        break;
    }
    case A::openai: {
        const qint64 todayStart = r.now.toTimeZone(r.zone).date().startOfDay(r.zone).toSecsSinceEpoch();
        double total = 0;
        double today = 0;
        for (const QJsonObject& bucket : listAt(QStringLiteral("data"), a)) {
            double sum = 0;
            for (const QJsonValue& result : bucket.value(QLatin1String("results")).toArray())
                sum += numberAt(QStringLiteral("amount.value"), result).value_or(0);
            total += sum;
            if (const auto start = jsonNumber(bucket.value(QLatin1String("start_time")));
                start && *start >= double(todayStart))
                today += sum;
        }
        r.fact("30 days", r.money(total));
        r.fact("Today", r.money(today));
        break;
    }
    case A::deepseek:
        for (const QJsonObject& entry : listAt(QStringLiteral("balance_infos"), a)) {
            if (entry.isEmpty())
                continue;
            const auto total = jsonNumber(entry.value(QLatin1String("total_balance")));
            if (!total)
                continue;
            const QJsonValue currency = entry.value(QLatin1String("currency"));
            const QString code = currency.isString() ? currency.toString().toUpper() : QStringLiteral("USD");
            r.fact("Balance", r.money(*total, code));
            if (const auto granted = jsonNumber(entry.value(QLatin1String("granted_balance")));
                granted && *granted > 0)
                r.fact("Granted", r.money(*granted, code));
        }
        if (flagAt(QStringLiteral("is_available"), a) == false)
            r.fact("Status", QStringLiteral("Balance can't be used"));
        break;
    case A::moonshot:
        if (const auto available = n("data.available_balance"))
            r.fact("Available", r.money(*available));
        if (const auto vouchers = n("data.voucher_balance"); vouchers && *vouchers > 0)
            r.fact("Vouchers", r.money(*vouchers));
        if (const auto cash = n("data.cash_balance"); cash && *cash < 0)
            r.fact("In deficit", r.money(-*cash));
        break;
    case A::kimi:
    case A::synthetic:
    case A::chutes:
        collectLimitWindows(a, std::nullopt, r.reading.windows);
        break;
    case A::xai: {
        std::optional<double> value = n("total.val");
        if (!value)
            value = n("balance.val");
        if (value)
            r.fact("Prepaid balance", r.money(std::abs(*value) / 100));
        break;
    }
    case A::elevenlabs: {
        const auto used = n("character_count");
        const auto limit = n("character_limit");
        if (used && limit && *limit > 0) {
            r.window(std::min(*used / *limit * 100, 100.0), std::nullopt,
                     jsonDate(jsonValue(QStringLiteral("next_character_count_reset_unix"), a)),
                     QStringLiteral("Characters"));
            r.fact("Characters", r.count(*used) + QStringLiteral(" of ") + r.count(*limit));
        }
        if (const auto tier = textAt(QStringLiteral("tier"), a))
            r.reading.plan = capitalised(*tier);
        break;
    }
    case A::vercel:
        if (const auto balance = n("balance"))
            r.fact("Balance", r.money(*balance));
        if (const auto spent = n("total_used"))
            r.fact("Spent", r.money(*spent));
        break;
    case A::poe:
        if (const auto points = n("current_point_balance"))
            r.fact("Points", r.count(*points));
        break;
    case A::deepinfra:
        if (const auto stripe = n("stripe_balance"))
            r.reading.facts << AIServiceFact{*stripe > 0 ? QStringLiteral("Owed")
                                                         : QStringLiteral("Available"),
                                             r.money(std::abs(*stripe))};
        break;
    case A::zai:
        for (const QJsonObject& limit : listAt(QStringLiteral("data.limits"), a)) {
            if (limit.isEmpty())
                continue;
            const auto percent = jsonNumber(limit.value(QLatin1String("percentage")));
            if (!percent)
                continue;
            const QJsonValue typeValue = limit.value(QLatin1String("type"));
            const QString type = typeValue.isString() ? typeValue.toString() : QString();
            auto whole = [](const std::optional<double>& x) {
                return x && std::isfinite(*x) && std::abs(*x) < 1.0e9 ? qint64(std::trunc(*x)) : 0;
            };
            const qint64 count = whole(jsonNumber(limit.value(QLatin1String("number"))));
            const qint64 unit = whole(jsonNumber(limit.value(QLatin1String("unit"))));
            const qint64 perUnit = unit == 1 ? 1440 : unit == 3 ? 60 : unit == 5 ? 1 : unit == 6 ? 10080 : 0;
            const qint64 minutes = count * perUnit;
            std::optional<QString> name;
            if (type == QLatin1String("TIME_LIMIT"))
                name = QStringLiteral("Tools (MCP)");
            else if (minutes == 300)
                name = QStringLiteral("Session");
            r.window(clampPercent(*percent),
                     minutes >= 1 && minutes < 2147483647 ? std::optional<int>(int(minutes)) : std::nullopt,
                     jsonDate(limit.value(QLatin1String("nextResetTime"))), name);
        }
        r.reading.plan = textAt(QStringLiteral("data.planName"), a);
        break;
    case A::zenmux:
        for (const auto& [prefix, minutes, name] : {std::tuple{"data.quota_5_hour", 300, "Session"},
                                                    std::tuple{"data.quota_7_day", 10080, "Weekly"}}) {
            const auto v = numberAt(QLatin1String(prefix) + QStringLiteral(".usage_percentage"), a);
            if (!v)
                continue;
            r.window(clampPercent(*v * 100), minutes,
                     jsonDate(jsonValue(QLatin1String(prefix) + QStringLiteral(".resets_at"), a)),
                     QString::fromLatin1(name));
        }
        if (const auto tier = textAt(QStringLiteral("data.plan.tier"), a))
            r.reading.plan = capitalised(*tier);
        break;
    case A::fireworks:
    case A::cursor:
    case A::gemini:
        break;
    }
}

Result finalCheck(const Read& r) {
    if (r.reading.windows.isEmpty() && r.reading.facts.isEmpty())
        return std::unexpected(AIServiceError::unreadable());
    return r.reading;
}

QString isoSeconds(const QDateTime& moment) {
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

} // namespace

void read(AIServiceTransport& transport, AIService service, const QString& key,
          const std::optional<QString>& extra, const QDateTime& now, QObject* context,
          std::function<void(Result)> done, const Hosts& hosts, const QString& locale,
          const QTimeZone& zone) {
    auto later = [context, done](Result result) {
        QMetaObject::invokeMethod(
            context, [done, result] { done(result); }, Qt::QueuedConnection);
    };
    if (aiservice::usesLocalSignIn(service) || !hosts.base.contains(service)) {
        later(std::unexpected(AIServiceError::unreadable()));
        return;
    }
    const QString base = hosts.base.value(service);
    const Headers headers =
        service == AIService::elevenlabs ? Headers{{"xi-api-key", key.toUtf8()}} : bearerHeaders(key);
    auto state = std::make_shared<Read>(Read{{}, locale, zone, now});
    state->reading.readAt = now;
    QString path;
    switch (service) {
    case AIService::openrouter:
        path = QStringLiteral("/api/v1/key");
        break;
    case AIService::openai:
        path = QStringLiteral("/v1/organization/costs?start_time=%1&bucket_width=1d&limit=31")
                   .arg(now.toSecsSinceEpoch() - 2592000);
        break;
    case AIService::deepseek:
        path = QStringLiteral("/user/balance");
        break;
    case AIService::moonshot:
        path = QStringLiteral("/v1/users/me/balance");
        break;
    case AIService::kimi:
        path = QStringLiteral("/coding/v1/usages");
        break;
    case AIService::xai: {
        const QString team = extra.value_or(QString()).trimmed();
        if (team.isEmpty()) {
            later(std::unexpected(AIServiceError::notSignedIn(teamIdMissing)));
            return;
        }
        // The team ID is the user's text: encoded as one path segment, so "/", "?", "#" or ".." stay in it.
        path = QStringLiteral("/v1/billing/teams/") + QString::fromLatin1(QUrl::toPercentEncoding(team)) +
               QStringLiteral("/prepaid/balance");
        break;
    }
    case AIService::elevenlabs:
        path = QStringLiteral("/v1/user/subscription");
        break;
    case AIService::vercel:
        path = QStringLiteral("/v1/credits");
        break;
    case AIService::poe:
        path = QStringLiteral("/usage/current_balance");
        break;
    case AIService::deepinfra:
        path = QStringLiteral("/payment/checklist?compute_owed=true");
        break;
    case AIService::fireworks:
        path = QStringLiteral("/v1/accounts");
        break;
    case AIService::zai:
        path = QStringLiteral("/api/monitor/usage/quota/limit");
        break;
    case AIService::synthetic:
        path = QStringLiteral("/v2/quotas");
        break;
    case AIService::zenmux:
        path = QStringLiteral("/api/v1/management/subscription/detail");
        break;
    case AIService::chutes:
        path = QStringLiteral("/users/me/subscription_usage");
        break;
    case AIService::cursor:
    case AIService::gemini:
        break;
    }
    QPointer<AIServiceTransport> network(&transport);
    auto afterFirst = [network, service, state, done, context, headers, base, now](const QJsonValue& answer) {
        firstAnswer(service, answer, *state);
        if (!network)
            return;
        if (service == AIService::openrouter) {
            network->fetchServiceJSON(
                {base + QStringLiteral("/api/v1/credits"), headers, "GET", std::nullopt}, context,
                [state, done](AIServiceTransport::Result credits) {
                    if (credits) {
                        const auto total = numberAt(QStringLiteral("data.total_credits"), *credits);
                        const auto usage = numberAt(QStringLiteral("data.total_usage"), *credits);
                        if (total && usage)
                            state->fact("Balance", state->money(*total - *usage));
                    }
                    // A failed credits call is dropped; the plan from the key's answer stays.
                    done(finalCheck(*state));
                });
            return;
        }
        if (service == AIService::deepinfra) {
            const std::optional<bool> suspended = flagAt(QStringLiteral("suspended"), answer);
            network->fetchServiceJSON(
                {base + QStringLiteral("/payment/usage?from=current"), headers, "GET", std::nullopt}, context,
                [state, done, suspended](AIServiceTransport::Result usage) {
                    if (usage) {
                        const QList<QJsonObject> months = listAt(QStringLiteral("months"), *usage);
                        if (!months.isEmpty()) {
                            if (const auto cost =
                                    jsonNumber(months.last().value(QLatin1String("total_cost"))))
                                state->fact("This month", state->money(*cost / 100));
                        }
                    }
                    if (suspended == true)
                        state->fact("Status", QStringLiteral("Suspended"));
                    done(finalCheck(*state));
                });
            return;
        }
        if (service == AIService::fireworks) {
            const auto name = textAt(QStringLiteral("accounts.0.name"), answer);
            static const QRegularExpression accountPath(QStringLiteral("^accounts/[A-Za-z0-9._-]+$"));
            const QString account = name && name->startsWith(QLatin1String("accounts/"))
                                        ? *name
                                        : QStringLiteral("accounts/") + name.value_or(QString());
            // The server's text goes into the path: only a plain account name does.
            if (!name || !accountPath.match(account).hasMatch()) {
                done(std::unexpected(AIServiceError::unreadable()));
                return;
            }
            const QString summary =
                base + QStringLiteral("/v1/") + account + QStringLiteral("/billing/summary?startTime=") +
                isoSeconds(now.addSecs(-2592000)) + QStringLiteral("&endTime=") + isoSeconds(now);
            network->fetchServiceJSON(
                {summary, headers, "GET", std::nullopt}, context,
                [state, done](AIServiceTransport::Result billing) {
                    if (!billing) {
                        done(std::unexpected(billing.error()));
                        return;
                    }
                    state->fact("30 days",
                                state->money(sumTotalCost(listAt(QStringLiteral("lineItems"), *billing), 0)));
                    done(finalCheck(*state));
                });
            return;
        }
        done(finalCheck(*state));
    };
    const QString first = base + path;
    const QString china = hosts.moonshotChina + path;
    transport.fetchServiceJSON(
        {first, headers, "GET", std::nullopt}, context,
        [network, service, afterFirst, done, context, headers, china](AIServiceTransport::Result answer) {
            if (!answer && service == AIService::moonshot &&
                answer.error().kind == AIServiceError::Kind::rejected && network) {
                network->fetchServiceJSON({china, headers, "GET", std::nullopt}, context,
                                          [afterFirst, done](AIServiceTransport::Result again) {
                                              if (!again)
                                                  done(std::unexpected(again.error()));
                                              else
                                                  afterFirst(*again);
                                          });
                return;
            }
            if (!answer) {
                done(std::unexpected(answer.error()));
                return;
            }
            afterFirst(*answer);
        });
}

} // namespace talvorn::keyedservice
