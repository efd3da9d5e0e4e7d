#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace talvorn {

// The value records the AI usage engine shares with its pages: the two coding agents, token counts
// and their prices, limit windows and lanes, account facts and the scanned usage of an agent. Values
// only; pricing is the one behaviour, since every caller must get the same dollars.

enum class AIProvider { claude, codex };

namespace aiprovider {
QString rawValue(AIProvider provider);
std::optional<AIProvider> fromRaw(const QString& raw);
} // namespace aiprovider

// Token counts of one kind of use; `cacheWriteHour` is the part of `cacheWrite` written to the
// one-hour prompt cache.
struct AITokens {
    qint64 input = 0;
    qint64 cachedInput = 0;
    qint64 cacheWrite = 0;
    qint64 output = 0;
    qint64 cacheWriteHour = 0;

    AITokens& operator+=(const AITokens& other);
    friend bool operator==(const AITokens&, const AITokens&) = default;
};

// One model's tokens of one hour, by the context size they were sent with.
struct AIHourTokens {
    static constexpr qint64 shortUpTo = 200000;
    static constexpr qint64 mediumUpTo = 272000;

    AITokens shortContext;
    AITokens mediumContext;
    AITokens longContext;
    friend bool operator==(const AIHourTokens&, const AIHourTokens&) = default;

    // One request's tokens, into the bucket of its context size: up to 200,000 short, up to 272,000
    // medium, above that long.
    void add(const AITokens& tokens, qint64 context);
    AITokens sum() const;
};

// The price of one model in US dollars per million tokens, with optional long-context rates that
// apply from `longAbove` tokens of context.
struct AIPrice {
    double input = 0;
    double cachedInput = 0;
    double output = 0;
    std::optional<double> cacheWrite;
    std::optional<qint64> longAbove;
    std::optional<double> longInput;
    std::optional<double> longCachedInput;
    std::optional<double> longOutput;
    std::optional<double> longCacheWrite;

    friend bool operator==(const AIPrice&, const AIPrice&) = default;

    // Above 200,000 tokens only the long bucket takes the long rates; a lower threshold gives them to
    // the medium bucket too. Hour-cache writes cost twice the input rate.
    double cost(const AIHourTokens& tokens) const;

    // The three base rates always, the optional ones only when present.
    QJsonObject toJson() const;
    // The three base rates must be numbers; an optional one of the wrong type counts as absent.
    static std::optional<AIPrice> fromJson(const QJsonObject& object);
};

// Spend over a span.
struct AICost {
    double dollars = 0;
    AITokens tokens;
    QSet<QString> unpricedModels;
    QSet<QString> pricedModels;
    friend bool operator==(const AICost&, const AICost&) = default;
};

// One limit window.
struct AIUsageWindow {
    double usedPercent = 0;
    std::optional<int> windowMinutes;
    std::optional<QDateTime> resetsAt;
    std::optional<QString> name;

    friend bool operator==(const AIUsageWindow&, const AIUsageWindow&) = default;

    // The name when given; "Session" for five hours, "Weekly" for seven days, "N-day" and "N-hour"
    // otherwise, "Limit" without a length.
    QString label() const;
};

// One lane of limit windows, as one source reported it.
struct AIUsageLane {
    QString id;
    QString name;
    QList<AIUsageWindow> windows;
    std::optional<QString> plan;
    std::optional<QString> credits;
    QDateTime reportedAt;
    QString source;
    friend bool operator==(const AIUsageLane&, const AIUsageLane&) = default;
};

struct AIAccount {
    std::optional<QString> email;
    std::optional<QString> plan;
    std::optional<QDateTime> renews;
    std::optional<qint64> resetCredits;
    friend bool operator==(const AIAccount&, const AIAccount&) = default;
};

// Scanned usage of one agent: the hours map the start of an hour to each model's tokens in it.
struct AIProviderUsage {
    AIProvider provider = AIProvider::claude;
    QList<AIUsageLane> lanes;
    QMap<QDateTime, QHash<QString, AIHourTokens>> hours;
    QHash<QString, AITokens> projects;
    std::optional<QDateTime> lastActivity;
    int files = 0;
    friend bool operator==(const AIProviderUsage&, const AIProviderUsage&) = default;
};

// Each model's tokens per local day of `zone` (the user's), every hour of the usage folded.
QMap<QDateTime, QHash<QString, AITokens>> dailyTokens(const AIProviderUsage& usage, const QTimeZone& zone);
// Each model's total, the largest first by input + cache writes + output.
QList<std::pair<QString, AITokens>> tokensByModel(const AIProviderUsage& usage);
// A user's price applies to every model whose name starts with the price's name, in any case.
bool priceNameMatches(const QString& priceName, const QString& model);

// "12 min", "3 h 5 min", "2 d 4 h": the whole minutes of the span, at least one.
QString durationText(double seconds);

} // namespace talvorn
