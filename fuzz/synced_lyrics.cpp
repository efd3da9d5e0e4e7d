// Synced lyrics and the lyrics service's replies, as the lookup reads them: whatever the bytes, the lines
// come sorted with non-empty texts at times from 0 on, at most 2,000 of them, and a record written to
// the cache reads back with all its lines.
#include "TALVORN/devices/media/LyricsController.h"
#include "fuzz/FuzzCheck.h"

#include <QJsonDocument>

#include <cmath>
#include <cstddef>
#include <cstdint>

using talvorn::LyricsController;
using talvorn::LyricsFetchOutcome;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<talvorn::LyricLine> lines = talvorn::parseSyncedLyrics(QString::fromUtf8(bytes));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        require(std::isfinite(lines[index].time) && lines[index].time >= 0, "a line starts at a time from 0 on", bytes);
        require(!lines[index].text.isEmpty(), "a line has words", bytes);
        require(index == 0 || lines[index - 1].time <= lines[index].time, "lines are sorted by time", bytes);
    }
    const LyricsFetchOutcome outcome = LyricsController::parseLyricsResponse(bytes, 200);
    if (outcome.kind == LyricsFetchOutcome::Kind::lyricsFound) {
        require(outcome.lyrics.lines.size() <= LyricsController::lineLimit, "at most 2,000 lines", bytes);
        const QByteArray written = LyricsController::Entry{QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), outcome.lyrics}.toJson();
        const auto read = LyricsController::Entry::fromJson(written);
        // Texts may hold lone surrogates from JSON escapes, which UTF-8 cannot keep: the count must hold.
        require(read && read->lyrics && read->lyrics->lines.size() == outcome.lyrics.lines.size(),
                "a cached answer reads back with its lines", bytes);
    }
    static_cast<void>(LyricsController::Entry::fromJson(bytes));
    return 0;
}
