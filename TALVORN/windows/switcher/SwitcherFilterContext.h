#pragma once

#include "TALVORN/vocabulary/DisplayGeometry.h"

#include <QList>
#include <QtGlobal>
#include <optional>

namespace talvorn {

// What a switcher session captured when it opened, for the application and screen scopes.
struct SwitcherFilterContext {
    // The application that was frontmost; none when the session could not tell.
    std::optional<qint32> frontmostProcessID;
    // The display the screen scope selects; none when it could not be determined.
    std::optional<quint32> targetDisplayID;
    QList<DisplayGeometry> displays;

    friend bool operator==(const SwitcherFilterContext&, const SwitcherFilterContext&) = default;
};

} // namespace talvorn
