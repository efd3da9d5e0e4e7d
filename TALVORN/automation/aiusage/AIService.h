#pragma once

#include "TALVORN/automation/aiusage/AIUsageRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace talvorn {

// The seventeen AI services whose usage, balance or spend the engine reads, in the order every list
// shows them. Stored and encoded as the raw value, which is the case name.
enum class AIService {
    cursor,
    gemini,
    openrouter,
    openai,
    deepseek,
    moonshot,
    kimi,
    xai,
    elevenlabs,
    vercel,
    poe,
    deepinfra,
    fireworks,
    zai,
    synthetic,
    zenmux,
    chutes
};

namespace aiservice {

const QList<AIService>& allCases();
QString rawValue(AIService service);
// Exact: letter case counts, nothing around it.
std::optional<AIService> fromRaw(const QString& raw);
QString title(AIService service);
QString symbolName(AIService service);
QString detail(AIService service);
// The page of the service's own console where the user makes a key; none for the two services read
// from a local sign-in.
std::optional<QUrl> keyPage(AIService service);
// Read with the sign-in the service's own tool left on this computer, never with a stored key.
bool usesLocalSignIn(AIService service);

} // namespace aiservice

// One labelled line of a reading, already formatted.
struct AIServiceFact {
    QString label;
    QString value;
    friend bool operator==(const AIServiceFact&, const AIServiceFact&) = default;
};

// One reading of one service.
struct AIServiceReading {
    QList<AIUsageWindow> windows;
    QList<AIServiceFact> facts;
    std::optional<QString> plan;
    std::optional<QString> account;
    QDateTime readAt;
    friend bool operator==(const AIServiceReading&, const AIServiceReading&) = default;
};

// How a reading fails, with the sentence shown for it.
struct AIServiceError {
    enum class Kind { notSignedIn, expired, unreachable, needsKey, rejected, unreadable };
    Kind kind = Kind::unreadable;
    // The sign-in reader's whole message, or the transport's own description ("HTTP 503").
    QString text;

    static AIServiceError notSignedIn(QString text) { return {Kind::notSignedIn, std::move(text)}; }
    static AIServiceError expired(QString text) { return {Kind::expired, std::move(text)}; }
    static AIServiceError unreachable(QString text) { return {Kind::unreachable, std::move(text)}; }
    static AIServiceError needsKey() { return {Kind::needsKey, {}}; }
    static AIServiceError rejected() { return {Kind::rejected, {}}; }
    static AIServiceError unreadable() { return {Kind::unreadable, {}}; }

    QString message() const;
    friend bool operator==(const AIServiceError&, const AIServiceError&) = default;
};

} // namespace talvorn
