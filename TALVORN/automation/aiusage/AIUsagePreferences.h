#pragma once

#include "TALVORN/automation/aiusage/AIUsageRecords.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

// The AI usage settings, stored as one JSON object under "talvorn.aiUsage.v1". Reading is lenient key
// by key; whether a value may be used at all is the one validity test.
struct AIUsagePreferences {
    static const QString key;

    bool enabled = false;
    bool showsInMenuBar = false;
    int refreshSeconds = 60;
    std::optional<int> notifyAt;
    bool liveCodex = true;
    int claudeRefreshMinutes = 15;
    bool serviceStatus = false;
    std::optional<QString> meterWindow;
    // The user's price overrides, by model name as typed.
    QMap<QString, AIPrice> prices;
    // Raw values of the services switched on, in the user's order.
    QStringList services;
    // Per-service text by raw value (xAI's team ID).
    QMap<QString, QString> serviceExtras;

    friend bool operator==(const AIUsagePreferences&, const AIUsagePreferences&) = default;

    // Refresh every 30, 60, 120, 300 or 900 s; alerts at 50–100 %; Claude Code refreshed every 0, 15,
    // 30 or 60 minutes; the meter on the session or weekly window; at most 40 finite price overrides
    // within 0–10,000 with names of up to 60 characters; known services; at most 20 extras of up to
    // 200 characters.
    bool isValid() const;

    // Every key but the two absent optional ones.
    QByteArray toJson() const;
    // A missing key or one of the wrong type takes its initial value; only a document that is not a
    // JSON object gives nothing.
    static std::optional<AIUsagePreferences> fromJson(const QByteArray& data);
};

} // namespace talvorn
