#pragma once

#include "TALVORN/automation/aiusage/AIUsageRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <expected>
#include <functional>
#include <optional>
#include <utility>

namespace talvorn {

class AIServiceTransport;

// Codex's current limits, read from its service with the sign-in the Codex agent keeps in the home
// folder; the logs' numbers can be hours old. No state of its own.
namespace codexlive {

// The usage endpoint; a compiled-in address, never a setting, so the sign-in goes nowhere else.
extern const char* const usageAddress;
// The identity token's claim that holds the plan.
extern const char* const authClaim;

struct Credentials {
    QString accessToken;
    std::optional<QString> accountID;
    std::optional<QDateTime> expires;
    AIAccount account;
    friend bool operator==(const Credentials&, const Credentials&) = default;
};

struct Failure {
    enum class Kind { rejected, noSignIn, expired, unreachable };
    Kind kind = Kind::unreachable;
    int status = 0;
    friend bool operator==(const Failure&, const Failure&) = default;
    // The sentence the usage pages show for Codex.
    QString message() const;
};

// The payload of a signed token, its signature unchecked; empty when it does not decode.
QJsonObject tokenClaims(const QString& token);
// ".codex/auth.json" below `home`; none when missing, unreadable or without an access token.
std::optional<Credentials> readCredentials(const QString& home);
// The lanes of a usage reply and the account updated from it; a malformed reply gives no lanes.
std::pair<QList<AIUsageLane>, AIAccount> parseUsage(const QByteArray& body, const AIAccount& account,
                                                    const QDateTime& now, const QString& locale = {});
using Result = std::expected<std::pair<QList<AIUsageLane>, AIAccount>, Failure>;
// Asks the usage endpoint (`address`, the compiled-in one unless a test gives its own); an expired or
// soon-expiring sign-in is refused without a request.
void fetch(AIServiceTransport& transport, const Credentials& credentials, const QDateTime& now,
           QObject* context, std::function<void(Result)> done, const QString& address = {});

} // namespace codexlive

} // namespace talvorn
