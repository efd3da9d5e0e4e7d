#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QAbstractButton;

namespace talvorn {

class KitSwitch;
class KitText;
class MediaControlsController;
class NowPlayingTransport;
class SpotifyUpNextWatch;

// The Sound page's "Playing now" card: artwork, what plays and where, its progress and lyric lines,
// the three round transport buttons, "Show what's playing" and the lyrics switch with what it sends.
// It keeps nothing: it draws the controller's published state, and while it is on screen it counts as
// one viewer of what plays now.
class NowPlayingHero final : public QWidget {
    Q_OBJECT
public:
    // The Spotify desktop entry's ids, the one player whose queue can be read.
    static const QStringList spotifyIDs;
    // The lyrics switch's note: the service and everything that is sent to it.
    static const QString lyricsPrivacyNote;

    NowPlayingHero(MediaControlsController& media, AdaptiveColor tint, QWidget* parent = nullptr);

    // "Media keys" unless "Show what's playing" is on and something plays.
    static QString title(const MediaControlsController& media);
    static QString subtitle(const MediaControlsController& media);
    QString titleText() const;
    QString subtitleText() const;
    // The transport: previous, play or pause, next.
    NowPlayingTransport* transport() const { return m_transport; }
    KitSwitch* showsSwitch() const { return m_shows; }
    KitSwitch* lyricsSwitch() const { return m_lyricsSwitch; }
    QWidget* lyricsToggle() const { return m_lyricsToggle; }
    QWidget* connectCard() const { return m_connectCard; }
    QWidget* keyAccessRow() const { return m_keyAccess; }
    QWidget* upNext() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    MediaControlsController& m_media;
    AdaptiveColor m_tint;
    QWidget* m_art = nullptr;
    KitText* m_title = nullptr;
    KitText* m_subtitle = nullptr;
    NowPlayingTransport* m_transport = nullptr;
    KitSwitch* m_shows = nullptr;
    QWidget* m_lyricsToggle = nullptr;
    KitSwitch* m_lyricsSwitch = nullptr;
    QWidget* m_connectCard = nullptr;
    QWidget* m_keyAccess = nullptr;
    SpotifyUpNextWatch* m_upNext = nullptr;
};

} // namespace talvorn
