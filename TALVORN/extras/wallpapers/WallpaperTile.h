#pragma once

#include <QAbstractButton>
#include <QImage>
#include <functional>

class QMenu;

namespace talvorn {

class WallpaperController;

// One picture of a collection: its thumbnail and name. A click puts it on every display; the star
// marks it as a favourite; the context menu sets it on one display, makes it the light or dark
// picture, or shows the file. The thumbnail is asked for when the tile is first drawn, so a long grid
// decodes only what comes into view. Main thread.
class WallpaperTile final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal aspectRatio = 1.6;
    static constexpr qreal cornerRadius = 10;
    static constexpr int spacing = 6;
    static constexpr int starSide = 24;
    static constexpr int inset = 6;

    // `reveal` shows a file in the file manager.
    WallpaperTile(const QString& path, WallpaperController& wallpapers, std::function<void(const QString&)> reveal,
                  QWidget* parent = nullptr);

    const QString& path() const { return m_path; }
    QString name() const;
    // Some display shows this picture now.
    bool isCurrent() const;
    bool isFavorite() const;
    bool isHovering() const { return m_hovering; }
    bool showsSetBadge() const { return m_hovering && !isCurrent(); }
    QAbstractButton* starButton() const { return m_star; }
    const QImage& image() const { return m_image; }

    // The context menu as it would open now; the caller owns it.
    QMenu* makeMenu(QWidget* parent);
    // What the pointer does, for tests and the real events alike.
    void setHovering(bool hovering);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();
    void placeStar();

    QString m_path;
    WallpaperController& m_wallpapers;
    std::function<void(const QString&)> m_reveal;
    QAbstractButton* m_star;
    QImage m_image;
    bool m_hovering = false;
    bool m_asked = false;
};

} // namespace talvorn
