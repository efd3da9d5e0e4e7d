#pragma once

#include <QTimer>
#include <QWidget>
#include <optional>

class QLabel;
class QSlider;

namespace talvorn {

class KitBorderedButton;
class KitSwitch;
class KitText;
class MediaControlsController;
class NowPlayingLyricsLine;
class NowPlayingTransport;
class NowPlayingViewer;
class SpotifyUpNextWatch;

// The media card: what plays now (while the user lets it show), the three media buttons, the notice
// for media keys, the controller's last message and the switch for Now Playing. One viewer of the
// controller while on screen. Every text that comes from a player is shown as plain text.
class MediaControlsView final : public QWidget {
    Q_OBJECT
public:
    explicit MediaControlsView(MediaControlsController& controller, QWidget* parent = nullptr);

    // What the now-playing section says, for the tests and assistive tools.
    QString statusText() const;
    QString titleText() const;
    QString artistLine() const;
    QString sourceText() const;
    std::optional<double> scrubbing() const { return m_scrubbing; }

    static const QString explanation;
    static const QString keyAccessNotice;

private:
    void refresh();
    void refreshPosition();

    MediaControlsController& m_controller;
    NowPlayingViewer* m_viewer = nullptr;
    std::optional<double> m_scrubbing;
    QTimer m_tick;

    QWidget* m_section = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_playing = nullptr;
    QLabel* m_playIcon = nullptr;
    NowPlayingTransport* m_transport = nullptr;
    KitText* m_title = nullptr;
    QLabel* m_artist = nullptr;
    QWidget* m_positionRow = nullptr;
    QLabel* m_elapsed = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_duration = nullptr;
    QWidget* m_sourceRow = nullptr;
    QLabel* m_source = nullptr;
    KitBorderedButton* m_open = nullptr;
    KitBorderedButton* m_allowKeys = nullptr;
    KitText* m_keyNotice = nullptr;
    QLabel* m_message = nullptr;
    KitSwitch* m_switch = nullptr;
    // Null without a lyrics controller.
    NowPlayingLyricsLine* m_lyricsLine = nullptr;
    KitSwitch* m_lyricsSwitch = nullptr;
    // Null without the music service.
    SpotifyUpNextWatch* m_upNext = nullptr;
};

} // namespace talvorn
