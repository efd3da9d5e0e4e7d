#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// One time-stamped line of synced lyrics.
struct LyricLine {
    // Seconds from the start of the track.
    double time = 0;
    QString text;

    bool operator==(const LyricLine&) const = default;
};

// The lyrics of one track: its lines sorted by time (possibly none), and the plain text when the
// service gave one. Also the form kept in the lyrics cache.
struct SongLyrics {
    QList<LyricLine> lines;
    std::optional<QString> plain;

    bool operator==(const SongLyrics&) const = default;

    QJsonObject toJson() const;
    // A missing required key or a value of another type fails the whole record.
    static std::optional<SongLyrics> fromJson(const QJsonObject& object);
};

// "mm:ss.xx" as seconds: two numbers split at colons, minutes at least 0 and seconds below 60.
std::optional<double> parseTimeTag(QStringView tag);
// The lines of synced lyrics text ("[00:12.34]Words"), one per leading time tag, sorted by time; lines
// without a time or without words give nothing. Never fails.
QList<LyricLine> parseSyncedLyrics(const QString& text);
// At most the first `count` characters as the user sees them (grapheme clusters).
QString firstGraphemes(const QString& text, qsizetype count);

} // namespace talvorn
