#include "TALVORN/automation/aiusage/AIUsagePreferences.h"

#include "TALVORN/automation/aiusage/AIService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace talvorn {

const QString AIUsagePreferences::key = QStringLiteral("talvorn.aiUsage.v1");

bool AIUsagePreferences::isValid() const {
    const QList<int> refreshes{30, 60, 120, 300, 900};
    const QList<int> claudeMinutes{0, 15, 30, 60};
    if (!refreshes.contains(refreshSeconds) || !claudeMinutes.contains(claudeRefreshMinutes))
        return false;
    if (notifyAt && (*notifyAt < 50 || *notifyAt > 100))
        return false;
    if (meterWindow && *meterWindow != QLatin1String("session") && *meterWindow != QLatin1String("weekly"))
        return false;
    if (prices.size() > 40)
        return false;
    for (auto it = prices.cbegin(); it != prices.cend(); ++it) {
        if (it.key().size() > 60)
            return false;
        for (double rate : {it->input, it->cachedInput, it->output}) {
            if (!std::isfinite(rate) || rate < 0 || rate > 10000)
                return false;
        }
    }
    for (const QString& service : services) {
        if (!aiservice::fromRaw(service))
            return false;
    }
    if (serviceExtras.size() > 20)
        return false;
    for (const QString& extra : serviceExtras) {
        if (extra.size() > 200)
            return false;
    }
    return true;
}

QByteArray AIUsagePreferences::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("enabled"), enabled);
    object.insert(QStringLiteral("showsInMenuBar"), showsInMenuBar);
    object.insert(QStringLiteral("refreshSeconds"), refreshSeconds);
    if (notifyAt)
        object.insert(QStringLiteral("notifyAt"), *notifyAt);
    object.insert(QStringLiteral("liveCodex"), liveCodex);
    object.insert(QStringLiteral("claudeRefreshMinutes"), claudeRefreshMinutes);
    object.insert(QStringLiteral("serviceStatus"), serviceStatus);
    if (meterWindow)
        object.insert(QStringLiteral("meterWindow"), *meterWindow);
    QJsonObject priceObject;
    for (auto it = prices.cbegin(); it != prices.cend(); ++it)
        priceObject.insert(it.key(), it->toJson());
    object.insert(QStringLiteral("prices"), priceObject);
    object.insert(QStringLiteral("services"), QJsonArray::fromStringList(services));
    QJsonObject extras;
    for (auto it = serviceExtras.cbegin(); it != serviceExtras.cend(); ++it)
        extras.insert(it.key(), *it);
    object.insert(QStringLiteral("serviceExtras"), extras);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

namespace {

// A whole number that fits an int, else nothing.
std::optional<int> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!(number >= -2147483648.0 && number <= 2147483647.0) || number != std::floor(number))
        return std::nullopt;
    return int(number);
}

} // namespace

std::optional<AIUsagePreferences> AIUsagePreferences::fromJson(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    AIUsagePreferences preferences;
    auto flag = [&object](const char* name, bool& field) {
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isBool())
            field = value.toBool();
    };
    flag("enabled", preferences.enabled);
    flag("showsInMenuBar", preferences.showsInMenuBar);
    flag("liveCodex", preferences.liveCodex);
    flag("serviceStatus", preferences.serviceStatus);
    if (const auto seconds = wholeNumber(object.value(QLatin1String("refreshSeconds"))))
        preferences.refreshSeconds = *seconds;
    if (const auto minutes = wholeNumber(object.value(QLatin1String("claudeRefreshMinutes"))))
        preferences.claudeRefreshMinutes = *minutes;
    preferences.notifyAt = wholeNumber(object.value(QLatin1String("notifyAt")));
    if (const QJsonValue meter = object.value(QLatin1String("meterWindow")); meter.isString())
        preferences.meterWindow = meter.toString();
    if (const QJsonValue prices = object.value(QLatin1String("prices")); prices.isObject()) {
        const QJsonObject map = prices.toObject();
        bool whole = true;
        QMap<QString, AIPrice> read;
        for (auto it = map.begin(); it != map.end() && whole; ++it) {
            const auto price =
                it.value().isObject() ? AIPrice::fromJson(it.value().toObject()) : std::nullopt;
            whole = price.has_value();
            if (price)
                read.insert(it.key(), *price);
        }
        // The key is one value: a map with an unreadable entry is the wrong type as a whole.
        if (whole)
            preferences.prices = read;
    }
    if (const QJsonValue services = object.value(QLatin1String("services")); services.isArray()) {
        QStringList read;
        bool whole = true;
        for (const QJsonValue& entry : services.toArray()) {
            whole = whole && entry.isString();
            read << entry.toString();
        }
        if (whole)
            preferences.services = read;
    }
    if (const QJsonValue extras = object.value(QLatin1String("serviceExtras")); extras.isObject()) {
        QMap<QString, QString> read;
        bool whole = true;
        const QJsonObject map = extras.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            whole = whole && it.value().isString();
            read.insert(it.key(), it.value().toString());
        }
        if (whole)
            preferences.serviceExtras = read;
    }
    return preferences;
}

} // namespace talvorn
