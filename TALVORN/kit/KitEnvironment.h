#pragma once

#include "TALVORN/kit/DSCategory.h"

#include <QEvent>
#include <optional>

class QPalette;
class QWidget;

namespace talvorn::platform {
class Appearance;
struct AppearanceState;
} // namespace talvorn::platform

namespace talvorn {

// Values that a window hands down to every view inside it: the appearance (colour scheme, contrast,
// motion and transparency) and the category of the page being shown. A view reads the value of its
// nearest ancestor that holds one, so a value set on a window reaches every widget added later.
class KitEnvironment final {
public:
    KitEnvironment() = delete;

    // Light, standard contrast, no reductions, when no ancestor holds an appearance.
    static platform::AppearanceState appearance(const QWidget* widget);
    // Stores the appearance on `root`, gives it a matching palette for Qt's own widgets and repaints
    // everything inside; every widget inside then receives an event of changeEventType().
    static void setAppearance(QWidget* root, const platform::AppearanceState& appearance);
    // Applies the desktop's appearance to `root` now and after every change, for as long as root lives.
    static void follow(platform::Appearance& source, QWidget* root);

    // The category of the page being shown; none when no ancestor set one (or one set none).
    static std::optional<DSCategory> pageCategory(const QWidget* widget);
    static void setPageCategory(QWidget* root, std::optional<DSCategory> category);

    // Sent to a widget and all its descendants after one of the values changed.
    static QEvent::Type changeEventType();

    // The palette for Qt's stock widgets (line edits, scroll bars, push buttons) in an appearance.
    static QPalette palette(const platform::AppearanceState& appearance);
};

} // namespace talvorn
