// What the now-playing helper prints, as TALVORN reads it back: whatever the bytes, a reading is one of
// the three states with trimmed, non-empty texts and times that are finite and within a week, and
// the command, seek and artwork replies each give one of their answers, the artwork never past its cap.
#include "TALVORN/devices/media/SystemNowPlayingReader.h"
#include "fuzz/FuzzCheck.h"

#include <QTextBoundaryFinder>

#include <cmath>
#include <cstddef>
#include <cstdint>

using talvorn::SystemNowPlayingReader;
using talvorn::fuzz::require;

namespace {

void checkText(const std::optional<QString>& text, const QByteArray& bytes) {
    if (!text)
        return;
    require(!text->isEmpty() && *text == text->trimmed(), "a text field is trimmed and not empty", bytes);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, *text);
    int characters = 0;
    while (finder.toNextBoundary() >= 0)
        ++characters;
    require(characters <= 200, "a text field is cut to 200 characters", bytes);
}

void checkTime(const std::optional<double>& seconds, const QByteArray& bytes) {
    if (seconds)
        require(std::isfinite(*seconds) && *seconds >= 0 && *seconds < 604800, "a time is finite and within a week", bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto state = SystemNowPlayingReader::readReply(bytes, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    if (const talvorn::NowPlaying* record = state.record()) {
        require(record->bundleID || record->title, "a playing state names a player or an item", bytes);
        for (const auto& text : {record->appName, record->bundleID, record->title, record->artist, record->album, record->artworkID})
            checkText(text, bytes);
        checkTime(record->duration, bytes);
        checkTime(record->elapsed, bytes);
        const QString shown = talvorn::formatPlaybackTime(record->livePosition(QDateTime::fromMSecsSinceEpoch(1, Qt::UTC)));
        require(!shown.isEmpty(), "a position is always written", bytes);
    } else {
        require(state.isNothingPlaying() || !state.unavailableMessage().isEmpty(), "an unavailable state says why", bytes);
    }
    static_cast<void>(SystemNowPlayingReader::commandReply(bytes));
    static_cast<void>(SystemNowPlayingReader::seekReply(bytes));
    if (const auto artwork = SystemNowPlayingReader::artworkReply(bytes))
        require(!artwork->isEmpty() && artwork->size() <= SystemNowPlayingReader::artworkLimit, "artwork within its cap", bytes);
    return 0;
}
