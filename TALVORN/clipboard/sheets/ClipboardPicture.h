#pragma once

#include "TALVORN/clipboard/store/ClipboardImage.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

class QStackedLayout;

namespace talvorn {

// Shows a clipboard image record as a thumbnail (shared cache) or at full size. The caller builds
// both the picture view and the placeholder; this widget only decides which is shown. Loading starts
// when it comes on screen, is dropped when it leaves and starts again for a new image.
class ClipboardPicture final : public QWidget {
    Q_OBJECT

public:
    using Content = std::function<QWidget*(const QImage& picture, QWidget* parent)>;
    using Placeholder = std::function<QWidget*(QWidget* parent)>;

    ClipboardPicture(ClipboardImage image, bool thumbnail, Content content, Placeholder placeholder,
                     QWidget* parent = nullptr);

    const ClipboardImage& image() const { return m_image; }
    // The previous picture stays until the new one has loaded.
    void setImage(const ClipboardImage& image);

    // The picture shown now, or none while the placeholder is up.
    std::optional<QImage> shownPicture() const { return m_shown; }
    bool isLoading() const { return m_loading; }

signals:
    void pictureChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void load();
    void present();

    ClipboardImage m_image;
    bool m_thumbnail;
    Content m_content;
    Placeholder m_placeholder;
    std::optional<QImage> m_picture;
    std::optional<QImage> m_shown;
    bool m_placeholderShown = false;
    bool m_loading = false;
    // A load answers only when it is still the latest one of a widget on screen.
    quint64 m_generation = 0;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_current = nullptr;
};

} // namespace talvorn
