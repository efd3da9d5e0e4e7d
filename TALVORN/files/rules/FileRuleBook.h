#pragma once

#include "TALVORN/output/ArchiveStamp.h"
#include "TALVORN/files/rules/FileRule.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <optional>

namespace talvorn {
struct ExactJson;
}

namespace talvorn::files {

// The one failure of File Rules, shown to the user by its message.
struct FileRuleError {
    // `other` carries the sentence of a failure of the output layer or the image tools; `cancelled`
    // is a stop the user asked for, which is no failure.
    enum class Code { invalid, changed, limit, store, busy, review, unsupportedMove, write, other, cancelled };
    Code code = Code::store;
    QString message;

    static FileRuleError make(Code code);
    // A rule's own check, carrying its sentence.
    static FileRuleError invalid(const QString& message) { return {Code::invalid, message}; }
    static FileRuleError other(const QString& message) { return {Code::other, message}; }
    friend bool operator==(const FileRuleError&, const FileRuleError&) = default;
};

// How one file of a run ended. Its text is both the label and the stored form.
enum class FileRuleResultState { pending, done, failed, unattempted };
QString fileRuleResultStateText(FileRuleResultState state);
std::optional<FileRuleResultState> fileRuleResultStateFromText(const QString& text);

struct FileRuleResult {
    // Absolute paths.
    QString source;
    QString output;
    FileRuleResultState state = FileRuleResultState::unattempted;
    std::optional<QString> detail;
    friend bool operator==(const FileRuleResult&, const FileRuleResult&) = default;
};

// What the last run did, kept until it is cleared.
struct FileRuleReport {
    static constexpr int maxResults = 200;

    QUuid id = QUuid::createUuid();
    QString rule;
    FileRuleAction action = FileRuleAction::copy;
    // Kept to the millisecond, as the stored form keeps it.
    QDateTime date = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch());
    QList<FileRuleResult> items;

    // A file whose outcome is not confirmed, or that failed: no rule is saved or run until reviewed.
    bool needsReview() const;
    qsizetype completedCount() const;
    // A header line, then one line per file, for the clipboard.
    QString summaryText() const;
    friend bool operator==(const FileRuleReport&, const FileRuleReport&) = default;
};

// One file a dry run found.
struct FileRuleCandidate {
    QString name;
    ArchiveStamp stamp;
    QStringList tags;
    QString outputName;
    QString receipt;
    // Why this file can't be handled: a conflict.
    std::optional<QString> issue;
    bool alreadyHandled = false;
    friend bool operator==(const FileRuleCandidate&, const FileRuleCandidate&) = default;
};

// A dry run of one rule, held in memory only.
struct FileRuleSimulation {
    QUuid id = QUuid::createUuid();
    FileRule rule;
    QList<FileRuleCandidate> items;
    qint64 scanned = 0;
    qint64 skipped = 0;
    QDateTime created = QDateTime::currentDateTime();

    // What a run acts on: no issue and not handled yet, in order.
    QList<FileRuleCandidate> matches() const;
    qsizetype conflictCount() const;
};

// Everything File Rules keeps between launches.
struct FileRuleBook {
    static constexpr qint64 currentVersion = 1;
    static constexpr int maxRules = 20;
    static constexpr int maxReceipts = 2000;

    qint64 version = currentVersion;
    QList<FileRule> rules;
    // SHA-256 texts of the files each rule revision already handled.
    QSet<QString> receipts;
    std::optional<FileRuleReport> report;

    // `store` at the first broken limit or rule.
    std::expected<void, FileRuleError> validate() const;

    // One JSON object without white space; absent values are left out. Numbers are written and read
    // exactly, so a folder's inode keeps all 64 bits.
    QByteArray encoded() const;
    // Fails as a whole on a missing key, a wrong type, a bad UUID or an unknown kind, action or state.
    static std::expected<FileRuleBook, QString> decode(const QByteArray& json);
    friend bool operator==(const FileRuleBook&, const FileRuleBook&) = default;
};

// A rule's JSON object, keys in field order, and its decoder, for the book and its tests.
QByteArray encodedFileRule(const FileRule& rule);
std::optional<FileRule> fileRuleFromJson(const ExactJson& json);

} // namespace talvorn::files
