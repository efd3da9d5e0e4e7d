#pragma once

#include "TALVORN/shortcuts/TextLength.h"
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// The key held to talk. Stored by its name; the Parts' Mac names stay in the stored form.
enum class DictationKey { rightCommand, rightOption, rightControl, function };

QString dictationKeyName(DictationKey key);
std::optional<DictationKey> dictationKeyFromName(const QString& name);
// As the HUD and the page show it: "Right Super", "Right Alt", "Right Ctrl", "Fn".
QString dictationKeyDisplayName(DictationKey key);

// How long the sound of each dictation is kept.
// Stored as "off", "day", "week", "forever"; `forever_` because Qt defines `forever` as a macro.
enum class DictationRecordingRetention { off, day, week, forever_ };

QString retentionName(DictationRecordingRetention retention);
std::optional<DictationRecordingRetention> retentionFromName(const QString& name);

// One vocabulary correction: what the recogniser writes, and what stands instead.
struct DictationWord {
    QUuid id;
    QString heard;
    QString written;
    bool operator==(const DictationWord&) const = default;
};

// The writing style for one application, matched by its desktop-file id.
struct DictationAppRule {
    QString bundleID;
    QString name;
    bool sendsReturn = false;
    bool lowercase = false;
    bool noFinalPeriod = false;
    bool operator==(const DictationAppRule&) const = default;
};

// Every dictation setting, stored as one JSON object under "talvorn.dictation.v1".
struct DictationPreferences {
    bool enabled = false;
    DictationKey key = DictationKey::rightCommand;
    bool handsFree = true;
    std::optional<QString> language;
    bool onDeviceOnly = true;
    bool removesFillers = true;
    bool spokenCommands = true;
    bool mutesSound = true;
    bool keepsHistory = true;
    DictationRecordingRetention keepsRecordings = DictationRecordingRetention::off;
    QList<DictationWord> words;
    QList<DictationAppRule> apps;

    bool operator==(const DictationPreferences&) const = default;

    static constexpr int maximumWords = 300;
    static constexpr int maximumApps = 100;

    // Tolerant: only bytes that are not a JSON object fail; every bad member takes its default, and a
    // word or rule list with one malformed element becomes empty.
    static std::expected<DictationPreferences, QString> fromJson(const QByteArray& bytes);
    QByteArray toJson() const;
    // The limits a saved set of settings keeps (counts, lengths in user-perceived characters).
    bool isValid() const;
    // The first rule for exactly this application id; none without an id.
    std::optional<DictationAppRule> rule(const std::optional<QString>& bundleID) const;
};

// `text` without spaces and tabs at either end (line breaks stay).
QString trimmedHorizontally(const QString& text);

} // namespace talvorn
