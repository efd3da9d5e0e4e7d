#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace talvorn {

class DSChip;
class TileHeader;
class WallpaperController;

// The Wallpaper control tile: the name of the picture the main display shows, a chip that changes to
// the rotation's next picture and one that puts back what was shown before. The card's open button
// leads to the Wallpapers page. Main thread only.
class WallpaperControlTile final : public QWidget {
    Q_OBJECT

public:
    explicit WallpaperControlTile(WallpaperController& wallpapers, QWidget* parent = nullptr);

    QString subtitle() const;
    QAbstractButton* nextChip() const;
    QAbstractButton* backChip() const;
    // The name shown for a picture file: its file name less the last extension.
    static QString pictureName(const QString& path);

private:
    void refresh();

    QPointer<WallpaperController> m_wallpapers;
    TileHeader* m_header;
    DSChip* m_next;
    DSChip* m_back;
};

} // namespace talvorn
