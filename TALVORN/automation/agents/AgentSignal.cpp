#include "TALVORN/automation/agents/AgentSignal.h"

#include "TALVORN/automation/tasks/TrackedTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace talvorn {

namespace agentsource {
QString rawValue(AgentSource source) {
    return source == AgentSource::claudeCode ? QStringLiteral("claudeCode") : QStringLiteral("codex");
}
std::optional<AgentSource> fromRaw(const QString& raw) {
    if (raw == QLatin1String("claudeCode"))
        return AgentSource::claudeCode;
    if (raw == QLatin1String("codex"))
        return AgentSource::codex;
    return std::nullopt;
}
const QList<AgentSource>& all() {
    static const QList<AgentSource> sources{AgentSource::claudeCode, AgentSource::codex};
    return sources;
}
} // namespace agentsource

namespace {

using Kind = AgentSignal::Kind;

QList<AgentSignal> one(Kind kind) {
    return {AgentSignal::of(kind)};
}

QList<AgentSignal> codexSignals(const QJsonObject& line) {
    const QJsonObject payload = line.value(QLatin1String("payload")).toObject();
    const QJsonValue type = line.value(QLatin1String("type"));
    if (!type.isString())
        return one(Kind::activity);
    if (type == QLatin1String("session_meta")) {
        const QJsonValue id = payload.value(QLatin1String("id"));
        if (!id.isString() || id.toString().isEmpty())
            return {};
        const QJsonValue source = payload.value(QLatin1String("source"));
        const bool subagent = payload.value(QLatin1String("parent_thread_id")).isString()
                              || (source.isObject() && source.toObject().contains(QLatin1String("subagent")));
        return {AgentSignal::session(id.toString(), AgentSignal::folderName(payload.value(QLatin1String("cwd"))), subagent)};
    }
    if (type != QLatin1String("event_msg"))
        return one(Kind::activity);
    const QJsonValue event = payload.value(QLatin1String("type"));
    if (!event.isString())
        return one(Kind::activity);
    static const std::pair<const char*, Kind> table[] = {
        {"task_started", Kind::turnStarted},
        {"task_complete", Kind::turnCompleted},
        {"turn_aborted", Kind::turnCancelled},
        {"error", Kind::turnFailed},
        {"exec_approval_request", Kind::needsInput},
        {"apply_patch_approval_request", Kind::needsInput},
        {"request_user_input", Kind::needsInput},
        {"elicitation_request", Kind::needsInput},
    };
    for (const auto& [name, kind] : table) {
        if (event == QLatin1String(name))
            return one(kind);
    }
    return one(Kind::activity);
}

enum class UserTurn { prompt, interrupted, other };

UserTurn userTurnKind(const QJsonValue& content) {
    QString text;
    if (content.isString()) {
        text = content.toString();
    } else if (content.isArray()) {
        const QJsonArray parts = content.toArray();
        for (const QJsonValue& part : parts) {
            if (part[QLatin1String("type")] == QLatin1String("tool_result"))
                return UserTurn::other;
        }
        bool found = false;
        for (const QJsonValue& part : parts) {
            if (part[QLatin1String("type")] == QLatin1String("text")) {
                const QJsonValue value = part[QLatin1String("text")];
                if (!value.isString())
                    return UserTurn::other;
                text = value.toString();
                found = true;
                break;
            }
        }
        if (!found)
            return UserTurn::other;
    } else {
        return UserTurn::other;
    }
    const QString head = text.left(64);
    if (head.startsWith(QLatin1String("[Request interrupted by user")))
        return UserTurn::interrupted;
    if (head.startsWith(QLatin1String("<command-")) || head.startsWith(QLatin1String("<local-command-")) || head.isEmpty())
        return UserTurn::other;
    return UserTurn::prompt;
}

Kind claudeTurn(const QJsonObject& line) {
    if (line.value(QLatin1String("isSidechain")) == QJsonValue(true))
        return Kind::activity;
    const QJsonValue messageValue = line.value(QLatin1String("message"));
    const std::optional<QJsonObject> message =
        messageValue.isObject() ? std::optional(messageValue.toObject()) : std::nullopt;
    const QJsonValue type = line.value(QLatin1String("type"));
    if (!type.isString())
        return Kind::activity;
    if (type == QLatin1String("user")) {
        if (line.value(QLatin1String("isMeta")) == QJsonValue(true))
            return Kind::activity;
        const QJsonValue content = message ? message->value(QLatin1String("content")) : QJsonValue(QJsonValue::Undefined);
        switch (userTurnKind(content)) {
        case UserTurn::prompt:
            return Kind::turnStarted;
        case UserTurn::interrupted:
            return Kind::turnCancelled;
        case UserTurn::other:
            return Kind::activity;
        }
    }
    if (type == QLatin1String("assistant")) {
        if (line.value(QLatin1String("isApiErrorMessage")) == QJsonValue(true))
            return Kind::turnFailed;
        if (!message)
            return Kind::activity;
        const QJsonValue stop = message->value(QLatin1String("stop_reason"));
        if (stop == QLatin1String("end_turn") || stop == QLatin1String("stop_sequence"))
            return Kind::turnCompleted;
        return Kind::activity;
    }
    return Kind::activity;
}

QList<AgentSignal> claudeSignals(const QJsonObject& line) {
    QList<AgentSignal> result;
    const QJsonValue session = line.value(QLatin1String("sessionId"));
    if (session.isString() && !session.toString().isEmpty()) {
        if (auto folder = AgentSignal::folderName(line.value(QLatin1String("cwd"))))
            result.append(AgentSignal::session(session.toString(), folder, false));
    }
    result.append(AgentSignal::of(claudeTurn(line)));
    return result;
}

Kind longLineSignal(const QByteArray& line, AgentSource source) {
    if (source == AgentSource::codex)
        return Kind::activity;
    const QByteArrayView head = QByteArrayView(line).first(std::min<qsizetype>(line.size(), 2048));
    const QByteArrayView tail = QByteArrayView(line).last(std::min<qsizetype>(line.size(), 8192));
    if (head.contains("\"isSidechain\":true"))
        return Kind::activity;
    if (!tail.contains("\"type\":\"assistant\"") && !head.contains("\"type\":\"assistant\""))
        return Kind::activity;
    if (tail.contains("\"stop_reason\":\"end_turn\"") || tail.contains("\"stop_reason\":\"stop_sequence\""))
        return Kind::turnCompleted;
    return Kind::activity;
}

} // namespace

std::optional<QString> AgentSignal::folderName(const QJsonValue& value) {
    if (!value.isString() || !value.toString().startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QStringList pieces = value.toString().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return boundedTrimmedText(pieces.last().left(60), 60);
}

QList<AgentSignal> AgentSignal::signalsOf(const QByteArray& line, AgentSource source) {
    if (line.isEmpty())
        return {};
    if (line.size() > examinedUpTo)
        return one(Kind::activity);
    if (line.size() > parsedUpTo)
        return one(longLineSignal(line, source));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return one(Kind::activity);
    return source == AgentSource::codex ? codexSignals(document.object()) : claudeSignals(document.object());
}

} // namespace talvorn
