/*
 * Holds the fixed colour pairs for the scenes' gradients. Each list is built on first use and
 * handed out by reference, so callers share one copy that lasts until the program ends.
 */
#include "TALVORN/maintenance/onboarding/ScenePalette.h"

namespace talvorn {

const QList<QColor>& ScenePalette::notch() {
    static const QList<QColor> colors{QColor(18, 181, 165), QColor(11, 92, 122)};
    return colors;
}

const QList<QColor>& ScenePalette::windows() {
    static const QList<QColor> colors{QColor(61, 139, 255), QColor(108, 92, 231)};
    return colors;
}

const QList<QColor>& ScenePalette::clipboard() {
    static const QList<QColor> colors{QColor(139, 108, 255), QColor(91, 63, 214)};
    return colors;
}

const QList<QColor>& ScenePalette::dictation() {
    static const QList<QColor> colors{QColor(255, 138, 61), QColor(226, 70, 143)};
    return colors;
}

} // namespace talvorn
