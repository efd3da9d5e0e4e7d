#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <expected>

namespace talvorn {

// One script of the teleprompter's library. Lists and selections know a script by its id.
struct TeleprompterScript {
    QUuid id;
    QString text;
    QDateTime modified;

    bool operator==(const TeleprompterScript&) const = default;

    static constexpr int textLimit = 200000;

    // The first non-empty line with "#" and blanks trimmed, at most 80 characters; "New Script" when
    // that leaves nothing.
    QString title() const;

    // "id", "text", "modified" (seconds since 1 January 2001 UTC); decoding is strict.
    QJsonObject toJson() const;
    static std::expected<TeleprompterScript, QString> fromJson(const QJsonValue& value);
};

// The teleprompter's settings. Every value the program builds or decodes is within its bounds.
struct TeleprompterPreferences {
    qint64 wordsPerMinute = 140;
    qint64 fontSize = 28;
    bool mirrored = false;
    bool countsDown = true;
    bool followsVoice = false;
    bool visibleWhenSharing = false;

    bool operator==(const TeleprompterPreferences&) const = default;

    static constexpr qint64 minimumWordsPerMinute = 60;
    static constexpr qint64 maximumWordsPerMinute = 260;
    static constexpr qint64 minimumFontSize = 16;
    static constexpr qint64 maximumFontSize = 56;

    TeleprompterPreferences clamped() const;

    QJsonObject toJson() const;
    // Lenient key by key: only a value that is not an object fails; a missing or bad key takes its
    // default, and the sizes are clamped.
    static std::expected<TeleprompterPreferences, QString> fromJson(const QJsonValue& value);
};

// The one stored record of the teleprompter, under "talvorn.teleprompter.v1": the settings and the
// library in order. One script that does not decode fails the whole record, so nothing is half-read.
struct TeleprompterStored {
    TeleprompterPreferences preferences;
    QList<TeleprompterScript> scripts;

    QByteArray toJson() const;
    static std::expected<TeleprompterStored, QString> fromJson(const QByteArray& bytes);
};

// The first `limit` user-perceived characters of `text`.
QString firstCharacters(const QString& text, int limit);

} // namespace talvorn
