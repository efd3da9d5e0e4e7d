#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

namespace talvorn {

// What the user added to one capture. A capture without a stored record has the empty one.
struct CaptureMetadata {
    static constexpr int notesLimit = 10000;
    static constexpr int tagCount = 24;
    static constexpr int tagLimit = 60;
    static constexpr int collectionLimit = 80;
    static constexpr int recognizedTextLimit = 30000;
    static constexpr int sourceURLLimit = 2048;

    QString notes;
    QStringList tags;
    QString collection;
    bool favorite = false;
    std::optional<QDateTime> reminder;
    QString recognizedText;
    std::optional<QString> sourceURL;

    // Within the limits, counted in user-perceived characters. A cut is trimmed again, so normalising
    // twice gives what normalising once gave and a stored tag never changes on the next read.
    CaptureMetadata normalized() const;
    // The record's texts for the library search, empty ones included, joined by single spaces.
    QString searchText() const;

    QJsonObject toJson() const;
    // Fails with a sentence when a required key is missing or a value has the wrong type.
    static std::expected<CaptureMetadata, QString> fromJson(const QJsonObject& object);

    friend bool operator==(const CaptureMetadata&, const CaptureMetadata&) = default;
};

// Text helpers shared by the library's records.
namespace capturetext {
// The first `count` user-perceived characters.
QString leftCharacters(const QString& text, int count);
// Trims white space and line breaks at both ends.
QString trimmed(const QString& text);
// Ascending plain text order: canonical composition, then Unicode scalar values.
bool plainLess(const QString& a, const QString& b);
// Case- and diacritic-insensitive containment.
bool looselyContains(const QString& text, const QString& word);
// The form looselyContains compares: the kit's compatibility fold, which other tools' searches share.
QString folded(const QString& text);
// Seconds from 1 January 2001 00:00:00 UTC, the stored form of dates.
double referenceSeconds(const QDateTime& date);
QDateTime fromReferenceSeconds(double seconds);
} // namespace capturetext

} // namespace talvorn
