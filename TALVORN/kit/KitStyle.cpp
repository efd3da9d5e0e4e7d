#include "TALVORN/kit/KitStyle.h"

#include "TALVORN/kit/KitBezel.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitAccessibleWindows.h"
#include "TALVORN/kit/KitEnterKey.h"
#include "TALVORN/kit/KitMessageBoxTitle.h"
#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace talvorn {

namespace {

constexpr qreal buttonRadius = 6;
constexpr const char* roleProperty = "talvornButtonRole";

// A default push button counts as prominent, so that every dialog's and sheet's primary action reads
// as one without each page asking for it.
bool prominentOption(const QStyleOption* option, const QWidget* widget) {
    if (KitStyle::isProminent(widget))
        return true;
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    return button && (button->features & QStyleOptionButton::DefaultButton);
}

platform::AppearanceState appearanceOf(const QWidget* widget) {
    return KitEnvironment::appearance(widget);
}

// The slider's knob: a square of sliderKnob centred where Fusion would put its handle.
QRect knobRect(const QRect& handle) {
    const int side = KitStyle::sliderKnob;
    return {handle.center().x() - side / 2 + 1, handle.center().y() - side / 2 + 1, side, side};
}

// A tool button with a label whose face opens its menu (no separate arrow part) shows the arrow after
// the label.
bool hasTrailingMenuArrow(const QStyleOptionToolButton& tool) {
    return (tool.features & QStyleOptionToolButton::HasMenu) &&
           !(tool.features & QStyleOptionToolButton::MenuButtonPopup) && !tool.text.isEmpty() &&
           tool.toolButtonStyle != Qt::ToolButtonIconOnly;
}

// The chevron of a menu bar or tool bar too narrow for its items, drawn when first shown. Fusion's own
// is a picture file, and opening the first one loads every image format plug-in: the main window's
// menu bar asks for it as it is built, and that alone took several milliseconds of every start.
class ExtensionChevronEngine final : public QIconEngine {
public:
    explicit ExtensionChevronEngine(QString symbol) : m_symbol(std::move(symbol)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QPalette palette = QApplication::palette();
        const QColor ink = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                         QPalette::ButtonText);
        KitSymbols::paint(*painter, rect, m_symbol, std::min(rect.width(), rect.height()), ink);
    }
    // Qt's default leaves the pixmap's pixels as they came; the chevron stands on a clear ground.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap drawn(size);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return drawn;
    }
    QIconEngine* clone() const override { return new ExtensionChevronEngine(m_symbol); }

private:
    QString m_symbol;
};

} // namespace

QIcon KitStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    if (icon == SP_ToolBarHorizontalExtensionButton)
        return QIcon(new ExtensionChevronEngine(QStringLiteral("chevron.right")));
    if (icon == SP_ToolBarVerticalExtensionButton)
        return QIcon(new ExtensionChevronEngine(QStringLiteral("chevron.down")));
    return QProxyStyle::standardIcon(icon, option, widget);
}

int KitStyle::menuArrowSide(const QStyleOption* option, const QWidget* widget) const {
    return std::max(6, proxy()->pixelMetric(PM_MenuButtonIndicator, option, widget) - 4);
}

KitStyle::KitStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void KitStyle::apply(QApplication& application) {
    application.setStyle(new KitStyle);
    new KitFocusRing(application);
    KitFont::followApplicationFont(application);
    new KitEnterKey(application);
    new KitMessageBoxTitle(application);
    KitAccessibleWindows::install();
}

void KitStyle::setProminent(QAbstractButton& button, bool prominent) {
    button.setProperty(roleProperty, prominent ? QStringLiteral("prominent") : QString());
    button.update();
}

