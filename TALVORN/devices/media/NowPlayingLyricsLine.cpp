/*
 * Shows the lyric line that matches the playback position, with an optional preview of the next.
 * Changes of the media state, changes of the lyrics and a timer all lead to refresh(), which works
 * everything out again from the two controllers, so no line index is kept between calls.
 */
#include "TALVORN/devices/media/NowPlayingLyricsLine.h"

#include "TALVORN/devices/media/LyricsController.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitText.h"

#include <QVBoxLayout>

namespace talvorn {

namespace {

constexpr double lead = 0.15;

} // namespace

NowPlayingLyricsLine::NowPlayingLyricsLine(MediaControlsController& media, LyricsController& lyrics, int lines,
                                           QColor color, QWidget* parent)
    : QWidget(parent), m_media(media), m_lyrics(lyrics), m_lines(lines) {
    setObjectName(QStringLiteral("nowPlayingLyrics"));
    setAccessibleName(QStringLiteral("Lyrics"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_current = new KitText({}, KitFont::make(lines <= 1 ? 12 : 14, QFont::DemiBold), AdaptiveColor::fixed(color));
    m_current->setMaxLines(1);
    column->addWidget(m_current);
    QColor dim = color;
    // Scales the given opacity instead of replacing it: a colour at 0.5 is dimmed to 0.3.
    dim.setAlphaF(color.alphaF() * 0.6f);
    m_next = new KitText({}, KitFont::make(12, QFont::Normal), AdaptiveColor::fixed(dim));
    m_next->setMaxLines(1);
    column->addWidget(m_next);
    m_tick.setInterval(500);
    connect(&m_tick, &QTimer::timeout, this, &NowPlayingLyricsLine::refresh);
    connect(&media, &MediaControlsController::stateChanged, this, &NowPlayingLyricsLine::refresh);
    connect(&lyrics, &LyricsController::lyricsChanged, this, &NowPlayingLyricsLine::refresh);
    refresh();
}

QString NowPlayingLyricsLine::currentText() const {
    // isHidden() tells whether refresh() hid this widget itself, so the text is still reported
    // while a parent window is not shown.
    return isHidden() ? QString() : m_current->text();
}

QString NowPlayingLyricsLine::nextText() const {
    return isHidden() || m_next->isHidden() ? QString() : m_next->text();
}

qsizetype NowPlayingLyricsLine::currentLine(const QList<double>& times, double position) {
    // Searches from the end, so times must ascend. With times 0, 4 and 8, position 3.9 gives index
    // 1, since 4 is within 4.05, while 3.8 gives 0.
    for (qsizetype index = times.size() - 1; index >= 0; --index)
        if (times[index] <= position + lead)
            return index;
    return -1;
}

void NowPlayingLyricsLine::refresh() {
    const NowPlaying* record = m_media.state() ? m_media.state()->record() : nullptr;
    const std::optional<SongLyrics>& lyrics = m_lyrics.lyrics();
    // Whether the track is playing is not asked: a paused one keeps its line, as its position
    // stands still.
    const bool shown = record && lyrics && !lyrics->lines.isEmpty();
    setVisible(shown);
    // The timeline runs only while there are lines to follow.
    if (!shown) {
        m_tick.stop();
        return;
    }
    // Starting an active timer would restart its interval, and frequent state changes could then
    // hold back the tick.
    if (!m_tick.isActive())
        m_tick.start();
    QList<double> times;
    times.reserve(lyrics->lines.size());
    for (const LyricLine& line : lyrics->lines)
        times.append(line.time);
    const qsizetype current = currentLine(times, record->livePosition(QDateTime::currentDateTimeUtc()));
    m_current->setText(current >= 0 ? lyrics->lines[current].text : QStringLiteral("♪"));
    const qsizetype next = current + 1;
    const bool hasNext = m_lines >= 2 && next < lyrics->lines.size();
    m_next->setVisible(hasNext);
    if (hasNext)
        m_next->setText(lyrics->lines[next].text);
}

} // namespace talvorn
