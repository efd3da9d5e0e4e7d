#pragma once

#include "TALVORN/maintenance/onboarding/TourScene.h"

#include <QColor>
#include <QList>
#include <QWidget>
#include <memory>

namespace talvorn {

// A scene as a thumbnail: its gradient, a soft light from the top-leading corner and the scene scaled
// to the thumbnail's width about its anchor (top or centre), what overflows cut off, inside a rounded
// frame with a faint border. The scene moves only while the thumbnail is on screen. Hidden from
// assistive technologies.
class SceneThumb final : public QWidget {
public:
    enum class Anchor { centre, top };

    SceneThumb(QList<QColor> colors, Anchor anchor, QSizeF size, qreal cornerRadius, std::unique_ptr<TourScene> scene,
               QWidget* parent = nullptr);
    ~SceneThumb() override;

    TourScene& scene() const { return *m_scene; }
    QSize sizeHint() const override { return m_size.toSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool reduceMotion() const;

    QList<QColor> m_colors;
    Anchor m_anchor;
    QSizeF m_size;
    qreal m_cornerRadius;
    std::unique_ptr<TourScene> m_scene;
};

} // namespace talvorn
