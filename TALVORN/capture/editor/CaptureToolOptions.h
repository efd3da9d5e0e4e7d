#pragma once

#include "TALVORN/capture/editor/CaptureEditorTool.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QColorDialog;

namespace talvorn {

class HapticSlider;
class KitSegmentedControl;
class KitStepper;
class KitText;

// The controls from which the editor builds each tool's options. Each edits one field through the
// caller's write function and shows what the caller sets; none stores anything. Main thread.

// A title and a caller-made value text over a slider: step 5 over spans above 20, else 1; neutral 0
// where the range runs from below to above zero.
class ToolValueRow final : public QWidget {
    Q_OBJECT

public:
    ToolValueRow(const QString& title, double value, double lower, double upper, std::function<QString(double)> text,
                 std::function<void(double)> write, QWidget* parent = nullptr);
    static double stepFor(double lower, double upper);
    static std::optional<double> neutralFor(double lower, double upper);
    void setValue(double value);
    HapticSlider* slider() const { return m_slider; }
    QString valueText() const;

private:
    std::function<QString(double)> m_text;
    KitText* m_value;
    HapticSlider* m_slider;
};

// A segmented choice among labelled values (integers, shapes or flags alike).
template <typename Value>
struct ToolOption {
    const char* label;
    Value value;
};

class ToolOptionPicker final : public QWidget {
    Q_OBJECT

public:
    ToolOptionPicker(const QString& title, const QStringList& labels, int current, std::function<void(int)> choose,
                     QWidget* parent = nullptr);
    template <typename Value>
    static ToolOptionPicker* make(const QString& title, const QList<ToolOption<Value>>& options, Value current,
                                  std::function<void(Value)> write) {
        QStringList labels;
        int index = -1;
        for (int i = 0; i < options.size(); ++i) {
            labels.append(QString::fromUtf8(options[i].label));
            if (options[i].value == current)
                index = i;
        }
        return new ToolOptionPicker(title, labels, index, [options, write](int chosen) {
            if (chosen >= 0 && chosen < options.size())
                write(options[chosen].value);
        });
    }
    KitSegmentedControl* control() const { return m_control; }

private:
    KitSegmentedControl* m_control;
};

// One swatch per ink of a palette and, when allowed, the custom colour well.
class ToolInkPalette final : public QWidget {
    Q_OBJECT

public:
    ToolInkPalette(const QList<ScreenshotInk>& palette, const ScreenshotInk& current, bool custom,
                   std::function<void(const ScreenshotInk&)> write, QWidget* parent = nullptr);
    void setInk(const ScreenshotInk& ink);
    const QList<QAbstractButton*>& swatches() const { return m_swatches; }
    QAbstractButton* customWell() const { return m_custom; }
    // A light ink gets a faint outline: 0.299 r + 0.587 g + 0.114 b above 0.5.
    static bool isLight(const ScreenshotInk& ink);
    // What the custom well does with a colour picked in the colour panel.
    void pickCustom(const QColor& color);

private:
    QList<ScreenshotInk> m_palette;
    ScreenshotInk m_ink;
    std::function<void(const ScreenshotInk&)> m_write;
    QList<QAbstractButton*> m_swatches;
    QAbstractButton* m_custom = nullptr;
};

// "Free", "16:9", "4:3", "1:1", "4:5", "9:16" in three columns.
class ToolCropGrid final : public QWidget {
    Q_OBJECT

public:
    ToolCropGrid(qint64 current, std::function<void(qint64)> write, QWidget* parent = nullptr);
    void setCurrent(qint64 row);
    const QList<QAbstractButton*>& buttons() const { return m_buttons; }

private:
    QList<QAbstractButton*> m_buttons;
};

// The next step number, 1 to 99, and "Start Again at 1".
class ToolStepCounter final : public QWidget {
    Q_OBJECT

public:
    ToolStepCounter(int next, std::function<void(int)> write, QWidget* parent = nullptr);
    void setNext(int next);
    KitStepper* stepper() const { return m_stepper; }
    QAbstractButton* restart() const { return m_restart; }

private:
    KitStepper* m_stepper;
    QAbstractButton* m_restart;
    std::function<void(int)> m_write;
};

} // namespace talvorn
