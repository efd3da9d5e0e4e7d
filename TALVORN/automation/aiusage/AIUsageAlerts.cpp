#include "TALVORN/automation/aiusage/AIUsageAlerts.h"

#include "platform/notifications/Notifications.h"

#include <cmath>

namespace talvorn {

AIUsageWindow AIUsageAlerts::currentForm(const AIUsageWindow& window, const QDateTime& now) {
    AIUsageWindow current = window;
    if (window.resetsAt && *window.resetsAt <= now) {
        current.usedPercent = 0;
        current.resetsAt.reset();
    }
    return current;
}

QString AIUsageAlerts::alertKey(AIProvider provider, const QString& lane, const AIUsageWindow& window) {
    const qint64 reset = window.resetsAt ? window.resetsAt->toSecsSinceEpoch() : 0;
    return aiprovider::rawValue(provider) + u'.' + lane + u'.' + window.label() + u'.' +
           QString::number(reset);
}

AIUsageAlerts::Alert AIUsageAlerts::alertFor(AIProvider provider, const QString& lane,
                                             const AIUsageWindow& current, const QDateTime& now) {
    Alert alert;
    alert.key = alertKey(provider, lane, current);
    alert.identifier = QStringLiteral("talvorn.aiusage.") + alert.key;
    const QString agent = provider == AIProvider::claude ? QStringLiteral("Claude") : QStringLiteral("Codex");
    alert.title = agent + QStringLiteral(": ") + QString::number(qint64(std::round(current.usedPercent))) +
                  QStringLiteral("% of the ") + current.label().toLower() + QStringLiteral(" limit used");
    alert.body =
        current.resetsAt
            ? QStringLiteral("Starts over in ") +
                  durationText(std::max<double>(0, double(now.msecsTo(*current.resetsAt)) / 1000.0)) + u'.'
            : QStringLiteral("Pace yourself.");
    return alert;
}

QList<AIUsageAlerts::Alert> AIUsageAlerts::check(const Lanes& lanes, std::optional<int> threshold,
                                                 const QDateTime& now) {
    QList<Alert> due;
    if (!threshold)
        return due;
    for (AIProvider provider : {AIProvider::claude, AIProvider::codex}) {
        for (const auto& [owner, providerLanes] : lanes) {
            if (owner != provider)
                continue;
            for (const AIUsageLane& lane : providerLanes) {
                for (const AIUsageWindow& window : lane.windows) {
                    const AIUsageWindow current = currentForm(window, now);
                    if (std::isnan(current.usedPercent) || current.usedPercent < double(*threshold))
                        continue;
                    const QString key = alertKey(provider, lane.id, current);
                    if (m_notified.contains(key))
                        continue;
                    m_notified.insert(key);
                    due << alertFor(provider, lane.id, current, now);
                }
            }
        }
    }
    return due;
}

void AIUsageAlerts::post(platform::Notifications& notifications, const QList<Alert>& alerts) {
    for (const Alert& alert : alerts) {
        platform::NotificationRequest request;
        request.title = alert.title;
        request.body = alert.body;
        request.identifier = alert.identifier;
        request.passive = true;
        request.sound = platform::NotificationRequest::Sound::silent;
        notifications.post(request);
    }
}

std::optional<AIUsageWindow> AIUsageAlerts::meterWindow(const QList<AIUsageLane>& lanes,
                                                        const std::optional<QString>& choice,
                                                        const QDateTime& now) {
    QList<AIUsageWindow> windows;
    for (const AIUsageLane& lane : lanes) {
        for (const AIUsageWindow& window : lane.windows)
            windows << currentForm(window, now);
    }
    std::optional<AIUsageWindow> fullest;
    for (const AIUsageWindow& window : windows) {
        if (!std::isnan(window.usedPercent) && (!fullest || window.usedPercent > fullest->usedPercent))
            fullest = window;
    }
    if (choice == QLatin1String("session")) {
        for (const AIUsageWindow& window : windows) {
            if (window.windowMinutes == 300)
                return window;
        }
    } else if (choice == QLatin1String("weekly")) {
        for (const AIUsageWindow& window : windows) {
            if (window.windowMinutes == 10080 && !window.name)
                return window;
        }
    }
    return fullest;
}

} // namespace talvorn
