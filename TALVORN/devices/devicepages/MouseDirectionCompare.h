#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <optional>

namespace talvorn {

class KitText;

// A few bars that swing up or down like scrolled lines, for as long as they are shown; still with
// reduce motion on.
class ScrollHint final : public QWidget {
    Q_OBJECT
public:
    explicit ScrollHint(bool down, QWidget* parent = nullptr);

    bool down() const { return m_down; }
    // Where the bars are between rest (0) and their full offset (1).
    double travel() const { return m_travel; }
    QSize sizeHint() const override { return {30, 40}; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_down;
    double m_travel = 0;
    QVariantAnimation m_swing;
};

// Which way the touchpad and the mouse wheel scroll while the wheel is turned around, side by side:
// the touchpad as the user set it, the wheel the other way from its usual direction. The touchpad's
// card is left out when no touchpad is connected.
class DirectionCompare final : public QWidget {
    Q_OBJECT
public:
    // `touchpadNatural`: whether the touchpad scrolls naturally; none when there is no touchpad.
    explicit DirectionCompare(std::optional<bool> touchpadNatural, QWidget* parent = nullptr);

    static QString touchpadText(bool natural);
    static QString wheelText();
};

} // namespace talvorn
