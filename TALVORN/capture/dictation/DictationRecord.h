#pragma once

#include "TALVORN/capture/dictation/DictationPreferences.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

namespace talvorn {

// One finished dictation in the history ("talvorn.dictation.history.v1", newest first).
struct DictationRecord {
    QUuid id;
    // Stored as seconds since 1 January 2001 UTC.
    QDateTime date;
    QString text;
    // The display name of the application that received the text.
    std::optional<QString> app;
    double seconds = 0;
    // The file name of the kept sound in the recordings folder.
    std::optional<QString> audio;

    bool operator==(const DictationRecord&) const = default;

    static constexpr int maximumHistory = 500;

    // Strict: one malformed record fails the whole history.
    static std::expected<QList<DictationRecord>, QString> historyFromJson(const QByteArray& bytes);
    static QByteArray historyToJson(const QList<DictationRecord>& history);

    // The records whose kept sound is at least as old as the retention allows.
    static QSet<QUuid> expiredRecordingIDs(const QList<DictationRecord>& history,
                                           DictationRecordingRetention retention, const QDateTime& now);
    // The listed names no record refers to, hidden names left out, in the listing's order.
    static QStringList orphanRecordingNames(const QStringList& files, const QList<DictationRecord>& history);
    // A file name that stays inside the recordings folder: not empty, no "/", not hidden ("..").
    static bool isSafeRecordingName(const QString& name);
};

// The page's totals over a history: every record's words, the days in a row with a dictation ending
// today or yesterday (local calendar days), and the dictation time.
struct DictationStatistics {
    qint64 words = 0;
    int streak = 0;
    double seconds = 0;
    bool operator==(const DictationStatistics&) const = default;
};

DictationStatistics dictationStatistics(const QList<DictationRecord>& history, const QDateTime& now);

} // namespace talvorn
