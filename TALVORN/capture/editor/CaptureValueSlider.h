#pragma once

#include <QWidget>
#include <functional>
#include <optional>

namespace talvorn {

class HapticSlider;
class KitText;

// A labelled slider over one integer field of a look, with the value and its unit beside the title.
// It writes only through `write`; the owner calls setValue when the field changes elsewhere.
class CaptureValueSlider final : public QWidget {
    Q_OBJECT

public:
    struct Range {
        qint64 lower = 0;
        qint64 upper = 0;
    };

    CaptureValueSlider(const QString& title, qint64 value, Range range, const QString& unit,
                       std::function<void(qint64)> write, std::function<void()> tap = {}, QWidget* parent = nullptr);

    void setValue(qint64 value);
    qint64 value() const { return m_value; }
    HapticSlider* slider() const { return m_slider; }
    QString valueText() const;

    // The point where a drag ticks besides the ends: the middle of the two position sliders, zero for
    // ranges that run from negative to positive, none otherwise.
    static std::optional<double> neutralFor(const QString& title, Range range);
    // The slider's real value as the integer stored: nearest, halves away from zero.
    static qint64 stored(double value);
    // "12 %", "-35 °".
    static QString valueText(qint64 value, const QString& unit);

private:
    qint64 m_value;
    QString m_unit;
    std::function<void(qint64)> m_write;
    KitText* m_valueText;
    HapticSlider* m_slider;
};

} // namespace talvorn
