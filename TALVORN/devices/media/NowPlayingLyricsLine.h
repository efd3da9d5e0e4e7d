#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace talvorn {

class KitText;
class LyricsController;
class MediaControlsController;

// The current lyric line of what plays (and, with two lines, the next one dimmed below), following the
// live position twice a second. Takes no room without synced lines for a playing track.
class NowPlayingLyricsLine final : public QWidget {
    Q_OBJECT
public:
    NowPlayingLyricsLine(MediaControlsController& media, LyricsController& lyrics, int lines, QColor color,
                         QWidget* parent = nullptr);

    QString currentText() const;
    QString nextText() const;

    // The index of the line current at `position` (the last starting by position + 0.15 s), -1 before
    // the first.
    static qsizetype currentLine(const QList<double>& times, double position);

private:
    void refresh();

    MediaControlsController& m_media;
    LyricsController& m_lyrics;
    int m_lines;
    KitText* m_current = nullptr;
    KitText* m_next = nullptr;
    QTimer m_tick;
};

} // namespace talvorn