bool KitStyle::isProminent(const QWidget* widget) {
    return widget && widget->property(roleProperty).toString() == QLatin1String("prominent");
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    switch (element) {
    case PE_PanelButtonCommand:
    case PE_PanelButtonTool:
    case PE_PanelButtonBevel: {
        const bool autoRaised =
            element == PE_PanelButtonTool && !(option->state & (State_Raised | State_Sunken | State_On));
        if (autoRaised)
            return;
        // A checked toggle (a weekday, a filter) wears the accent like a prominent button, so chosen and
        // not chosen differ by more than the faint shade of a press.
        const bool checked = option->state & State_On;
        if (checked || (element == PE_PanelButtonCommand && prominentOption(option, widget))) {
            const platform::AppearanceState appearance = appearanceOf(widget);
            QColor fill = KitSystemColors::accentFill().resolve(appearance);
            if (option->state & State_Sunken)
                fill = fill.darker(120);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            if (!(option->state & State_Enabled))
                painter->setOpacity(painter->opacity() * KitBezel::disabledOpacity);
            KitShapes::fillInBands(
                *painter,
                KitShapes::continuousRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), buttonRadius),
                fill);
            painter->restore();
            return;
        }
        // KitFocusRing shows keyboard focus around every control alike.
        const KitBezel::State state{bool(option->state & State_Sunken), false,
                                    bool(option->state & State_Enabled)};
        KitBezel::paint(*painter, QRectF(option->rect), buttonRadius, appearanceOf(widget), state);
        return;
    }
    case PE_FrameFocusRect:
        // The bezels draw their own focus ring.
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void KitStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
    // White on the accent, in every appearance, for a prominent button and a checked toggle (a weekday,
    // a filter); the disabled label dims with its fill.
    const auto whiteLabel = [](QStyleOption& label) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            label.palette.setColor(group, QPalette::ButtonText, Qt::white);
            label.palette.setColor(group, QPalette::WindowText, Qt::white);
        }
    };
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    // Fusion puts a menu button's arrow 4 pixels from the border, where the kit's bezel makes it look
    // stuck to it: the arrow keeps the label's padding from the border and the label stops before it.
    if (element == CE_PushButton && button && (button->features & QStyleOptionButton::HasMenu)) {
        QStyleOptionButton plain(*button);
        plain.features &= ~QStyleOptionButton::HasMenu;
        proxy()->drawControl(CE_PushButtonBevel, &plain, painter, widget);
        const int side = menuArrowSide(option, widget);
        const QRect& whole = button->rect;
        const QRect contents = visualRect(button->direction, whole,
                                          proxy()->subElementRect(SE_PushButtonContents, &plain, widget));
        const QRect arrow(whole.right() - buttonLabelPadding - side + 1, whole.center().y() - side / 2 + 1, side,
                          side);
        QStyleOptionButton label(plain);
        label.rect = visualRect(button->direction, whole,
                                QRect(contents.left(), contents.top(), arrow.left() - 4 - contents.left(),
                                      contents.height()));
        proxy()->drawControl(CE_PushButtonLabel, &label, painter, widget);
        QStyleOptionButton indicator(plain);
        indicator.rect = visualRect(button->direction, whole, arrow);
        if ((button->state & State_On) || prominentOption(option, widget))
            whiteLabel(indicator);
        proxy()->drawPrimitive(PE_IndicatorArrowDown, &indicator, painter, widget);
        return;
    }
    if (element == CE_PushButtonLabel && button &&
        ((button->state & State_On) || prominentOption(option, widget))) {
        QStyleOptionButton label(*button);
        whiteLabel(label);
        QProxyStyle::drawControl(element, &label, painter, widget);
        return;
    }
    const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (element == CE_ToolButtonLabel && tool && (tool->state & State_On)) {
        QStyleOptionToolButton label(*tool);
        whiteLabel(label);
        QProxyStyle::drawControl(element, &label, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                  QPainter* painter, const QWidget* widget) const {
    // A tool button whose whole face opens a menu: Qt tucks the arrow into the bottom corner against
    // the border. It stands at the end of the label instead, the label's padding from the border.
    const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (control == CC_ToolButton && tool && hasTrailingMenuArrow(*tool)) {
        QStyleOptionToolButton bezel(*tool);
        bezel.features &= ~QStyleOptionToolButton::HasMenu;
        bezel.text.clear();
        bezel.icon = QIcon();
        QProxyStyle::drawComplexControl(control, &bezel, painter, widget);
        const int side = menuArrowSide(option, widget);
        const QRect& whole = tool->rect;
        const QRect arrow(whole.right() - buttonLabelPadding - side + 1, whole.center().y() - side / 2 + 1, side,
                          side);
        QStyleOptionToolButton label(*tool);
        label.features &= ~QStyleOptionToolButton::HasMenu;
        label.rect = visualRect(tool->direction, whole, whole.adjusted(0, 0, -(buttonLabelPadding + side), 0));
        proxy()->drawControl(CE_ToolButtonLabel, &label, painter, widget);
        QStyleOptionToolButton indicator(label);
        indicator.rect = visualRect(tool->direction, whole, arrow);
        proxy()->drawPrimitive(PE_IndicatorArrowDown, &indicator, painter, widget);
        return;
    }
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!slider || (control != CC_Slider && control != CC_ScrollBar)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const platform::AppearanceState appearance = appearanceOf(widget);
    const bool horizontal = slider->orientation == Qt::Horizontal;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(slider->state & State_Enabled))
        painter->setOpacity(KitBezel::disabledOpacity);

    if (control == CC_ScrollBar) {
        const QRect handle = subControlRect(CC_ScrollBar, slider, SC_ScrollBarSlider, widget);
        QColor thumb = KitSystemColors::secondaryLabel().resolve(appearance);
        const bool active = slider->state & (State_MouseOver | State_Sunken);
        thumb.setAlphaF(active ? 0.7f : 0.45f);
        const QRectF inset = QRectF(handle).adjusted(2, 2, -2, -2);
        if (!inset.isEmpty())
            KitShapes::fillInBands(*painter, KitShapes::capsule(inset), thumb);
        painter->restore();
        return;
    }

    const QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
    const QRect knob = knobRect(subControlRect(CC_Slider, slider, SC_SliderHandle, widget));
    const QRectF track =
        horizontal
            ? QRectF(groove.left(), groove.center().y() - sliderTrack / 2.0 + 1, groove.width(), sliderTrack)
            : QRectF(groove.center().x() - sliderTrack / 2.0 + 1, groove.top(), sliderTrack, groove.height());
    KitShapes::fillInBands(*painter, KitShapes::capsule(track), V3Palette::track().resolve(appearance));
    // The accent fills the track from its start (the bottom of an upright slider) to the knob.
    const QRectF filled =
        horizontal
            ? QRectF(track.left(), track.top(), knob.center().x() - track.left(), track.height())
            : QRectF(track.left(), knob.center().y(), track.width(), track.bottom() - knob.center().y());
    if (filled.width() > 0 && filled.height() > 0)
        KitShapes::fillInBands(*painter, KitShapes::capsule(filled), V3Palette::accent().resolve(appearance));
    QColor edge(0, 0, 0);
    edge.setAlphaF(0.2f);
    painter->setPen(QPen(edge, 0.5));
    painter->setBrush(slider->state & State_Sunken ? QColor(0xF0, 0xF0, 0xF0) : QColor(Qt::white));
    painter->drawEllipse(QRectF(knob).adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
}

QRect KitStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                               SubControl subControl, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    // No arrow buttons: the slider runs the whole length of the bar.
    const QRect area = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? area.width() : area.height();
    const qint64 range = static_cast<qint64>(bar->maximum) - bar->minimum;
    int sliderLength = length;
    if (range > 0) {
        const qint64 page = std::max(bar->pageStep, 1);
        sliderLength = static_cast<int>(length * page / (range + page));
        sliderLength = std::clamp(sliderLength, std::min(scrollBarMinimumSlider, length), length);
    }
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              length - sliderLength, bar->upsideDown);
    const auto along = [&](int from, int extent) {
        return horizontal ? QRect(area.left() + from, area.top(), extent, area.height())
                          : QRect(area.left(), area.top() + from, area.width(), extent);
    };
    switch (subControl) {
    case SC_ScrollBarSlider:
        return along(start, sliderLength);
    case SC_ScrollBarSubPage:
        return along(0, start);
    case SC_ScrollBarAddPage:
        return along(start + sliderLength, length - start - sliderLength);
    case SC_ScrollBarGroove:
        return area;
    default:
        return {};
    }
}

