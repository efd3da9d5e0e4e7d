/*
 * Gives each capture action its key string and the fixed order in which the actions are walked.
 */
#include "TALVORN/shell/shortcutspage/CaptureShortcutAction.h"

#include <array>

namespace talvorn {

namespace {

using A = CaptureShortcutAction;
// Kept by hand beside the enumeration: an action left out here still compiles but gets no row in
// CaptureShortcutRows, which walks this list.
constexpr std::array actions{A::bar, A::area, A::window, A::screen, A::record, A::text, A::scrolling};

} // namespace

QString rawValue(CaptureShortcutAction action) {
    switch (action) {
    case A::bar:
        return QStringLiteral("bar");
    case A::area:
        return QStringLiteral("area");
    case A::window:
        return QStringLiteral("window");
    case A::screen:
        return QStringLiteral("screen");
    case A::record:
        return QStringLiteral("record");
    case A::text:
        return QStringLiteral("text");
    case A::scrolling:
        return QStringLiteral("scrolling");
    }
    // Each enumerator returns above, so only a value cast from outside the enumeration could get
    // here.
    Q_UNREACHABLE();
    return QString();
}

std::span<const CaptureShortcutAction> allCaptureShortcutActions() {
    return actions;
}

} // namespace talvorn
