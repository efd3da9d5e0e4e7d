#include "TALVORN/kit/KitEnvironment.h"

#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QCoreApplication>
#include <QHash>
#include <QPalette>
#include <QWidget>
#include <optional>

namespace talvorn {

namespace {

constexpr const char* categoryProperty = "talvornKitPageCategory";
// Marks a window whose palette the kit took from the window it belongs to.
constexpr const char* inheritedPaletteProperty = "talvornKitInheritedPalette";

enum AppearanceBits : int {
    present = 1,
    dark = 2,
    contrast = 4,
    motion = 8,
    transparency = 16,
};

int pack(const platform::AppearanceState& state) {
    int bits = present;
    if (state.colorScheme == platform::ColorScheme::dark)
        bits |= dark;
    if (state.increasedContrast)
        bits |= contrast;
    if (state.reduceMotion)
        bits |= motion;
    if (state.reduceTransparency)
        bits |= transparency;
    return bits;
}

// The looks set on widgets, by widget: every drawing asks for its look, and a property read walks
// each class's property names before the dynamic ones. Main thread only, as widgets are.
QHash<const QWidget*, int>& setLooks() {
    static QHash<const QWidget*, int> looks;
    return looks;
}

std::optional<int> setLook(const QWidget* widget) {
    const auto& looks = setLooks();
    const auto found = looks.constFind(widget);
    return found == looks.constEnd() ? std::nullopt : std::optional<int>(*found);
}

platform::AppearanceState unpack(int bits) {
    platform::AppearanceState state;
    state.colorScheme = (bits & dark) ? platform::ColorScheme::dark : platform::ColorScheme::light;
    state.increasedContrast = bits & contrast;
    state.reduceMotion = bits & motion;
    state.reduceTransparency = bits & transparency;
    return state;
}

// A dialog or panel opened from a window that follows the desktop's look is a window of its own, so
// Qt gives it the application's palette while the kit's texts inside it resolve their colours from
// the look above it: white headings on a light dialog in dark mode. Such a window takes the palette of
// the look it belongs to when it is first shown; one that sets its own palette is left alone.
class InheritedPalette final : public QObject {
public:
    using QObject::QObject;

    static void install() {
        static bool installed = false;
        if (installed || !QCoreApplication::instance())
            return;
        installed = true;
        QCoreApplication::instance()->installEventFilter(new InheritedPalette(QCoreApplication::instance()));
    }

    static void apply(QWidget* window) {
        if (!window->parentWidget() || setLook(window))
            return;
        if (window->testAttribute(Qt::WA_SetPalette) && !window->property(inheritedPaletteProperty).toBool())
            return;
        bool belongs = false;
        for (const QWidget* above = window->parentWidget(); above && !belongs; above = above->parentWidget())
            belongs = setLook(above).has_value();
        if (!belongs)
            return;
        window->setProperty(inheritedPaletteProperty, true);
        window->setPalette(KitEnvironment::palette(KitEnvironment::appearance(window)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow())
                apply(widget);
        }
        return false;
    }
};

void announceChange(QWidget* root) {
    QEvent event(KitEnvironment::changeEventType());
    QCoreApplication::sendEvent(root, &event);
    root->update();
    const QList<QWidget*> descendants = root->findChildren<QWidget*>();
    for (QWidget* widget : descendants) {
        QCoreApplication::sendEvent(widget, &event);
        widget->update();
    }
}

} // namespace

platform::AppearanceState KitEnvironment::appearance(const QWidget* widget) {
    const auto& looks = setLooks();
    if (looks.isEmpty())
        return {};
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        if (const auto found = looks.constFind(current); found != looks.constEnd())
            return unpack(*found);
    }
    return {};
}

void KitEnvironment::setAppearance(QWidget* root, const platform::AppearanceState& appearance) {
    if (!root)
        return;
    auto& looks = setLooks();
    if (!looks.contains(root))
        QObject::connect(root, &QObject::destroyed, [root] { setLooks().remove(root); });
    looks.insert(root, pack(appearance));
    root->setPalette(palette(appearance));
    InheritedPalette::install();
    // Windows opened from this one that took its look take the new one too.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->isWindow() && widget->property(inheritedPaletteProperty).toBool())
            InheritedPalette::apply(widget);
    }
    announceChange(root);
}

void KitEnvironment::follow(platform::Appearance& source, QWidget* root) {
    if (!root)
        return;
    setAppearance(root, source.current());
    source.onChanged(root, [root](const platform::AppearanceState& state) { setAppearance(root, state); });
}

std::optional<DSCategory> KitEnvironment::pageCategory(const QWidget* widget) {
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        const QVariant value = current->property(categoryProperty);
        if (value.isValid())
            return DSCategory::fromRawValue(value.toString());
    }
    return std::nullopt;
}

void KitEnvironment::setPageCategory(QWidget* root, std::optional<DSCategory> category) {
    if (!root)
        return;
    // An empty string stops the search: a page that sets no category hides its window's category.
    root->setProperty(categoryProperty, category ? category->rawValue() : QString());
    announceChange(root);
}

QEvent::Type KitEnvironment::changeEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QPalette KitEnvironment::palette(const platform::AppearanceState& appearance) {
    const auto color = [&](const AdaptiveColor& adaptive) {
        return adaptive.resolve(appearance);
    };
    const QColor text = color(KitSystemColors::label());
    const QColor secondary = color(KitSystemColors::secondaryLabel());
    const QColor window = color(V3Palette::window());
    const QColor surface = color(V3Palette::surface());
    const QColor track = color(V3Palette::track());
    const QColor accent = color(V3Palette::accent());
    const bool dark = appearance.colorScheme == platform::ColorScheme::dark;

    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::AlternateBase, track);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, dark ? track : surface);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::PlaceholderText, secondary);
    palette.setColor(QPalette::ToolTipBase, surface);
    palette.setColor(QPalette::ToolTipText, text);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, color(KitSystemColors::tertiaryLabel()));
    return palette;
}

} // namespace talvorn
