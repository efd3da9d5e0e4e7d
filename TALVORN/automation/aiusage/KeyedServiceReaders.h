#pragma once

#include "TALVORN/automation/aiusage/AIService.h"

#include <QDateTime>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

class AIServiceTransport;

// The fifteen services read with the user's own API key: one or two GETs each, their answers turned
// into one reading. The key goes only to its own service's host.
namespace keyedservice {

extern const QString teamIdMissing;

// One compiled-in API host per service (Moonshot has a second one for the China mainland); never a
// setting, tests hand loopback ones.
struct Hosts {
    QMap<AIService, QString> base;
    QString moonshotChina;
    static Hosts standard();
};

using Result = std::expected<AIServiceReading, AIServiceError>;

// `extra` is the service's extra text (xAI's team ID). Cursor and Gemini are `unreadable` here.
void read(AIServiceTransport& transport, AIService service, const QString& key,
          const std::optional<QString>& extra, const QDateTime& now, QObject* context,
          std::function<void(Result)> done, const Hosts& hosts = Hosts::standard(),
          const QString& locale = {}, const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace keyedservice

} // namespace talvorn
