/*
 * Cuts a capture's notes, tags and texts to fixed lengths, builds its search text and turns the
 * record to and from JSON. The length limits and tag rules are applied in normalized() alone:
 * fromJson() checks kinds but not lengths, and toJson() writes what it is given. Dates go through
 * the two reference-second helpers in both directions, so they must stay exact inverses to the
 * millisecond. The capturetext helpers keep no state and also serve callers outside the record.
 */
#include "TALVORN/capture/library/CaptureMetadata.h"

#include "TALVORN/kit/SearchText.h"

#include <QJsonArray>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTimeZone>
#include <cmath>

namespace talvorn {

namespace capturetext {

// Steps over grapheme boundaries instead of UTF-16 units, so a cut never splits a surrogate pair
// or a letter from its combining accent. For "e", a combining acute and "x" with count 1, the
// first boundary is at 2 and both units of the accented letter are kept. A text that ends before
// count is returned whole.
QString leftCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    while (taken < count && finder.toNextBoundary() != -1)
        ++taken;
    return taken < count ? text : text.left(finder.position());
}

QString trimmed(const QString& text) { return text.trimmed(); }

// Compares code points because raw UTF-16 order would put U+1F600, stored as D83D DE00, before
// U+FF01. Composed and decomposed spellings of one letter come out equal, so neither is less.
bool plainLess(const QString& a, const QString& b) {
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

QString folded(const QString& text) { return compatibilityFolded(text); }

// An empty word is contained in every text.
bool looselyContains(const QString& text, const QString& word) { return folded(text).contains(folded(word)); }

QDateTime referenceDate() { return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()); }

// Keeps milliseconds as the fraction, so 1500 ms after the reference gives 1.5; earlier dates give
// negative numbers.
double referenceSeconds(const QDateTime& date) {
    return static_cast<double>(referenceDate().msecsTo(date)) / 1000.0;
}

// Rounds because a decimal fraction is seldom exact in binary, and truncation could lose a
// millisecond. The caller must pass a finite number whose milliseconds fit 64 bits.
QDateTime fromReferenceSeconds(double seconds) {
    return referenceDate().addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

} // namespace capturetext

namespace {
// The first trim keeps leading blanks from using up the count; the second removes a blank the cut
// left at the end. With count 3, "  ab cd" becomes "ab cd", then "ab ", then "ab".
QString cutAndTrim(const QString& text, int count) {
    return capturetext::leftCharacters(text.trimmed(), count).trimmed();
}
} // namespace

CaptureMetadata CaptureMetadata::normalized() const {
    CaptureMetadata result = *this;
    result.notes = capturetext::leftCharacters(notes, notesLimit);
    result.collection = cutAndTrim(collection, collectionLimit);
    result.recognizedText = capturetext::leftCharacters(recognizedText, recognizedTextLimit);
    result.tags.clear();
    QSet<QString> seen;
    for (const QString& tag : tags) {
        // Cutting comes before the duplicate test, so two tags that differ only past the limit
        // become one.
        const QString cut = cutAndTrim(tag, tagLimit);
        if (cut.isEmpty())
            continue;
        // Only case is ignored here: "Work" and "work" are one tag, in the spelling that came
        // first, while "e" and "é" stay apart.
        const QString key = cut.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.tags.append(cut);
        // Counted after the append, so blank and repeated tags use up none of the allowed number.
        if (result.tags.size() == tagCount)
            break;
    }
    if (sourceURL)
        result.sourceURL = capturetext::leftCharacters(*sourceURL, sourceURLLimit);
    return result;
}

QString CaptureMetadata::searchText() const {
    QStringList parts{notes, collection, recognizedText, sourceURL.value_or(QString())};
    parts += tags;
    return parts.join(QLatin1Char(' '));
}

QJsonObject CaptureMetadata::toJson() const {
    QJsonObject object{
        {QStringLiteral("notes"), notes},
        {QStringLiteral("tags"), QJsonArray::fromStringList(tags)},
        {QStringLiteral("collection"), collection},
        {QStringLiteral("favorite"), favorite},
        {QStringLiteral("recognizedText"), recognizedText},
    };
    // Unset optional values leave their key out, which fromJson() reads back as unset.
    if (reminder)
        object.insert(QStringLiteral("reminder"), capturetext::referenceSeconds(*reminder));
    if (sourceURL)
        object.insert(QStringLiteral("sourceURL"), *sourceURL);
    return object;
}

std::expected<CaptureMetadata, QString> CaptureMetadata::fromJson(const QJsonObject& object) {
    // Serves wrong kinds as well as absent keys, since an absent key yields an undefined value
    // that fails the same kind tests.
    const auto missing = [](const char* key) {
        return std::unexpected(QStringLiteral("A capture record has no valid “%1”.").arg(QLatin1String(key)));
    };
    CaptureMetadata record;
    const QJsonValue notes = object.value(QStringLiteral("notes"));
    const QJsonValue tags = object.value(QStringLiteral("tags"));
    const QJsonValue collection = object.value(QStringLiteral("collection"));
    const QJsonValue favorite = object.value(QStringLiteral("favorite"));
    const QJsonValue text = object.value(QStringLiteral("recognizedText"));
    if (!notes.isString())
        return missing("notes");
    if (!tags.isArray())
        return missing("tags");
    if (!collection.isString())
        return missing("collection");
    if (!favorite.isBool())
        return missing("favorite");
    if (!text.isString())
        return missing("recognizedText");
    record.notes = notes.toString();
    // One element that is not text fails the whole record; it is not skipped.
    for (const QJsonValue tag : tags.toArray()) {
        if (!tag.isString())
            return missing("tags");
        record.tags.append(tag.toString());
    }
    record.collection = collection.toString();
    record.favorite = favorite.toBool();
    record.recognizedText = text.toString();
    const QJsonValue reminder = object.value(QStringLiteral("reminder"));
    // The bound keeps the conversion to milliseconds in range: 1e11 seconds are 1e14 ms, well
    // inside 64 bits. A number outside it falls to the next branch and fails the record, while a
    // missing or null reminder stays unset.
    if (reminder.isDouble() && std::isfinite(reminder.toDouble()) && std::abs(reminder.toDouble()) < 1e11)
        record.reminder = capturetext::fromReferenceSeconds(reminder.toDouble());
    else if (!reminder.isUndefined() && !reminder.isNull())
        return missing("reminder");
    const QJsonValue source = object.value(QStringLiteral("sourceURL"));
    if (source.isString())
        record.sourceURL = source.toString();
    else if (!source.isUndefined() && !source.isNull())
        return missing("sourceURL");
    return record;
}

} // namespace talvorn
