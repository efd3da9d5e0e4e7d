#include "TALVORN/automation/aiusage/AIUsageRecords.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace aiprovider {
QString rawValue(AIProvider provider) {
    return provider == AIProvider::claude ? QStringLiteral("claude") : QStringLiteral("codex");
}
std::optional<AIProvider> fromRaw(const QString& raw) {
    if (raw == QLatin1String("claude"))
        return AIProvider::claude;
    if (raw == QLatin1String("codex"))
        return AIProvider::codex;
    return std::nullopt;
}
} // namespace aiprovider

AITokens& AITokens::operator+=(const AITokens& other) {
    input += other.input;
    cachedInput += other.cachedInput;
    cacheWrite += other.cacheWrite;
    output += other.output;
    cacheWriteHour += other.cacheWriteHour;
    return *this;
}

void AIHourTokens::add(const AITokens& tokens, qint64 context) {
    if (context > mediumUpTo)
        longContext += tokens;
    else if (context <= shortUpTo)
        shortContext += tokens;
    else
        mediumContext += tokens;
}

AITokens AIHourTokens::sum() const {
    AITokens total = shortContext;
    total += mediumContext;
    total += longContext;
    return total;
}

QMap<QDateTime, QHash<QString, AITokens>> dailyTokens(const AIProviderUsage& usage, const QTimeZone& zone) {
    QMap<QDateTime, QHash<QString, AITokens>> days;
    for (auto hour = usage.hours.cbegin(); hour != usage.hours.cend(); ++hour) {
        const QDateTime day = hour.key().toTimeZone(zone).date().startOfDay(zone);
        for (auto model = hour->cbegin(); model != hour->cend(); ++model)
            days[day][model.key()] += model->sum();
    }
    return days;
}

QList<std::pair<QString, AITokens>> tokensByModel(const AIProviderUsage& usage) {
    QHash<QString, AITokens> totals;
    for (const auto& hour : usage.hours) {
        for (auto model = hour.cbegin(); model != hour.cend(); ++model)
            totals[model.key()] += model->sum();
    }
    QList<std::pair<QString, AITokens>> list;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        list.append({it.key(), *it});
    auto weight = [](const AITokens& t) {
        return t.input + t.cacheWrite + t.output;
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](const auto& a, const auto& b) { return weight(a.second) > weight(b.second); });
    return list;
}

bool priceNameMatches(const QString& priceName, const QString& model) {
    return model.toLower().startsWith(priceName.toLower());
}

namespace {

struct Rates {
    double input;
    double cachedInput;
    double output;
    double cacheWrite;
};

double bucketCost(const AITokens& tokens, const Rates& rates) {
    const double hourWrites = double(std::min(tokens.cacheWrite, tokens.cacheWriteHour));
    return (double(tokens.input) * rates.input + double(tokens.cachedInput) * rates.cachedInput +
            (double(tokens.cacheWrite) - hourWrites) * rates.cacheWrite + hourWrites * 2 * rates.input +
            double(tokens.output) * rates.output) /
           1'000'000.0;
}

} // namespace

double AIPrice::cost(const AIHourTokens& tokens) const {
    const Rates base{input, cachedInput, output, cacheWrite.value_or(input)};
    if (!longAbove)
        return bucketCost(tokens.shortContext, base) + bucketCost(tokens.mediumContext, base) +
               bucketCost(tokens.longContext, base);
    const double longIn = longInput.value_or(input);
    const Rates longRates{longIn, longCachedInput.value_or(cachedInput), longOutput.value_or(output),
                          longCacheWrite.value_or(cacheWrite.value_or(longIn))};
    if (*longAbove > 200000)
        return bucketCost(tokens.shortContext, base) + bucketCost(tokens.mediumContext, base) +
               bucketCost(tokens.longContext, longRates);
    return bucketCost(tokens.shortContext, base) + bucketCost(tokens.mediumContext, longRates) +
           bucketCost(tokens.longContext, longRates);
}

QJsonObject AIPrice::toJson() const {
    QJsonObject object{{QStringLiteral("input"), input},
                       {QStringLiteral("cachedInput"), cachedInput},
                       {QStringLiteral("output"), output}};
    auto put = [&object](const char* key, const std::optional<double>& value) {
        if (value)
            object.insert(QLatin1String(key), *value);
    };
    put("cacheWrite", cacheWrite);
    if (longAbove)
        object.insert(QStringLiteral("longAbove"), double(*longAbove));
    put("longInput", longInput);
    put("longCachedInput", longCachedInput);
    put("longOutput", longOutput);
    put("longCacheWrite", longCacheWrite);
    return object;
}

std::optional<AIPrice> AIPrice::fromJson(const QJsonObject& object) {
    const QJsonValue in = object.value(QLatin1String("input"));
    const QJsonValue cached = object.value(QLatin1String("cachedInput"));
    const QJsonValue out = object.value(QLatin1String("output"));
    if (!in.isDouble() || !cached.isDouble() || !out.isDouble())
        return std::nullopt;
    AIPrice price;
    price.input = in.toDouble();
    price.cachedInput = cached.toDouble();
    price.output = out.toDouble();
    auto optional = [&object](const char* key) -> std::optional<double> {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
    };
    price.cacheWrite = optional("cacheWrite");
    if (const auto above = optional("longAbove"); above && std::isfinite(*above) && std::abs(*above) < 9.0e18)
        price.longAbove = qint64(*above);
    price.longInput = optional("longInput");
    price.longCachedInput = optional("longCachedInput");
    price.longOutput = optional("longOutput");
    price.longCacheWrite = optional("longCacheWrite");
    return price;
}

QString AIUsageWindow::label() const {
    if (name)
        return *name;
    if (!windowMinutes)
        return QStringLiteral("Limit");
    const int minutes = *windowMinutes;
    if (minutes == 300)
        return QStringLiteral("Session");
    if (minutes == 10080)
        return QStringLiteral("Weekly");
    if (minutes % 1440 == 0)
        return QString::number(minutes / 1440) + QStringLiteral("-day");
    return QString::number(std::max(1, minutes / 60)) + QStringLiteral("-hour");
}

QString durationText(double seconds) {
    const qint64 m = std::isfinite(seconds) && seconds > 0 ? qint64(std::min(seconds, 9.0e15) / 60) : 0;
    if (m < 60)
        return QString::number(std::max<qint64>(1, m)) + QStringLiteral(" min");
    if (m < 1440)
        return QString::number(m / 60) + QStringLiteral(" h ") + QString::number(m % 60) +
               QStringLiteral(" min");
    return QString::number(m / 1440) + QStringLiteral(" d ") + QString::number((m / 60) % 24) +
           QStringLiteral(" h");
}

} // namespace talvorn
