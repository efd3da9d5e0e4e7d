#pragma once

#include "TALVORN/automation/aiusage/AIUsageRecords.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

namespace talvorn::platform {
class Notifications;
}

namespace talvorn {

// Limit windows of the two agents that reach the user's threshold, announced once per window period
// as quiet notifications, and the one window per agent the menu-bar meter shows.
class AIUsageAlerts final {
public:
    struct Alert {
        QString key;
        QString identifier;
        QString title;
        QString body;
        friend bool operator==(const Alert&, const Alert&) = default;
    };
    using Lanes = QList<std::pair<AIProvider, QList<AIUsageLane>>>;

    // A window whose reset time has come has started over: 0 % and no reset time, length and name kept.
    static AIUsageWindow currentForm(const AIUsageWindow& window, const QDateTime& now);
    // "codex.<lane>.Weekly.<reset seconds or 0>".
    static QString alertKey(AIProvider provider, const QString& lane, const AIUsageWindow& window);
    static Alert alertFor(AIProvider provider, const QString& lane, const AIUsageWindow& current,
                          const QDateTime& now);

    // The alerts due now (Claude first, lanes and windows in order), each key recorded so that it is
    // never due again in this run; none without a threshold.
    QList<Alert> check(const Lanes& lanes, std::optional<int> threshold, const QDateTime& now);
    // Hands each alert to the desktop as a passive notification; a failure is not retried.
    static void post(platform::Notifications& notifications, const QList<Alert>& alerts);

    // "session": the first 5-hour window; "weekly": the first unnamed 7-day window; otherwise, or
    // when there is none, the fullest (the first of equals).
    static std::optional<AIUsageWindow>
    meterWindow(const QList<AIUsageLane>& lanes, const std::optional<QString>& choice, const QDateTime& now);

    const QSet<QString>& notified() const { return m_notified; }

private:
    QSet<QString> m_notified;
};

} // namespace talvorn
