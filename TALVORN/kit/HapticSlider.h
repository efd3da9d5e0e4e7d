#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QSlider;

namespace talvorn {

// A plain horizontal slider over a number that asks for one haptic tap while the user drags it: when the
// value reaches either end of its range, and when it crosses or lands on a neutral value. The value
// belongs to the caller: the slider shows value() and, for every move by the user, sets it and emits
// valueEdited(), in answer to which the caller may set an adjusted value; the tap decision uses the
// value read back afterwards. Taps go through the injected `tap` (the application's shared trackpad
// haptics, which throttles and honours the user's preference).
class HapticSlider final : public QWidget {
    Q_OBJECT
public:
    struct Range {
        double lower = 0;
        double upper = 1;
    };
    using Tap = std::function<void()>;

    // Ranges with an end that is not finite count as 0 … 0; reversed ends are swapped. A step that is not
    // positive and finite means continuous movement.
    HapticSlider(double value, Range range, std::optional<double> step, std::optional<double> neutral,
                 Tap tap, QWidget* parent = nullptr);

    double value() const { return m_value; }
    // Shows the caller's value; emits nothing and never taps.
    void setValue(double value);
    Range range() const { return m_range; }
    std::optional<double> step() const { return m_step; }
    bool isEditing() const { return m_editing; }
    QSlider* slider() const { return m_slider; }

    // Whether a write from the slider taps: only during a drag, for finite, different old and new values
    // that both lie within the range (ends included); then when new is an end, or when a neutral value
    // strictly inside the range is reached or crossed (old below and new at or above it, or the reverse).
    static bool shouldTap(double oldValue, double newValue, Range range, std::optional<double> neutral,
                          bool editing);

    // The slider's own operations, as the user's drag produces them.
    void setEditing(bool editing);
    void writeFromSlider(double proposed);

    // The value of a slider position and back.
    double valueAt(int position) const;
    int positionOf(double value) const;

Q_SIGNALS:
    // A drag started (true) or ended (false).
    void editingChanged(bool editing);
    // The user moved the slider to `value`.
    void valueEdited(double value);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    int positionCount() const;

    double m_value;
    Range m_range;
    std::optional<double> m_step;
    std::optional<double> m_neutral;
    Tap m_tap;
    bool m_editing = false;
    QSlider* m_slider;
};

} // namespace talvorn
