#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;

namespace talvorn {

class KitText;
class WallpaperController;

// One of the two pictures the desktop switches between with light and dark: a preview, the slot's
// title, the picture's name, "Use Current" (the main display's picture) and "Clear". The slot holds no
// picture of its own: it shows the path it is given and hands a new one to `choose`. Main thread.
class AppearanceSlot final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize previewSize{96, 60};

    AppearanceSlot(const QString& title, const QString& symbol, WallpaperController& wallpapers,
                   std::function<void(const std::optional<QString>&)> choose, QWidget* parent = nullptr);

    void setPath(const std::optional<QString>& path);
    const std::optional<QString>& path() const { return m_path; }
    // The picture's name, or "Not chosen".
    QString pictureName() const;
    QAbstractButton* useCurrentButton() const { return m_useCurrent; }
    QAbstractButton* clearButton() const { return m_clear; }
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void useCurrent();

    QString m_symbol;
    WallpaperController& m_wallpapers;
    std::function<void(const std::optional<QString>&)> m_choose;
    std::optional<QString> m_path;
    QImage m_image;
    quint64 m_request = 0;
    KitText* m_name;
    QAbstractButton* m_useCurrent;
    QAbstractButton* m_clear;
};

} // namespace talvorn
