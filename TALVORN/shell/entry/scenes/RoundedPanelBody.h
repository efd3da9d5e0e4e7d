#pragma once

#include <QRegion>
#include <QWidget>
#include <array>

namespace talvorn {

// The body of the borderless floating panels: a rounded surface with a thin separator-coloured border
// that holds the panel's content and clips it to the rounded shape.
//
// The surface is translucent unless the user asked to reduce transparency or no compositor runs (an X
// screen whose _NET_WM_CM_S<n> selection nobody owns cannot show a translucent window: the see-through
// parts would come out black). That choice is made once, when the body is built; a panel keeps it
// until it is rebuilt. Main thread only.
class RoundedPanelBody final : public QWidget {
    Q_OBJECT

public:
    struct Appearance {
        bool reduceTransparency = false;
        bool compositorRunning = true;
    };

    // Takes the content (reparented into the body, filling it) and the corner radius in points.
    RoundedPanelBody(QWidget* content, qreal cornerRadius, Appearance appearance, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    qreal cornerRadius() const { return m_cornerRadius; }
    bool isOpaque() const { return m_opaque; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateContentMask();

    QWidget* m_content;
    qreal m_cornerRadius;
    bool m_opaque;
    int m_cornerSide = 0;
    // What each corner cuts away, made once from a (2r + 1)-point rounded square and only moved into
    // place on a resize, so that a resize never recomputes the rounded shape. Top left, top right,
    // bottom left, bottom right.
    std::array<QRegion, 4> m_cornerCuts;
};

} // namespace talvorn
