#pragma once

#include <QWidget>

class QTimer;

namespace talvorn {

// A whole number within bounds with − and + to step it: the value, right-aligned in a box on KitBezel,
// then the two step buttons side by side on one bezel, 28 points high. A step button is dimmed at its
// bound. Keys: Up or Right steps up, Down or Left down, Page Up and Page Down ten steps, Home and End go
// to the bounds. For assistive technologies it is a spin box named by the caller, with its value and
// bounds.
class KitStepper final : public QWidget {
    Q_OBJECT
public:
    static constexpr int controlHeight = 28;
    static constexpr int buttonWidth = 24;
    static constexpr qreal cornerRadius = 6;

    // `minimum` ≤ `maximum`; `step` at least 1; `value` is clamped into the bounds.
    KitStepper(int minimum, int maximum, int step, int value, QWidget* parent = nullptr);

    int value() const { return m_value; }
    // Clamped into the bounds.
    void setValue(int value);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int step() const { return m_step; }
    // Shown after the number, e.g. " items".
    void setSuffix(const QString& suffix);

    QRect decreaseRect() const;
    QRect increaseRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The value changed, by the user or the caller.
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Digits typed while it has focus make a number, shown as typed and taken (clamped into the
    // bounds) on Return or Enter, on leaving the field or after a pause; Escape drops it.
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void commitTyped();

    QString valueText() const;
    int valueBoxWidth() const;

    int m_minimum;
    int m_maximum;
    int m_step;
    int m_value;
    QString m_suffix;
    // -1 or +1 while a step button is held.
    int m_pressed = 0;
    // The digits typed and not yet taken.
    QString m_typed;
    QTimer* m_typingPause = nullptr;
};

} // namespace talvorn
