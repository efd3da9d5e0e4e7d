#pragma once

#include <QColor>
#include <QList>

namespace talvorn {

// The two-colour gradients the scenes are shown on: top-leading stop first.
class ScenePalette final {
public:
    ScenePalette() = delete;

    static const QList<QColor>& notch();
    static const QList<QColor>& windows();
    static const QList<QColor>& clipboard();
    static const QList<QColor>& dictation();
};

} // namespace talvorn
