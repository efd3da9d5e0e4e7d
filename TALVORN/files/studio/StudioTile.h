#pragma once

#include <QWidget>

namespace talvorn {

// One tile of a studio grid: the desktop's icon of the item at `path` and its title under it.
class StudioTile final : public QWidget {
public:
    StudioTile(const QString& path, const QString& title, QWidget* parent = nullptr);
};

} // namespace talvorn
