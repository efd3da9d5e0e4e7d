#pragma once

#include "TALVORN/kit/DSCategory.h"

#include <QWidget>
#include <optional>

class QHBoxLayout;
class QSpacerItem;

namespace talvorn {

class DSIconBadge;
class KitText;

// The first row of most tiles: the tool's badge, its title on one line and its subtitle, on a second
// line where one line is too narrow for it. The open button is the card's (ControlTileView) and stands in
// the title's line, so that line ends with space for it while the card has one; the subtitle runs under it.
class TileHeader final : public QWidget {
    Q_OBJECT

public:
    TileHeader(const QString& symbol, DSCategory category, bool active, const QString& title,
               const std::optional<QString>& subtitle, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, bool active);
    void setSubtitle(const QString& subtitle);
    void setTitle(const QString& title);
    QString title() const;
    // Whether the card lays its open button over the title's line (true until told otherwise).
    void setOpenButtonRoom(bool room);
    DSIconBadge* badge() const { return m_badge; }
    QString subtitle() const;

private:
    QHBoxLayout* m_row;
    DSCategory m_category;
    DSIconBadge* m_badge = nullptr;
    KitText* m_title = nullptr;
    KitText* m_subtitle = nullptr;
    QHBoxLayout* m_titleLine = nullptr;
    QSpacerItem* m_openRoom = nullptr;
};

} // namespace talvorn
