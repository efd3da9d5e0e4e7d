#pragma once

#include <QWidget>

namespace talvorn {

class MediaControlsController;

// A square picture of what plays: the item's artwork, else the player's icon on a faint white layer,
// else a gradient tile with a note. Decoration beside a title, so it says nothing to assistive tools.
class NowPlayingArt final : public QWidget {
    Q_OBJECT
public:
    NowPlayingArt(MediaControlsController& media, qreal size, qreal corner, QWidget* parent = nullptr);

    enum class Content { artwork, icon, placeholder };
    Content content() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MediaControlsController& m_media;
    qreal m_size;
    qreal m_corner;
};

} // namespace talvorn
