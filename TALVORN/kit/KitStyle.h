#pragma once

#include <QProxyStyle>

class QAbstractButton;
class QApplication;

namespace talvorn {

// The kit's look for Qt's own controls on a page: push buttons and tool buttons with a panel stand in
// KitBezel, sliders have a capsule track filled with the accent colour up to a round knob, and scroll
// bars are a thin capsule without arrow buttons. Everything else is Fusion's, drawn with the window's
// kit palette. Colours follow the appearance of the window a control stands in. A prominent button
// (one marked with setProminent, or a dialog's default button) is filled with the accent colour behind
// white text in both appearances.
class KitStyle final : public QProxyStyle {
public:
    static constexpr int scrollBarExtent = 10;
    static constexpr int scrollBarMinimumSlider = 24;
    static constexpr int sliderKnob = 16;
    static constexpr int sliderTrack = 4;
    // Room between a push button's label (with its menu arrow) and its bezel, at each end.
    static constexpr int buttonLabelPadding = 12;

    KitStyle();

    // Makes the kit style the application's style; call once at start-up, before any window is built.
    static void apply(QApplication& application);

    // Gives `button` the prominent role: the accent fill with a white label, whatever its palette says.
    static void setProminent(QAbstractButton& button, bool prominent = true);
    static bool isProminent(const QWidget* widget);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    // The side of the menu arrow a push button or tool button shows after its label.
    int menuArrowSide(const QStyleOption* option, const QWidget* widget) const;
};

} // namespace talvorn
