#pragma once

#include "TALVORN/automation/aiscanner/AIUsageLogWatcher.h"
#include "TALVORN/automation/aiusage/AIUsageRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

struct stat;

namespace talvorn {

// What the scanner knows of one session log; the summary file keeps it across launches.
struct AIScanFileState {
    QString path;
    // Files that own Claude Code replies this one holds too.
    QSet<QString> deferredTo;
    // Bytes consumed; always just past a line feed.
    quint64 offset = 0;
    // The modification time when last read; the earliest date means "read again from the start".
    QDateTime modified = distantPast();
    AIProvider provider = AIProvider::claude;
    QMap<QDateTime, QHash<QString, AIHourTokens>> hours;
    QHash<QString, AITokens> projects;
    QHash<QString, AIUsageLane> lanes;
    std::optional<QDateTime> lastActivity;
    AITokens codexTotal;
    QSet<qint64> codexSeen;
    QString codexModel = QStringLiteral("codex");
    std::optional<QString> project;
    QSet<qint64> seen;
    // The file's device and inode when last read: another file renamed over the log is read from
    // its start, not from the old file's offset.
    std::optional<std::pair<qint64, qint64>> identity;

    static QDateTime distantPast();
    static AIScanFileState fresh(const QString& path, AIProvider provider);
    friend bool operator==(const AIScanFileState&, const AIScanFileState&) = default;
};

// One agent's log folder: as spelled below the home folder, and with its links resolved.
struct AIScanLogRoot {
    AIProvider provider = AIProvider::claude;
    QString path;
    QString real;
    friend bool operator==(const AIScanLogRoot&, const AIScanLogRoot&) = default;
};

// The scanner's result: always both agents, zero when no logs exist.
using AIScannedUsage = QMap<AIProvider, AIProviderUsage>;

// The record readers and small helpers, open for the tests and the fuzz programs.
namespace aiscan {

// An internet date-time text, with or without fractional seconds; anything else is none.
std::optional<QDateTime> logDate(const QJsonValue& value);
// A whole count of tokens: fractions cut, negatives, texts and absent values 0.
qint64 tokenCount(const QJsonValue& value);
// 64-bit FNV-1a of the UTF-8 bytes, read as signed.
qint64 fnv1aHash(const QString& text);
// Start of the local hour or day of `zone` holding `time`.
QDateTime hourStart(const QDateTime& time, const QTimeZone& zone);
// The first day counted: 91 days before the day of `now`.
QDateTime windowStart(const QDateTime& now, const QTimeZone& zone);
// "message.id|requestId" of a Claude Code reply with usage and a non-empty message id.
std::optional<QString> replyKey(const QJsonObject& line);
// The byte test that spares decoding lines that cannot count.
bool worthDecoding(AIProvider provider, const QByteArray& line);
void readClaudeRecord(const QJsonObject& line, AIScanFileState& state, const QDateTime& since, const QTimeZone& zone);
void readCodexRecord(const QJsonObject& line, AIScanFileState& state, const QDateTime& since, const QTimeZone& zone,
                     const QString& locale = {});
// One usage object of a Codex event; input excludes the cached part.
AITokens codexTokens(const QJsonObject& usage);
// "codex" → "Codex", "gpt_5_pro" → "Gpt 5 Pro".
QString laneDisplayName(const QString& id);
// "Credits: 1,234.5" in the user's (or the given) locale, at most two fraction digits.
QString creditsText(double balance, const QString& locale = {});
// The last component of a folder path, or none.
std::optional<QString> projectName(const QJsonValue& cwd);

// The summary file's form, strict both ways.
QByteArray encodeSummary(const QString& home, const QHash<QString, AIScanFileState>& files);
std::optional<QHash<QString, AIScanFileState>> decodeSummary(const QByteArray& bytes, const QString& home);

} // namespace aiscan

// Reads Claude Code's and Codex's session logs incrementally and folds them into usage per agent,
// model, hour and project. Blocking: the owner calls `scan` off the main thread, one at a time (a
// second caller waits for the first). Never follows a link below a log folder.
class AIUsageScanner {
public:
    // `summaryPath` empty: nothing survives the scanner. `changes` absent: every scan walks.
    AIUsageScanner(QString home, QString summaryPath = {}, std::shared_ptr<AIUsageLogChangeSource> changes = {},
                   QTimeZone zone = QTimeZone::systemTimeZone());

    // ~/.local/share/TALVORN/AIUsage/LogSummary.cbor (under XDG_DATA_HOME when set).
    static QString defaultSummaryPath();

    AIScannedUsage scan(const QDateTime& now);
    void stopWatching();

    // What the last scan did, for tests and the benchmark.
    struct Work {
        qint64 bytesRead = 0;
        int filesOpened = 0;
        bool walked = false;
        bool saved = false;
    };
    Work lastWork() const;
    QHash<QString, AIScanFileState> files() const;
    QList<AIScanLogRoot> logRoots() const;

private:
    struct Change {
        QString path;
        AIScanLogRoot root;
    };
    std::optional<std::pair<QList<Change>, QList<Change>>> pendingChanges(const QDateTime& now);
    void walk(const AIScanLogRoot& root, const QString& folder, const QDateTime& since, QSet<QString>& visited);
    void walkFolder(const QString& folder, const AIScanLogRoot& root, const QDateTime& since, QSet<QString>& removed);
    void refreshChangedFile(const QString& path, const AIScanLogRoot& root, const QDateTime& since,
                            QSet<QString>& removed);
    void refreshFile(const QString& key, const AIScanLogRoot& root, const struct stat& info, const QDateTime& since);
    bool readNewLines(const QString& key, const AIScanLogRoot& root, AIScanFileState& state, const QDateTime& since,
                      QDateTime* modified);
    void parseLine(const QByteArray& line, AIScanFileState& state, const QDateTime& since);
    void releaseOwnership(const QString& path);
    void loadSummary(const QDateTime& now);
    void saveSummary(const QDateTime& now, const QDateTime& since);
    AIScannedUsage makeUsage(const QDateTime& since) const;
    std::optional<AIScanLogRoot> rootOf(const QString& key, const QList<AIScanLogRoot>& roots) const;

    mutable std::mutex m_mutex;
    QHash<QString, AIScanFileState> m_files;
    QHash<qint64, QString> m_replyOwners;
    QString m_home;
    QString m_summaryPath;
    bool m_summaryLoaded = false;
    bool m_summaryChanged = false;
    std::optional<QDateTime> m_summarySavedAt;
    qint64 m_readBytes = 0;
    QTimeZone m_zone;
    std::shared_ptr<AIUsageLogChangeSource> m_changes;
    std::optional<QList<AIScanLogRoot>> m_watched;
    bool m_watching = false;
    std::optional<QDateTime> m_walkedAt;
    Work m_work;
};

// The canonical key of `path` below `root`: under its resolved folder, never inside a hidden folder.
std::optional<QString> canonicalLogPath(const QString& path, const AIScanLogRoot& root);

} // namespace talvorn
