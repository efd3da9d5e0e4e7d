#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace talvorn {

// The area of the quick-controls panel that shows one face at a time (the board or a tile's detail),
// filling it. Going from one face to the next, the new face moves in from the edge it comes from while
// the old one moves out towards the other edge, both fading, on the kit's spring; with reduce motion
// on, the two only cross-fade, quickly and without moving. The new face takes input at once; the old
// one only shows until the transition ends and then goes. A transition plays only while the stage is
// visible. Main thread only.
class PanelFaceStage final : public QWidget {
    Q_OBJECT

public:
    // Where a new face comes from; `none` shows it at once.
    enum class Edge { none, leading, trailing };

    explicit PanelFaceStage(QWidget* parent = nullptr);
    ~PanelFaceStage() override;

    // Takes over `face` and shows it in place of the current one. A transition still playing ends
    // first.
    void present(QWidget* face, Edge from);

    QWidget* face() const { return m_face; }
    // The face on its way out while a transition plays; none otherwise.
    QWidget* leavingFace() const { return m_leaving; }
    bool isTransitioning() const { return m_animation.state() == QAbstractAnimation::Running; }
    // The transition's progress from 0 to 1 (the spring passes 1 briefly); tests drive it through
    // setCurrentTime.
    QVariantAnimation& transition() { return m_animation; }
    // How transparent a face is drawn now: 1 outside a transition.
    static qreal opacityOf(const QWidget* face);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The old face is gone: only the new one counts for the size from now on.
    void transitionFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(qreal progress);
    void finish();

    QPointer<QWidget> m_face;
    QPointer<QWidget> m_leaving;
    // +1: the new face comes from the right and the old one leaves to the left; -1 the other way;
    // 0: neither moves (reduce motion).
    int m_direction = 0;
    QVariantAnimation m_animation;
};

} // namespace talvorn
