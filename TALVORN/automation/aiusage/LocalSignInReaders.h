#pragma once

#include "TALVORN/automation/aiusage/AIService.h"

#include <QDateTime>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

class AIServiceTransport;

// The two services read with the sign-in their own tools keep on this computer: Cursor and the Gemini
// CLI. The sign-in is read at each refresh, used for the requests and dropped.
namespace localsignin {

// Compiled-in hosts, never a setting; tests hand loopback ones.
struct Hosts {
    QString cursor = QStringLiteral("https://cursor.com");
    QString codeAssist = QStringLiteral("https://cloudcode-pa.googleapis.com");
};

extern const QString cursorMissing;
extern const QString cursorSignIn;
extern const QString cursorExpired;
extern const QString geminiSignIn;
extern const QString geminiExpired;

using Result = std::expected<AIServiceReading, AIServiceError>;

void readCursorUsage(AIServiceTransport& transport, const QString& home, const QDateTime& now,
                     QObject* context, std::function<void(Result)> done, const Hosts& hosts = {});
void readGeminiUsage(AIServiceTransport& transport, const QString& home, const QDateTime& now,
                     QObject* context, std::function<void(Result)> done, const Hosts& hosts = {});

AIServiceReading parseCursorUsage(const QJsonValue& summary, const std::optional<QJsonValue>& me,
                                  const QDateTime& now, const QString& locale = {});
AIServiceReading parseGeminiQuota(const QJsonValue& quota, const QDateTime& now);

} // namespace localsignin

} // namespace talvorn
