#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// Which coding agent wrote a session log.
enum class AgentSource { claudeCode, codex };

namespace agentsource {
QString rawValue(AgentSource source);
std::optional<AgentSource> fromRaw(const QString& raw);
const QList<AgentSource>& all();
} // namespace agentsource

// One thing a log line says about its session. Only a session id, a folder name and a flag are ever
// kept: prompts, answers and tool output never leave the line.
struct AgentSignal {
    enum class Kind { session, turnStarted, activity, needsInput, turnCompleted, turnCancelled, turnFailed };
    Kind kind = Kind::activity;
    // For `session` only.
    QString id;
    std::optional<QString> folder;
    bool isSubagent = false;

    static AgentSignal of(Kind kind) { return {kind, {}, {}, false}; }
    static AgentSignal session(const QString& id, const std::optional<QString>& folder, bool isSubagent) {
        return {Kind::session, id, folder, isSubagent};
    }
    friend bool operator==(const AgentSignal&, const AgentSignal&) = default;

    // What one complete log line (without its line feed) says: nothing, one signal, or for Claude Code
    // a session followed by one turn signal. Long lines are judged by fixed fragments, huge ones not
    // at all.
    static QList<AgentSignal> signalsOf(const QByteArray& line, AgentSource source);
    // The last component of an absolute working folder, at most 60 characters, or none.
    static std::optional<QString> folderName(const QJsonValue& value);

    static constexpr qsizetype parsedUpTo = 262144;
    static constexpr qsizetype examinedUpTo = 8388608;
};

} // namespace talvorn