QSize KitStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                 const QWidget* widget) const {
    QSize size = QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        type == CT_ToolButton && tool && hasTrailingMenuArrow(*tool)) {
        size.rwidth() += buttonLabelPadding + menuArrowSide(option, widget);
        return size;
    }
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (type != CT_PushButton || !button || button->text.isEmpty())
        return size;
    // Fusion leaves 8 pixels between label and border; the kit's bezel reads as cramped with less than
    // its own padding, and a menu arrow needs its width on top.
    QString label = button->text;
    label.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    label.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    int width = button->fontMetrics.horizontalAdvance(label) + 2 * buttonLabelPadding;
    if (!button->icon.isNull())
        width += button->iconSize.width() + 4;
    if (button->features & QStyleOptionButton::HasMenu)
        width += proxy()->pixelMetric(PM_MenuButtonIndicator, option, widget) + 4;
    size.setWidth(std::max(size.width(), width));
    return size;
}

int KitStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent:
        return scrollBarExtent;
    case PM_ScrollBarSliderMin:
        return scrollBarMinimumSlider;
    case PM_SliderLength:
    case PM_SliderControlThickness:
        return sliderKnob + 2;
    case PM_SliderThickness:
        return sliderKnob + 4;
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int KitStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
    switch (hint) {
    case SH_ScrollBar_Transient:
    case SH_ScrollBar_ContextMenu:
        return 0;
    case SH_ScrollBar_LeftClickAbsolutePosition:
        return 1;
    // The kit's buttons are words on a bezel: a stock icon from the desktop's theme beside "Close" or
    // "OK" crowds the label the bezel was sized for.
    case SH_DialogButtonBox_ButtonsHaveIcons:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

} // namespace talvorn
