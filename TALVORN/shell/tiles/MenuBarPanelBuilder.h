#pragma once

#include "TALVORN/shell/tiles/ControlTileView.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace talvorn {

class AppModel;
class InterfaceSettings;
class KitText;
class TileBoard;
class TileGallery;
class V3OptionRow;

// What the menu-bar panel holds: a preview of the panel whose tiles are edited in place on a tile
// board, the switches of its search, running-now and now-playing parts, "Use Home's Tiles" and "Reset",
// and a gallery of the tiles not in it. Every change goes through the interface settings, which give
// Home a copy of the panel's tiles on the first change when Home has none. Keeps no state. Main thread
// only.
class MenuBarPanelBuilder final : public QWidget {
    Q_OBJECT

public:
    static constexpr int previewWidth = 480;
    // The least width the switches and their hints keep beside the preview; with less they go under it.
    static constexpr int settingsMinimumWidth = 320;
    // Between the preview and the switches, beside it or under it.
    static constexpr int previewGap = 24;

    MenuBarPanelBuilder(AppModel& model, InterfaceSettings& interface,
                        std::span<const ControlTileView::Row> rows = ControlTileView::rows(), QWidget* parent = nullptr);

    // The tiles of the catalogue that are not in the panel and have a view, in catalogue order.
    QList<ControlTile> hiddenTiles() const;
    void addTile(ControlTile tile);
    void useHomeTiles();
    void reset();

    TileBoard* board() const { return m_board; }
    TileGallery* gallery() const { return m_gallery; }
    QAbstractButton* useHomeButton() const { return m_useHome; }
    QAbstractButton* resetButton() const { return m_reset; }
    V3OptionRow* sectionRow(int index) const { return m_sections.value(index); }

private:
    void refresh();

    AppModel& m_model;
    QPointer<InterfaceSettings> m_interface;
    std::vector<ControlTileView::Row> m_rows;
    QWidget* m_search = nullptr;
    QWidget* m_now = nullptr;
    QWidget* m_nowPlaying = nullptr;
    TileBoard* m_board = nullptr;
    KitText* m_empty = nullptr;
    QList<V3OptionRow*> m_sections;
    QAbstractButton* m_useHome = nullptr;
    QAbstractButton* m_reset = nullptr;
    QWidget* m_gallerySlot = nullptr;
    TileGallery* m_gallery = nullptr;
};

} // namespace talvorn
