#pragma once

#include "TALVORN/capture/editor/ScreenshotFrame.h"

#include <QList>
#include <QWidget>

class QAbstractButton;

namespace talvorn {

class CaptureLookDocument;
class CaptureValueSlider;
class KitPicker;
class KitSwitch;

// "Background & shape": the swatches of the background palette, padding, corners, shadow, window frame
// and shape of the capture's look, and "Remove Background" while the look adds anything. Every control
// changes the look through the document, one undo step per change. Main thread.
class CaptureBackgroundPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int swatchSide = 34;

    explicit CaptureBackgroundPanel(CaptureLookDocument& document, QWidget* parent = nullptr);

    // The look a click on palette row `row` makes of `look`: a first background brings padding,
    // corners and a shadow with it.
    static ScreenshotFrame choosingBackground(ScreenshotFrame look, qint64 row);
    // The look "Window frame" makes: on drops a browser frame, off only turns the bar off.
    static ScreenshotFrame settingWindow(ScreenshotFrame look, bool on);
    // What "Remove Background" leaves: the plain look.
    static ScreenshotFrame removedBackground();

    const QList<QAbstractButton*>& swatches() const { return m_swatches; }
    CaptureValueSlider* padding() const { return m_padding; }
    CaptureValueSlider* corners() const { return m_corners; }
    KitSwitch* shadow() const { return m_shadow; }
    KitSwitch* window() const { return m_window; }
    KitPicker* shape() const { return m_shape; }
    QAbstractButton* removeButton() const { return m_remove; }

private:
    void refresh();
    void change(const std::function<void(ScreenshotFrame&)>& edit);

    CaptureLookDocument& m_document;
    QList<QAbstractButton*> m_swatches;
    CaptureValueSlider* m_padding;
    CaptureValueSlider* m_corners;
    KitSwitch* m_shadow;
    KitSwitch* m_window;
    KitPicker* m_shape;
    QAbstractButton* m_remove;
};

} // namespace talvorn
