#pragma once

#include "TALVORN/kit/DSCategory.h"

#include <QWidget>
#include <optional>

class QHBoxLayout;

namespace talvorn {

class DSIconBadge;
class KitText;

// The first row of most tiles: the tool's badge, its title and a one-line subtitle. The open button is
// the card's (ControlTileView), so the row ends with space for it.
class TileHeader final : public QWidget {
    Q_OBJECT

public:
    TileHeader(const QString& symbol, DSCategory category, bool active, const QString& title,
               const std::optional<QString>& subtitle, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, bool active);
    void setSubtitle(const QString& subtitle);
    DSIconBadge* badge() const { return m_badge; }
    QString subtitle() const;

private:
    QHBoxLayout* m_row;
    DSCategory m_category;
    DSIconBadge* m_badge = nullptr;
    KitText* m_subtitle = nullptr;
};

} // namespace talvorn
