#pragma once

#include <QTimer>
#include <QWidget>

namespace talvorn {

// The notch island's demonstration: the top of a screen with its panel, and an island under it that
// grows into a little activity (a cover and two text bars) and shrinks back, every 1.6 seconds. With
// reduce motion on it stays open and still. Purely decorative: hidden from assistive technologies.
// Main thread only.
class NotchScene final : public QWidget {
public:
    static constexpr int cycleMs = 1600;

    explicit NotchScene(QWidget* parent = nullptr);

    // How far the island is opened, 0 to 1.
    qreal openness() const { return m_open ? 1 : 0; }
    QSize sizeHint() const override { return {132, 76}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_cycle;
    bool m_open = true;
};

} // namespace talvorn
