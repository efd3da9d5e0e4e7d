#pragma once

#include "TALVORN/vocabulary/WindowArrangement.h"

#include <QWidget>
#include <optional>

namespace talvorn {

class SnapPreviewSurface;

// The content of the edge-snapping preview panel: a SnapPreviewSurface filling the panel, told the
// reduce-transparency setting of the window it stands in and again whenever that changes.
class SnapPreviewView final : public QWidget {
public:
    SnapPreviewView(WindowArrangement arrangement, std::optional<QString> regionName, int sizes, int step,
                    QWidget* parent = nullptr);

    SnapPreviewSurface* surface() const { return m_surface; }

protected:
    bool event(QEvent* event) override;

private:
    SnapPreviewSurface* m_surface;
};

} // namespace talvorn
