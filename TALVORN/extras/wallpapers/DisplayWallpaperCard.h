#pragma once

#include "platform/desktop/DesktopPictures.h"

#include <QImage>
#include <QWidget>
#include <optional>

namespace talvorn {

class WallpaperController;

// What one display shows now: a preview in the display's proportions, its name and the picture's
// name. Read-only. The preview is the controller's thumbnail, asked for when the picture changes; the
// last one stays until the next arrives. Main thread.
class DisplayWallpaperCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 12;
    static constexpr int spacing = 8;

    DisplayWallpaperCard(const platform::DesktopScreen& screen, WallpaperController& wallpapers,
                         QWidget* parent = nullptr);

    const platform::DesktopScreen& screen() const { return m_screen; }
    void setScreen(const platform::DesktopScreen& screen);
    // The picture the display shows (none when the controller lists none for it).
    void setPath(const std::optional<QString>& path);
    const std::optional<QString>& path() const { return m_path; }
    // The picture's name, or "A picture the desktop chose itself" when there is no picture file.
    QString subtitle() const;
    // Width over height of the display, a height below 1 counting as 1.
    qreal aspectRatio() const;
    const QImage& image() const { return m_image; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load();

    platform::DesktopScreen m_screen;
    WallpaperController& m_wallpapers;
    std::optional<QString> m_path;
    // Whether a file is at the path; asked of the disk in the background.
    bool m_exists = false;
    QImage m_image;
    quint64 m_request = 0;
};

} // namespace talvorn
