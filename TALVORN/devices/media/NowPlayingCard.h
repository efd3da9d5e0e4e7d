#pragma once

#include <QWidget>

namespace talvorn {

class KitText;
class MediaControlsController;

// The panel's small card of the track playing now: artwork, title, artist and player, and the three
// media buttons. Shown only while media controls are on, Now Playing is shown and something plays;
// while it is, it counts as one viewer of what plays now.
class NowPlayingCard final : public QWidget {
    Q_OBJECT
public:
    explicit NowPlayingCard(MediaControlsController& media, QWidget* parent = nullptr);

    // Whether the controller's state gives the card something to show.
    static bool shows(const MediaControlsController& media);
    QString titleText() const;
    QString subtitleText() const;

private:
    void refresh();

    MediaControlsController& m_media;
    QWidget* m_frame = nullptr;
    KitText* m_title = nullptr;
    KitText* m_subtitle = nullptr;
};

} // namespace talvorn
